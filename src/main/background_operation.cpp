#include "main/background_operation.h"

namespace {

// About two frames of a display: often enough to look live, seldom enough that the window
// thread spends its time on input and painting, not on many small updates.
constexpr int kTakeInterval = 30;

}  // namespace

BackgroundOperation::BackgroundOperation(QObject* parent) : QObject(parent) {
    m_timer.setInterval(kTakeInterval);
    connect(&m_timer, &QTimer::timeout, this, &BackgroundOperation::Tick);
}

BackgroundOperation::~BackgroundOperation() {
    Abandon();
}

void BackgroundOperation::Abandon() {
    m_stop.store(true, std::memory_order_relaxed);
    m_timer.stop();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_running = false;
}

void BackgroundOperation::Start(Work work, std::function<void()> takeResults) {
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_stop.store(false, std::memory_order_relaxed);
    m_done.store(false, std::memory_order_release);
    m_takeResults = std::move(takeResults);
    m_running = true;
    m_thread = std::thread([this, work = std::move(work)] {
        work(m_stop);
        m_done.store(true, std::memory_order_release);
    });
    m_timer.start();
}

void BackgroundOperation::RequestStop() {
    m_stop.store(true, std::memory_order_relaxed);
}

void BackgroundOperation::Tick() {
    // Read before the results are taken: what the operation handed over before it ended is then
    // all there.
    const bool done = m_done.load(std::memory_order_acquire);
    m_takeResults();
    emit Progressed();
    if (!done) {
        return;
    }
    m_timer.stop();
    m_thread.join();
    m_running = false;
    emit Finished();
}
