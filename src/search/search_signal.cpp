/*
 * Holds a search's end under a mutex, so waiters block until MarkEnded sets it.
 */
#include "search/search_signal.h"

namespace search {

bool SearchSignal::HasEnded() const {
    std::lock_guard lock(m_mutex);
    return m_hasEnded;
}

void SearchSignal::WaitForEnd() const {
    std::unique_lock lock(m_mutex);
    m_ended.wait(lock, [this] { return m_hasEnded; });
}

bool SearchSignal::WaitForEnd(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_ended.wait_for(lock, timeout, [this] { return m_hasEnded; });
}

// The callback runs before the flag is set, so a waiter woken by the end sees its effects.
void SearchSignal::MarkEnded() {
    if (m_onEnded) {
        m_onEnded();
    }
    {
        std::lock_guard lock(m_mutex);
        m_hasEnded = true;
    }
    m_ended.notify_all();
}

}  // namespace search
