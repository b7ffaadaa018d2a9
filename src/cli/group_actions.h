#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/arguments.h"
#include "func/bulk_delete.h"
#include "search/result_table.h"

namespace cli {

// Does dopplet-find's action (--trash or --link) to each group as it is found, with the window's
// code: the must-not-delete list and the keep rule choose what stays, and the bulk delete's or
// the link replacement's checks decide per file. Writes a line per file done, refused or (with
// --dry-run) planned to `lines`.
class GroupActions {
  public:
    GroupActions(const FindArguments& arguments, std::FILE* lines);

    // Acts on one group of two or more members.
    void Act(search::ResultGroup& group);

    // The closing line: how many files the action took (or would take), their bytes, and how
    // many it refused.
    std::string SummaryLine() const;
    bool AnyRefused() const { return m_refused > 0; }

  private:
    void Done(const std::string& path, std::int64_t size);
    void Refused(const std::string& path, const std::string& reason);

    const FindArguments& m_arguments;
    std::FILE* m_lines;
    func::BulkDeleteCalls m_calls;
    const search::ResultGroup* m_group = nullptr;  // the group in hand, as the search found it
    search::ResultTable m_previewTable;            // the group in hand, for the preview
    std::int64_t m_files = 0;
    std::int64_t m_bytes = 0;
    std::int64_t m_refused = 0;
};

}  // namespace cli
