/*
 * Splits a size-sorted table into runs of equal size and classifies them on the taking thread and
 * on helper threads. Helpers and Take claim runs through m_nextRun under m_mutex, at most
 * kRunsAhead past the last run taken. Each Classify stores its outcome in m_results, sets m_done
 * and wakes waiters on m_changed. Take hands outcomes out by index and classifies unclaimed runs
 * itself instead of idling. The destructor sets m_closing, which ends the helpers and turns
 * results finished after it into nullopt.
 */
#include "search/content_runs.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "platform/open_files.h"
#include "search/content_memory.h"

namespace search {

// Runs are half-open and include runs of a single file: sizes 5, 5, 7 give {0, 2} and {2, 3}, and
// a table whose first slot is a sentinel gives none.
std::vector<SizeRun> FindSizeRuns(const FileTable& table) {
    std::vector<SizeRun> runs;
    const int end = table.FirstSentinel();
    for (int begin = 0; begin < end;) {
        int next = begin + 1;
        while (next < end && table[next].Size == table[begin].Size) {
            ++next;
        }
        runs.push_back({begin, next});
        begin = next;
    }
    return runs;
}

std::thread ContentRunScheduler::StartThread(std::function<void()> work) {
    return std::thread(std::move(work));
}

ContentRunScheduler::ContentRunScheduler(const FileTable& table, std::vector<SizeRun> runs,
                                         std::function<bool()> shouldStop, int threads,
                                         std::atomic<std::int64_t>& bytesCompared,
                                         ThreadStarter startThread, ContentMemory* memory)
    : m_table(table),
      m_memory(memory),
      m_bytesCompared(bytesCompared),
      m_runs(std::move(runs)),
      m_shouldStop(std::move(shouldStop)),
      m_results(m_runs.size()),
      m_done(m_runs.size(), false),
      m_takerClassifier([this](int slot) { return m_table.PathOf(m_table[slot]); },
                        [this] { return Stopping(); }, kMemoryBudgetPerThread) {
    // The taking thread classifies too, so it needs threads - 1 helpers, and no more helpers
    // than there are further runs to read.
    std::size_t runsToRead = 0;
    // Only runs of two or more files need comparing; with threads 4 and two such runs, helpers is
    // min(3, 1) = 1.
    for (const SizeRun& run : m_runs) {
        runsToRead += run.End - run.Begin >= 2 ? 1 : 0;
    }
    const std::size_t helpers = std::min<std::size_t>(
        static_cast<std::size_t>(std::max(threads - 1, 0)), runsToRead > 0 ? runsToRead - 1 : 0);
    const std::size_t limit = platform::OpenFileLimit();
    // The open files left after the reserve are shared by the taker and each helper, capped per
    // classifier: a limit of 1024 with 3 helpers gives (1024 - 64) / 4 = 240. This must be set
    // before Prepare, which passes it to the classifier.
    m_keepOpen =
        std::min(kKeepOpenPerThread,
                 (limit > kOpenFilesReserve ? limit - kOpenFilesReserve : 0) / (helpers + 1));
    Prepare(m_takerClassifier);
    m_workers.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) {
        // A helper that cannot start leaves its share to the threads that run.
        try {
            m_workers.push_back(startThread([this] { Work(); }));
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
}

ContentRunScheduler::~ContentRunScheduler() {
    {
        // Setting the flag under the mutex keeps a helper from testing its wait predicate, missing
        // the flag and then sleeping through the notify.
        std::lock_guard lock(m_mutex);
        m_closing.store(true);
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers) {
        worker.join();
    }
}

void ContentRunScheduler::Prepare(ContentClassifier& classifier) {
    classifier.CountBytesIn(m_bytesCompared);
    classifier.KeepFilesOpen(m_keepOpen);
    if (m_memory != nullptr) {
        classifier.ObserveBytes([memory = m_memory](int slot, std::int64_t offset,
                                                    const unsigned char* bytes, std::size_t length,
                                                    const platform::FileStamp& version) {
            memory->Observe(slot, offset, bytes, length, version);
        });
    }
}

bool ContentRunScheduler::Stopping() const {
    return m_closing.load() || m_shouldStop();
}

bool ContentRunScheduler::MayClaim() const {
    // With 10 runs taken, runs up to 73 may be claimed, which bounds the results that wait to be
    // taken.
    return m_nextRun < m_runs.size() && m_nextRun < m_taken + kRunsAhead;
}

std::optional<RunOutcome> ContentRunScheduler::Take(std::size_t index) {
    std::unique_lock lock(m_mutex);
    while (!m_done[index]) {
        // Rather than wait, classify the next run that nobody has claimed yet: the run asked
        // for, or one after it while a helper still reads that one.
        if (MayClaim()) {
            const std::size_t claimed = m_nextRun++;
            // The lock is dropped while classifying so that helpers can claim and publish; the
            // loop rechecks m_done because the claimed run may be a later one.
            lock.unlock();
            Classify(claimed, m_takerClassifier);
            lock.lock();
            continue;
        }
        m_changed.wait(lock);
    }
    // Moving m_taken forward widens the claim window, so the notify wakes helpers that MayClaim
    // held back.
    m_taken = index + 1;
    m_changed.notify_all();
    return std::move(m_results[index]);
}

void ContentRunScheduler::Work() {
    ContentClassifier classifier([this](int slot) { return m_table.PathOf(m_table[slot]); },
                                 [this] { return Stopping(); }, kMemoryBudgetPerThread);
    Prepare(classifier);
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(
                lock, [&] { return m_closing.load() || m_nextRun >= m_runs.size() || MayClaim(); });
            // Every run is claimed, and the threads that claimed them finish them, so this helper
            // ends.
            if (m_closing.load() || m_nextRun >= m_runs.size()) {
                return;
            }
            index = m_nextRun++;
        }
        Classify(index, classifier);
    }
}

void ContentRunScheduler::Classify(std::size_t index, ContentClassifier& classifier) {
    std::optional<RunOutcome> result;
    try {
        const SizeRun& run = m_runs[index];
        std::vector<RunFile> files;
        files.reserve(static_cast<std::size_t>(run.End - run.Begin));
        for (int slot = run.Begin; slot < run.End; ++slot) {
            if (m_memory == nullptr || m_memory->MustRead(slot)) {
                files.push_back({slot, m_table[slot].Identity});
            }
        }
        result = classifier.Classify(m_table[run.Begin].Size, files);
        const std::size_t runSize = static_cast<std::size_t>(run.End - run.Begin);
        // Files that the memory knows were left out: with run slots 10 to 13 and slot 11 known,
        // stamps s10, s12, s13 become s10, empty, s12, s13, indexed by slot minus run.Begin.
        if (files.size() != runSize && result->Stamps.size() == files.size()) {
            // The stamps by position in the run, as the posting looks them up; the files that the
            // content memory knows were not read and keep no stamp of a comparison.
            std::vector<platform::FileStamp> stamps(runSize);
            for (std::size_t i = 0; i < files.size(); ++i) {
                stamps[static_cast<std::size_t>(files[i].Slot - run.Begin)] = result->Stamps[i];
            }
            result->Stamps = std::move(stamps);
        }
    } catch (const std::bad_alloc&) {
        result.reset();
    }
    // A stopped classifier's result must not be used, so it is discarded like one that ran out of
    // memory.
    if (Stopping()) {
        result.reset();
    }
    {
        std::lock_guard lock(m_mutex);
        m_results[index] = std::move(result);
        m_done[index] = true;
    }
    m_changed.notify_all();
}

}  // namespace search
