#pragma once

#include <memory>

#include "platform/codepage.h"
#include "search/compare_mode.h"
#include "search/content_memory.h"
#include "search/content_pass.h"
#include "search/messages.h"
#include "search/progress.h"
#include "search/result_table.h"
#include "search/search_context.h"
#include "search/search_filter.h"
#include "search/search_host.h"
#include "search/search_signal.h"

namespace search {

// One search: walks the targets into a file table, finds the matching files with the pass of its
// compare mode, writes the groups into the result table and hands them to its host.
//
// Legal order: create with new (the job is suspended), SetMode() and the other setters, keep
// Signal(), then Resume(). From Resume() on the job belongs to its own worker thread and deletes
// itself when that thread ends; only the SearchSignal may be used after that.
class SFileSearch {
  public:
    SFileSearch(SearchHost& host, ResultTable& results, ProgressCounters& progress);
    SFileSearch(const SFileSearch&) = delete;
    SFileSearch& operator=(const SFileSearch&) = delete;

    void SetMode(int mode) { m_search.Mode = mode; }
    void SetCodePage(const platform::CodePage& codePage) { m_search.CodePage = &codePage; }
    void SetAllocationGate(AllocationGate gate) { m_search.Gate = std::move(gate); }
    void SetContentComparison(ContentComparison comparison) { m_contentComparison = comparison; }
    // Whether members get their Date text (the default); a host that never shows dates spares
    // the search the time zone's rules.
    void SetResultDates(bool wanted) { m_search.ResultDates = wanted; }
    // Whether, in the name modes, the search also learns which members of each group hold the
    // same bytes as its first member, after the name pass, and hands that over with
    // SearchHost::PostContentMatches (off by default).
    void SetContentMatches(bool wanted) { m_search.ContentMatches = wanted; }
    // Which files the walk leaves out (none by default). A file left out is never read, and is
    // not named as skipped: the user chose to leave it out.
    void SetFilter(SearchFilter filter) { m_filter = std::move(filter); }

    // What earlier searches learned of the files' contents, used and added to by the content
    // mode (none by default).
    void SetContentMemory(std::shared_ptr<ContentMemory> memory) {
        m_memory = std::move(memory);
        m_search.Memory = m_memory.get();
    }

    std::shared_ptr<SearchSignal> Signal() const { return m_search.Signal; }

    // Starts the worker thread. When the system cannot start one, the job is gone and its
    // signal has ended without a single hand-over, and this returns false: the caller tells the
    // user ("メモリ不足です", then "エラーのため中断しました"); the search never ran.
    bool Resume();

  private:
    ~SFileSearch() = default;

    void Execute();
    void Run();
    void EndSequence();

    SearchContext m_search;
    std::shared_ptr<ContentMemory> m_memory;
    ContentComparison m_contentComparison = ContentComparison::Classes;
    SearchFilter m_filter;
};

}  // namespace search
