// The capture's encode queue (capture/EncodeQueue.cpp): the writer's first failure stops the feed, and finish
// completes the file once every job is written.
#include "capture/EncodeQueue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
using namespace capture;

// A writer that fails at a chosen picture, and counts what it was given.
class FailingSink : public FrameSink
{
  public:
    FailingSink(int failAt, std::atomic<int>& pictures, std::atomic<int>& finishes)
        : m_failAt(failAt), m_pictures(pictures), m_finishes(finishes)
    {
    }
    bool writePicture(AVFrame*, std::string& error) override
    {
        if (++m_pictures == m_failAt)
        {
            error = "disk full";
            return false;
        }
        return true;
    }
    bool writeSound(const std::int16_t*, int, std::string&) override { return true; }
    bool finish(std::string&) override
    {
        ++m_finishes;
        return true;
    }
    const WriterTimes& times() const override { return m_times; }

  private:
    int m_failAt;
    std::atomic<int>& m_pictures;
    std::atomic<int>& m_finishes;
    WriterTimes m_times;
};

TEST(CaptureEncodeQueue, StopsFeedingTheWriterAfterItsFirstFailure)
{
    std::atomic<int> pictures{0};
    std::atomic<int> finishes{0};
    EncodeQueue queue(std::make_unique<FailingSink>(3, pictures, finishes));
    std::string error;
    int submitted = 0;
    for (; submitted < 50; ++submitted)
    {
        EncodeJob job = queue.take();
        job.hasPicture = true;
        if (!queue.submit(std::move(job), error))
            break;
    }
    EXPECT_LT(submitted, 50) << "the failure never reached the frame loop";
    EXPECT_EQ(error, "disk full");
    std::string finishError;
    EXPECT_FALSE(queue.finish(finishError));
    EXPECT_EQ(finishError, "disk full");
    // Jobs queued behind the failing one are dropped, and a failed file is not completed.
    EXPECT_EQ(pictures.load(), 3);
    EXPECT_EQ(finishes.load(), 0);
}

TEST(CaptureEncodeQueue, FinishCompletesTheFileOnceEveryJobIsWritten)
{
    std::atomic<int> pictures{0};
    std::atomic<int> finishes{0};
    EncodeQueue queue(std::make_unique<FailingSink>(-1, pictures, finishes));
    std::string error;
    for (int i = 0; i < 10; ++i)
    {
        EncodeJob job = queue.take();
        job.hasPicture = i % 2 == 0;
        ASSERT_TRUE(queue.submit(std::move(job), error)) << error;
    }
    ASSERT_TRUE(queue.finish(error)) << error;
    EXPECT_EQ(pictures.load(), 5);
    EXPECT_EQ(finishes.load(), 1);
}
} // namespace
