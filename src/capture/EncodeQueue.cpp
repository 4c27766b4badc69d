// A short queue between the frame loop and the encoders: a few frames deep, so memory stays bounded.
#include "capture/EncodeQueue.hpp"

namespace
{
// Frames waiting at most; the renderer waits when the encoders fall this far behind.
constexpr std::size_t depth = 3;
} // namespace

capture::EncodeQueue::EncodeQueue(std::unique_ptr<FrameSink> writer)
    : m_writer(std::move(writer)), m_thread([this] { work(); })
{
}

capture::EncodeQueue::~EncodeQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
        m_pending.clear();
    }
    m_changed.notify_all();
    m_thread.join();
}

capture::EncodeJob capture::EncodeQueue::take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_free.empty())
        return EncodeJob();
    EncodeJob job = std::move(m_free.back());
    m_free.pop_back();
    return job;
}

bool capture::EncodeQueue::submit(EncodeJob job, std::string& error)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_pending.size() < depth || !m_error.empty(); });
    if (!m_error.empty())
    {
        error = m_error;
        return false;
    }
    m_pending.push_back(std::move(job));
    m_changed.notify_all();
    return true;
}

bool capture::EncodeQueue::finish(std::string& error)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return (m_pending.empty() && !m_busy) || !m_error.empty(); });
        if (!m_error.empty())
        {
            error = m_error;
            return false;
        }
    }
    // The thread waits for work that no longer comes: the writer is this thread's now.
    return m_writer->finish(error);
}

bool capture::EncodeQueue::write(EncodeJob& job, std::string& error)
{
    if (job.hasPicture && !m_writer->writePicture(job.picture.get(), error))
        return false;
    return m_writer->writeSound(job.sound.data(), static_cast<int>(job.sound.size() / channels), error);
}

void capture::EncodeQueue::work()
{
    for (;;)
    {
        EncodeJob job;
        bool failed = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_pending.empty() || m_closing; });
            if (m_closing)
                return;
            job = std::move(m_pending.front());
            m_pending.pop_front();
            m_busy = true;
            failed = !m_error.empty();
        }
        // After a failure the jobs still queued are dropped unwritten: a writer that failed is not fed again.
        std::string error;
        const bool written = failed || write(job, error);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_busy = false;
            if (!written && m_error.empty())
                m_error = error;
            m_free.push_back(std::move(job));
        }
        m_changed.notify_all();
    }
}
