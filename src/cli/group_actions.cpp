#include "cli/group_actions.h"

#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "func/bulk_delete.h"
#include "platform/codepage.h"
#include "platform/path.h"

namespace cli {

namespace {

// One group as the bulk delete's list of rows.
class OneGroupRows final : public func::BulkDeleteRows {
  public:
    int RowCount() const override { return 1; }
    int GroupIndexOfRow(int) const override { return 0; }
    void RemoveRow(int) override {}
    void ShowMemberCount(int, std::int32_t) override {}
};

std::string_view Verb(const FindArguments& arguments) {
    if (arguments.Action == FindAction::Trash) {
        return arguments.DryRun ? "would trash" : "trashed";
    }
    if (arguments.Link == platform::LinkKind::Hard) {
        return arguments.DryRun ? "would hard-link" : "hard-linked";
    }
    return arguments.DryRun ? "would clone" : "cloned";
}

// A member's size as the search found it, by its path.
std::int64_t SizeOf(const search::ResultGroup& group, const std::string& path) {
    for (const search::ResultMember& member : group.Members) {
        if (!member.IsFree() && member.FullPath() == path) {
            return member.Stamp.Size;
        }
    }
    return 0;
}

}  // namespace

GroupActions::GroupActions(const FindArguments& arguments, std::FILE* lines)
    : m_arguments(arguments), m_lines(lines) {
    // A replacement cut short leaves a prepared link beside the file; the first replacement in a
    // folder takes such leftovers away.
    auto swept = std::make_shared<std::unordered_set<std::string>>();
    m_linkCalls.SweepFolder = [swept](const std::string& folder) {
        if (swept->insert(folder).second) {
            platform::RemoveLeftoverLinks(folder);
        }
    };
}

void GroupActions::Act(search::ResultGroup& group) {
    if (m_arguments.Action == FindAction::Trash) {
        Trash(group);
    } else if (m_arguments.Action == FindAction::Link) {
        Link(group);
    }
}

void GroupActions::Trash(search::ResultGroup& group) {
    const platform::CodePage& codePage = platform::SystemCodePage();
    func::BulkDeleteCalls calls;
    std::error_code trashError;
    calls.DeletePath = [&trashError](const std::string& path) {
        platform::TrashResult result = platform::MoveToTrash(path);
        trashError = result.Error;
        return result;
    };
    if (m_arguments.DryRun) {
        search::ResultTable table;
        table.Group(0) = group;
        calls.AddReportRow = [&](const std::string& path, func::ReportStatus status,
                                 const platform::TrashedFile&) {
            if (status == func::ReportStatus::Planned) {
                Done(path, SizeOf(group, path));
            }
        };
        func::PreviewBulkDelete(OneGroupRows(), table, m_arguments.Protected, codePage,
                                m_arguments.Keep, calls);
        return;
    }
    const search::ResultGroup found = group;
    calls.AddReportRow = [&](const std::string& path, func::ReportStatus status,
                             const platform::TrashedFile&) {
        if (status == func::ReportStatus::Deleted) {
            Done(path, SizeOf(found, path));
        } else if (status == func::ReportStatus::DeleteFailed) {
            Refused(path, trashError ? trashError.message()
                                     : "changed since the search, or no copy that stays holds "
                                       "its bytes");
        }
        trashError.clear();
    };
    func::WalkGroup(group, m_arguments.Protected, codePage, calls, m_arguments.Keep);
}

void GroupActions::Link(search::ResultGroup& group) {
    const std::vector<bool> kept = func::ChooseKeptMembers(
        group.Members, m_arguments.Keep, m_arguments.Protected, platform::SystemCodePage());
    for (std::size_t slot = 0; slot < group.Members.size(); ++slot) {
        group.Members[slot].DeleteMark = kept[slot] ? 0 : 1;
    }
    const search::ResultGroup found = group;
    func::LinkMarkedMembers(group, m_arguments.Link, m_arguments.DryRun, m_linkCalls,
                            [&](const func::LinkRow& row) {
                                if (!row.Error) {
                                    Done(row.Path, SizeOf(found, row.Path));
                                } else if (row.Error != func::LinkRefusal::AlreadyLinked) {
                                    Refused(row.Path, row.Error.message());
                                }
                            });
}

void GroupActions::Done(const std::string& path, std::int64_t size) {
    ++m_files;
    m_bytes += size;
    std::fprintf(m_lines, "dopplet-find: %.*s: %s\n", static_cast<int>(Verb(m_arguments).size()),
                 Verb(m_arguments).data(), path.c_str());
}

void GroupActions::Refused(const std::string& path, const std::string& reason) {
    ++m_refused;
    std::fprintf(m_lines, "dopplet-find: refused: %s: %s\n", path.c_str(), reason.c_str());
}

std::string GroupActions::SummaryLine() const {
    const std::string files = std::to_string(m_files) + (m_files == 1 ? " file" : " files");
    const std::string bytes = std::to_string(m_bytes) + " bytes";
    std::string line;
    if (m_arguments.DryRun) {
        line = std::string(Verb(m_arguments)) + " " + files + ", " + bytes;
    } else {
        line = std::string(Verb(m_arguments)) + " " + files + ", " + bytes +
               " freed once the trash is emptied";
    }
    return line + ", " + std::to_string(m_refused) + " refused";
}

}  // namespace cli
