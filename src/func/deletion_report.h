#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "func/file_actions.h"
#include "platform/trash.h"

namespace func {

// What the bulk delete did with one path.
enum class ReportStatus {
    Deleted = 1,  // moved to the trash
    DeleteFailed =
        2,           // not deleted: the delete failed, or the file was not the one the search found
    NotDeleted = 3,  // listed while the group's survivors were chosen (path upper-cased)
    Restored = 4,    // deleted, and put back from the trash since
    RestoreFailed = 5,  // deleted; putting it back failed, and it stays in the trash
    Planned = 6,        // a preview found that the bulk delete would delete it
    Linked = 7,         // replaced with a link to the copy that stays; its own file in the trash
    LinkFailed = 8,     // not replaced: refused, or the replacement failed
    LinkPlanned = 9,    // a preview found that the bulk replacement would replace it
};

// "削除", "削除失敗", "削除しません", "復元", "復元失敗", "削除予定", "リンクに置換", "置換失敗" or
// "置換予定".
std::string_view ReportStatusText(ReportStatus status);

struct ReportRow {
    std::string Path;
    ReportStatus Status = ReportStatus::NotDeleted;
    platform::TrashedFile Trashed = {};  // where a deleted file went

    friend bool operator==(const ReportRow&, const ReportRow&) = default;
};

// A report's rows. A deque, so that a report that grows by a million rows never moves the rows
// that it has.
using ReportRows = std::deque<ReportRow>;

// True for a row whose file lies in the trash: Deleted, Linked, or RestoreFailed to try again.
bool MayBeRestored(ReportStatus status);

// The rows of `chosen` (indexes into `rows`), or of every row when `chosen` is empty, whose files
// may be put back (MayBeRestored).
std::vector<int> RowsToRestore(const ReportRows& rows, const std::vector<int>& chosen);

// The report file's bytes: per row the path, " :", the status text and CR LF.
std::string FormatDeletionReport(const ReportRows& rows);

// Writes the report to `path`, replacing a file that is there; on failure an old file stays as
// it was. The window tells the user "ファイルが開けません" when this fails.
std::error_code SaveDeletionReport(const std::string& path, const ReportRows& rows);

}  // namespace func
