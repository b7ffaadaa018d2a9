#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "func/deletion_report.h"
#include "func/keep_rule.h"
#include "func/link_replace.h"
#include "func/single_file_operations.h"
#include "platform/codepage.h"
#include "platform/file_compare.h"
#include "platform/file_stamp.h"
#include "platform/trash.h"
#include "search/result_table.h"

namespace func {

// What the walk did to one group: the group as it is now (the slots of the deleted files free,
// every other member as it was, also one whose delete failed), and where each deleted file went.
struct WalkedGroup {
    int Index = -1;
    search::ResultGroup Group;
    // With BulkDeleteCalls::Link, the members replaced by links, each with its Link set.
    std::vector<DeletedMember> Deleted;
};

// What the bulk delete needs from the program around it. The walk calls these on its own thread.
struct BulkDeleteCalls {
    // Appends one row to the report; `trashed` says where a deleted file went.
    std::function<void(const std::string& path, ReportStatus status,
                       const platform::TrashedFile& trashed)>
        AddReportRow;
    // Moves one file to the trash.
    std::function<platform::TrashResult(const std::string& path)> DeletePath;
    // Takes what the walk did to a group, once per group, right after the group's deletes.
    std::function<void(WalkedGroup&& walked)> GroupWalked;
    // Looks at a file again right before the delete relies on it, where the file is not open
    // (an open file's stamp is what its handle says).
    std::function<std::optional<platform::FileStamp>(const std::string& path)> ReadFileStamp =
        platform::ReadFileStamp;
    // True when the open copy and the open kept file can be read to their end and hold the same
    // bytes.
    std::function<bool(const platform::FileReader& copy, const platform::FileReader& kept)>
        HaveSameBytes = [](const platform::FileReader& copy, const platform::FileReader& kept) {
            return platform::HaveSameBytes(copy, kept);
        };

    // The action on each surplus copy: none, the delete; a link kind, the replacement with a link
    // of that kind to the group's first survivor (its checks and system calls through
    // LinkSystem), reported "リンクに置換" or "置換失敗", and "置換予定" by the preview. A member
    // that is the survivor's file already is left alone, reported by neither.
    std::optional<platform::LinkKind> Link;
    LinkCalls LinkSystem;
    // Why a surplus copy was not deleted or replaced (LinkRefusal, platform::LinkErrc, the trash's
    // or the system's error), called before its report row; may be empty.
    std::function<void(const std::string& path, const std::error_code& why)> MemberRefused;
};

// How far a walk has come, written by the walk and read by the window on another thread.
class BulkProgress {
  public:
    std::atomic<std::int64_t> FilesDone{0};
    std::atomic<std::int64_t> FilesTotal{0};
    // Of the files done, those that went (for a preview: would go).
    std::atomic<std::int64_t> FilesGone{0};
    // The bytes that the files gone free.
    std::atomic<std::int64_t> BytesDone{0};

    void SetCurrentPath(const std::string& path);
    std::string CurrentPath() const;

  private:
    mutable std::mutex m_mutex;
    std::string m_currentPath;
};

// First pass over one group: reports every present member, upper-cased, as "削除しません", and
// sets each member's DeleteMark: 0 for the members that ChooseKeptMembers keeps (those protected
// by `noDelList`, or when none is, the one that `keepRule` picks); 1 for the rest. Returns the
// number of present members.
int ChooseSurvivors(search::ResultGroup& group, const std::vector<std::string>& noDelList,
                    const platform::CodePage& codePage, const BulkDeleteCalls& calls,
                    KeepRule keepRule = KeepRule::FirstFound);

// Second pass over one group: deletes the present members with a DeleteMark, each reported as
// "削除" (and counted off MemberCount) or "削除失敗", and each leaving the member list. Nothing
// is deleted unless every member that stays is still the file the search found; a member that
// is no longer the file the search found, or whose bytes differ from every member that stays,
// is not deleted either. These cases report "削除失敗". Once `stop` is set, the members not
// reached yet stay as they are. Returns the slots deleted, each with where its file went.
// With `calls.Link` the members are replaced by links instead (see BulkDeleteCalls); the slots
// returned are then those replaced, and `linked` gets what their undo needs.
std::vector<std::pair<int, platform::TrashedFile>> DeleteMarkedMembers(
    search::ResultGroup& group, const BulkDeleteCalls& calls, BulkProgress* progress = nullptr,
    const std::atomic<bool>* stop = nullptr, std::vector<LinkedMember>* linked = nullptr);

// Both passes over one group. Returns the group's MemberCount afterwards.
std::int32_t WalkGroup(search::ResultGroup& group, const std::vector<std::string>& noDelList,
                       const platform::CodePage& codePage, const BulkDeleteCalls& calls,
                       KeepRule keepRule = KeepRule::FirstFound);

// The bulk delete: walks the groups `groups` (indexes into `table`, in list order) once; each
// keeps its protected files, or the file that `keepRule` picks, and loses the others. The table
// is only read: what became of each group goes to GroupWalked, and the caller brings the table
// and its lists up to date. A group left with one member or none leaves the list; the group
// before it that stays is then walked again (it reports its members once more and keeps what
// it kept). An index that names no group is left alone.
//
// Once `stop` is set the walk ends after the file in hand: the group in hand reports what it
// did, and no further group is touched. Returns false when it was stopped.
bool RunBulkDelete(const std::vector<int>& groups, const search::ResultTable& table,
                   const std::vector<std::string>& noDelList, const platform::CodePage& codePage,
                   const BulkDeleteCalls& calls, BulkProgress& progress,
                   const std::atomic<bool>& stop, KeepRule keepRule = KeepRule::FirstFound);

// What a bulk delete would remove (or a bulk replacement replace).
struct BulkDeletePlan {
    std::int64_t Files = 0;  // files that would go
    std::int64_t Bytes = 0;  // their sizes as the search found them
};

// The bulk delete's two passes without a delete: walks the groups in the same order, makes the
// same choice and the same checks (through `calls`: ReadFileStamp, HaveSameBytes), and reports
// every present member of each group once through AddReportRow, with its path as it is, as
// "削除予定" (Planned) when the bulk delete would delete it now, or "削除しません" (NotDeleted).
// Changes nothing; never calls DeletePath. A bulk delete run afterwards with the same list and
// rule deletes exactly the Planned files, in this order, unless files changed since. Once `stop`
// is set it ends before the next group.
BulkDeletePlan PreviewBulkDelete(const std::vector<int>& groups, const search::ResultTable& table,
                                 const std::vector<std::string>& noDelList,
                                 const platform::CodePage& codePage, KeepRule keepRule,
                                 const BulkDeleteCalls& calls, BulkProgress& progress,
                                 const std::atomic<bool>& stop);

}  // namespace func
