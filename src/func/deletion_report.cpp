/*
 * Turns report statuses into the texts that the window and the report file show, picks which
 * report rows may be put back from the trash, and writes the report as text. SaveDeletionReport
 * formats every row with FormatDeletionReport and hands the whole text to one atomic write.
 */
#include "func/deletion_report.h"

#include "platform/file_system.h"

namespace func {

std::string_view ReportStatusText(ReportStatus status) {
    switch (status) {
        case ReportStatus::Deleted:
            return "削除";
        case ReportStatus::DeleteFailed:
            return "削除失敗";
        case ReportStatus::NotDeleted:
            return "削除しません";
        case ReportStatus::Restored:
            return "復元";
        case ReportStatus::RestoreFailed:
            return "復元失敗";
        case ReportStatus::Planned:
            return "削除予定";
        case ReportStatus::Linked:
            return "リンクに置換";
        case ReportStatus::LinkFailed:
            return "置換失敗";
        case ReportStatus::LinkPlanned:
            return "置換予定";
    }
    // Reached only by a value outside the enum, which gets an empty text.
    return {};
}

bool MayBeRestored(ReportStatus status) {
    return status == ReportStatus::Deleted || status == ReportStatus::Linked ||
           status == ReportStatus::RestoreFailed;
}

std::vector<int> RowsToRestore(const ReportRows& rows, const std::vector<int>& chosen) {
    std::vector<int> indexes = chosen;
    // An empty choice means every row, so a restore with nothing selected tries the whole report.
    if (indexes.empty()) {
        for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
            indexes.push_back(i);
        }
    }
    std::vector<int> restorable;
    for (const int index : indexes) {
        // Indexes outside the rows are skipped; a duplicate in `chosen` is kept and yields its row
        // twice.
        if (index < 0 || index >= static_cast<int>(rows.size())) {
            continue;
        }
        const ReportStatus status = rows[static_cast<std::size_t>(index)].Status;
        if (MayBeRestored(status)) {
            restorable.push_back(index);
        }
    }
    return restorable;
}

std::string FormatDeletionReport(const ReportRows& rows) {
    std::string text;
    for (const ReportRow& row : rows) {
        text += row.Path;
        text += " :";
        text += ReportStatusText(row.Status);
        text += "\r\n";
    }
    return text;
}

std::error_code SaveDeletionReport(const std::string& path, const ReportRows& rows) {
    return platform::WriteFileAtomically(path, FormatDeletionReport(rows));
}

}  // namespace func
