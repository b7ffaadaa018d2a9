/*
 * Carries out the command-line action on each duplicate group by reusing the bulk-delete routines
 * through a callback table filled in the constructor. Act either previews the group through a
 * one-group table or chooses survivors and deletes the rest. In both cases the callbacks report
 * each finished or refused file back to Done and Refused, which count it and print a line. During
 * Act, m_group points at an unchanged copy of the group, so sizes can still be looked up after the
 * live group is edited. SummaryLine turns the totals into the closing line.
 */
#include "cli/group_actions.h"

#include <atomic>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "platform/codepage.h"
#include "platform/file_link.h"

namespace cli {

namespace {

// The action decides the verb first, then the link kind: Trash gives "trashed", a hard link gives
// "hard-linked", and any other link kind is reported as a clone. For example, Trash with DryRun
// gives "would trash".
std::string_view Verb(const FindArguments& arguments) {
    if (arguments.Action == FindAction::Trash) {
        return arguments.DryRun ? "would trash" : "trashed";
    }
    if (arguments.Link == platform::LinkKind::Hard) {
        return arguments.DryRun ? "would hard-link" : "hard-linked";
    }
    return arguments.DryRun ? "would clone" : "cloned";
}

// Deleted and linked files, and in a dry run their planned forms, count as done; any other status
// adds nothing to the totals.
bool IsDone(func::ReportStatus status) {
    return status == func::ReportStatus::Deleted || status == func::ReportStatus::Linked ||
           status == func::ReportStatus::Planned || status == func::ReportStatus::LinkPlanned;
}

// A member's size as the search found it, by its path.
std::int64_t SizeOf(const search::ResultGroup& group, const std::string& path) {
    // Free slots are skipped; if no member has the path, the result is 0, so that file adds to the
    // count but not to the bytes.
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
    // Files go to the trash rather than being removed, which is why the summary says the space is
    // freed only once the trash is emptied.
    m_calls.DeletePath = [](const std::string& path) { return platform::MoveToTrash(path); };
    // Walked groups are not needed here and are dropped.
    m_calls.GroupWalked = [](func::WalkedGroup&&) {};
    // Reads m_group, which is set only while Act runs.
    m_calls.AddReportRow = [this](const std::string& path, func::ReportStatus status,
                                  const platform::TrashedFile&) {
        if (IsDone(status)) {
            Done(path, SizeOf(*m_group, path));
        }
    };
    // Every refusal is counted whatever its cause, and the printed reason is the error code's
    // system message.
    m_calls.MemberRefused = [this](const std::string& path, const std::error_code& why) {
        Refused(path, why.message());
    };
    // The link kind is set only for --link; otherwise m_calls.Link keeps its default.
    if (arguments.Action == FindAction::Link) {
        m_calls.Link = arguments.Link;
    }
    // A replacement cut short leaves a prepared link beside the file; the first replacement in a
    // folder takes such leftovers away.
    auto swept = std::make_shared<std::unordered_set<std::string>>();
    // The lambda's copies share one set of folders already swept, so each folder is cleaned at
    // most once; insert's second is false for a repeat.
    m_calls.LinkSystem.SweepFolder = [swept](const std::string& folder) {
        if (swept->insert(folder).second) {
            platform::RemoveLeftoverLinks(folder);
        }
    };
}

void GroupActions::Act(search::ResultGroup& group) {
    const platform::CodePage& codePage = platform::SystemCodePage();
    // Copied before the group is touched, because the delete steps take the live group by
    // reference and may change its members.
    const search::ResultGroup found = group;
    m_group = &found;
    // In a dry run the group sits at index 0 of the preview table and only that index is
    // previewed; the stop flag is a local false, so nothing cuts the preview short.
    if (m_arguments.DryRun) {
        m_previewTable.Group(0) = group;
        func::BulkProgress progress;
        const std::atomic<bool> stop{false};
        func::PreviewBulkDelete({0}, m_previewTable, m_arguments.Protected, codePage,
                                m_arguments.Keep, m_calls, progress, stop);
    } else {
        // Survivors are chosen on the live group before that same group is handed to the delete
        // call.
        func::ChooseSurvivors(group, m_arguments.Protected, codePage, m_calls, m_arguments.Keep);
        func::DeleteMarkedMembers(group, m_calls);
    }
    // Cleared because `found` goes out of scope when Act returns.
    m_group = nullptr;
}

void GroupActions::Done(const std::string& path, std::int64_t size) {
    ++m_files;
    m_bytes += size;
    // Verb returns a string_view that need not end in a NUL, so it is printed through %.*s with an
    // explicit length.
    std::fprintf(m_lines, "dopplet-find: %.*s: %s\n", static_cast<int>(Verb(m_arguments).size()),
                 Verb(m_arguments).data(), path.c_str());
}

void GroupActions::Refused(const std::string& path, const std::string& reason) {
    ++m_refused;
    std::fprintf(m_lines, "dopplet-find: refused: %s: %s\n", path.c_str(), reason.c_str());
}

// For example, 1 file of 4096 bytes with nothing refused gives "trashed 1 file, 4096 bytes freed
// once the trash is emptied, 0 refused"; in a dry run the "freed" clause is left out.
std::string GroupActions::SummaryLine() const {
    std::string line = std::string(Verb(m_arguments)) + " " + std::to_string(m_files) +
                       (m_files == 1 ? " file, " : " files, ") + std::to_string(m_bytes) + " bytes";
    if (!m_arguments.DryRun) {
        line += " freed once the trash is emptied";
    }
    return line + ", " + std::to_string(m_refused) + " refused";
}

}  // namespace cli
