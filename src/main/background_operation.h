#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Items that one thread hands to another in batches: the producer pushes one at a time, the
// consumer takes all that have come so far at once.
template <typename Item>
class Handover {
  public:
    void Push(Item item) {
        const std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(item));
    }

    std::vector<Item> TakeAll() {
        std::vector<Item> taken;
        const std::lock_guard lock(m_mutex);
        taken.swap(m_items);
        return taken;
    }

  private:
    std::mutex m_mutex;
    std::vector<Item> m_items;
};

// Runs one long file operation (a bulk delete, its preview, an export, a restore of many files) on
// a thread of its own, so that the window keeps answering. The operation never waits for the
// window: it hands its results over (through a Handover) and the window thread takes them in
// batches, at the display's pace, through `takeResults`.
//
// Legal order: Start while not Running; RequestStop at any time; after the operation has ended,
// `takeResults` runs a last time and then Finished is emitted, on the window thread. Abandon, or
// destroying a running operation, stops it and waits for the file in hand, with no Finished.
class BackgroundOperation : public QObject {
    Q_OBJECT

  public:
    using Work = std::function<void(const std::atomic<bool>& stop)>;

    explicit BackgroundOperation(QObject* parent = nullptr);
    ~BackgroundOperation() override;

    void Start(Work work, std::function<void()> takeResults);
    bool Running() const { return m_running; }
    // Asks the operation to end after the file in hand.
    void RequestStop();
    bool StopRequested() const { return m_stop.load(std::memory_order_relaxed); }
    // Stops the operation and waits for the file in hand, taking no more results: for the end
    // of what the operation works on.
    void Abandon();

  signals:
    // Results were taken: time to show the progress.
    void Progressed();
    void Finished();

  private:
    void Tick();

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    bool m_running = false;
    std::function<void()> m_takeResults;
    QTimer m_timer;
};
