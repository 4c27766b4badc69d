// Encoding on a thread of its own, so the next frame renders while the last one is converted and encoded.
#pragma once

#include "capture/VideoWriter.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace capture
{

// One frame's work: its picture (unless the video skips this frame) and its sound.
struct EncodeJob
{
    bool hasPicture = false;
    AvHandle<AVFrame> picture;
    std::vector<std::int16_t> sound;
};

class EncodeQueue
{
  public:
    // The queue owns the writer: only its thread writes, and nothing is written after the first failure.
    explicit EncodeQueue(std::unique_ptr<FrameSink> writer);
    EncodeQueue(const EncodeQueue&) = delete;
    EncodeQueue& operator=(const EncodeQueue&) = delete;
    ~EncodeQueue();

    // A job to fill: its buffers come back from earlier frames, so the loop allocates nothing.
    EncodeJob take();
    // Hands a filled job over; false once the writer has failed, with its reason.
    bool submit(EncodeJob job, std::string& error);
    // Waits until every job is written, then completes the file; false with the writer's reason if one failed.
    bool finish(std::string& error);
    // Only once finish() has returned.
    const WriterTimes& times() const { return m_writer->times(); }

  private:
    void work();
    bool write(EncodeJob& job, std::string& error);

    std::unique_ptr<FrameSink> m_writer;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<EncodeJob> m_pending;
    std::vector<EncodeJob> m_free;
    bool m_busy = false;
    bool m_closing = false;
    std::string m_error;
    std::thread m_thread;
};

} // namespace capture
