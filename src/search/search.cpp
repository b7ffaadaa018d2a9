/*
 * Runs one search job on a detached worker thread. Resume starts the thread; Execute creates the
 * file table, calls Run and then EndSequence, which releases the table, tells the host and shows
 * the closing message. Run walks every target into the table, then runs the passes of the compare
 * mode. The job deletes itself when the thread ends, and its shared SearchSignal is marked ended
 * only after that.
 */
#include "search/search.h"

#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "search/name_pass.h"
#include "search/phase.h"
#include "search/target_walk.h"

namespace search {

SFileSearch::SFileSearch(SearchHost& host, ResultTable& results, ProgressCounters& progress)
    : m_search(host, results, progress) {}

bool SFileSearch::Resume() {
    // Both the thread and the failure path below call end, so in each path the job is deleted once
    // and the signal marked ended once.
    const auto end = [](SFileSearch* job) {
        // The signal outlives the job: whoever waits learns of the end only after the job is gone.
        const std::shared_ptr<SearchSignal> signal = job->m_search.Signal;
        delete job;
        signal->MarkEnded();
    };
    try {
        // A refusal by the allocation gate is turned into the same std::system_error that a
        // failing std::thread constructor throws, so both reach one catch.
        if (!m_search.Allowed(AllocationSite::WorkerThread)) {
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        // detach lets Resume return at once; from here on, the thread owns the job.
        std::thread([this, end] {
            Execute();
            end(this);
        }).detach();
        return true;
    } catch (const std::system_error&) {
        end(this);
        return false;
    }
}

void SFileSearch::Execute() {
    // Without a table the search cannot run, so only the out-of-memory message is shown. The
    // thread's end still deletes the job.
    if (!m_search.Allowed(AllocationSite::FileTableCreate) || !m_search.Table.Create()) {
        m_search.Host.ShowMessage(kMessageOutOfMemory);
        return;
    }
    try {
        Run();
    } catch (const std::bad_alloc&) {
        m_search.OutOfMemory();
    }
    EndSequence();
}

void SFileSearch::Run() {
    SearchContext& search = m_search;
    search.StatusCalls = 0;
    search.StatusDivisor = 100;
    std::vector<std::string> targets;
    // targets is filled on the window thread, and the walk loop below reads it next.
    search.Host.RunOnWindowThread([&] { targets = PrepareTargets(search.Host.SearchStarted()); });

    search.Progress.FilesSeen.store(0, std::memory_order_relaxed);
    search.Progress.BytesCompared.store(0, std::memory_order_relaxed);
    search.Phase = kPhaseWalk;
    TargetWalk walk(search, m_filter);
    for (const std::string& target : targets) {
        search.Progress.Position = 0;
        // Empty targets are passed over. A stop request ends the walk between targets.
        if (target.empty()) {
            continue;
        }
        walk.Walk(target);
        if (search.MustStop()) {
            break;
        }
    }

    // Group numbers start at 1 because 0 means matched nothing. With LastResult at -1, the first
    // started group takes result record 0.
    search.GroupCounter = 1;
    search.LastResult = -1;
    switch (search.Mode) {
        case kCompareContent:
            if (search.ErrorStop) {
                break;
            }
            PreFilter(search);  // also after a stop request
            // A sentinel in slot 0 means the table holds no files.
            if (search.Table[0].IsSentinel()) {
                search.Signal
                    ->RequestStop();  // Nothing was found: the search ends as a stopped one.
            }
            search.Progress.Total = search.Table.FirstSentinel();
            if (!search.Signal->StopRequested()) {
                ContentPass(search, m_contentComparison);
            }
            break;
        case kCompareStem:
        case kCompareName:
            if (!search.MustStop()) {
                NamePass(search);
            }
            if (search.ContentMatches && !search.MustStop()) {
                NameGroupContentPass(search);
            }
            break;
        default:
            break;
    }
}

void SFileSearch::EndSequence() {
    SearchContext& search = m_search;
    search.Progress.Set(0, 0);
    search.StatusDivisor = 1;
    search.Phase = kPhaseEnded;
    search.StatusText.clear();
    search.RequestStatusUpdate();

    search.Table.Release();
    search.Host.RunOnWindowThread([&search] { search.Host.SearchFinished(); });

    // A stop request outranks an error, so a search that was both stopped and errored reports that
    // it was stopped.
    if (search.Signal->StopRequested()) {
        search.Host.ShowMessage(kMessageStopped);
    } else if (search.ErrorStop) {
        search.Host.ShowMessage(kMessageError);
    } else {
        search.Host.ShowMessage(kMessageFinished);
    }
}

}  // namespace search
