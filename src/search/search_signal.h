#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace search {

class SFileSearch;

// The part of a search that outlives the job: the stop request and the news of its end.
class SearchSignal {
  public:
    void RequestStop() { m_stopRequested.store(true); }
    bool StopRequested() const { return m_stopRequested.load(); }

    bool HasEnded() const;
    // Blocks until the job has ended. Only for a host whose hand-overs the waiting thread need
    // not serve; the window instead serves them in a local event loop until the job has ended.
    void WaitForEnd() const;
    bool WaitForEnd(std::chrono::milliseconds timeout) const;

    // Runs `callback` on the worker thread when the job is gone, right before HasEnded() turns
    // true. Set it before the job is resumed.
    void SetOnEnded(std::function<void()> callback) { m_onEnded = std::move(callback); }

  private:
    friend class SFileSearch;
    void MarkEnded();

    std::atomic<bool> m_stopRequested{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_ended;
    bool m_hasEnded = false;
    std::function<void()> m_onEnded;
};

}  // namespace search
