/*
 * Formats search results for the command line. A running tally counts groups, files and surplus
 * bytes, and a summary line reports them. Each skipped path gets a line of its own. Each group is
 * written either as its paths ended by newlines or NULs, or as one JSON line. Free member slots
 * are left out of both the tally and the path output.
 */
#include "cli/group_output.h"

#include "search/group_json.h"

namespace cli {

// The first used member of a group counts the group and is treated as the kept copy; each later
// one adds its size to the surplus. For example, three 100-byte members add 1 group, 3 files and
// 200 bytes. A group with no used members adds nothing.
void GroupTally::Count(const search::ResultGroup& group) {
    bool first = true;
    for (const search::ResultMember& member : group.Members) {
        if (member.IsFree()) {
            continue;
        }
        if (first) {
            ++Groups;
        } else {
            SurplusBytes += static_cast<long long>(member.Stamp.Size);
        }
        first = false;
        ++Files;
    }
}

namespace {

// "1 group", "2 groups".
std::string Counted(long long count, const char* noun) {
    // Only a count of exactly 1 is singular, so 0 gives "0 groups".
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

// For example, a tally of 1 group, 2 files and 100 bytes with 3 skipped gives "1 group, 2 files,
// 100 bytes in surplus copies, 3 skipped".
std::string SummaryLine(const GroupTally& tally, long long skipped) {
    return Counted(tally.Groups, "group") + ", " + Counted(tally.Files, "file") + ", " +
           Counted(tally.SurplusBytes, "byte") + " in surplus copies, " + std::to_string(skipped) +
           " skipped";
}

namespace {

void WritePath(std::FILE* out, const search::ResultMember& member, char end) {
    // The path's bytes as the file system gave them, valid UTF-8 or not.
    std::fwrite(member.Folder.data(), 1, member.Folder.size(), out);
    // Folder and name are written back to back with nothing between them.
    std::fwrite(member.Name.data(), 1, member.Name.size(), out);
    std::fputc(end, out);
}

}  // namespace

std::string SkippedLine(const search::SkippedPath& skipped) {
    std::string line;
    switch (skipped.Reason) {
        case search::SkipReason::FolderUnreadable:
            line = "cannot list folder ";
            break;
        case search::SkipReason::EntryUnreadable:
            line = "cannot look at ";
            break;
        case search::SkipReason::FileUnreadable:
            line = "cannot read ";
            break;
        case search::SkipReason::FileChanged:
            line = "left out, changed while being compared: ";
            break;
    }
    line += skipped.Path;
    // An error code converts to false when its value is 0, so only a real error adds its message.
    if (skipped.Error) {
        line += ": " + skipped.Error.message();
    }
    return line;
}

void WriteGroup(std::FILE* out, const search::ResultGroup& group, OutputFormat format) {
    switch (format) {
        case OutputFormat::Lines:
        case OutputFormat::Null: {
            // With NUL endings, names that contain newlines still come through whole.
            const char end = format == OutputFormat::Lines ? '\n' : '\0';
            for (const search::ResultMember& member : group.Members) {
                if (!member.IsFree()) {
                    WritePath(out, member, end);
                }
            }
            // One more terminator after the last path ends the group, so in Lines format groups
            // are separated by an empty line.
            std::fputc(end, out);
            break;
        }
        case OutputFormat::Json: {
            // Whatever GroupJsonLine returns is written as-is, with nothing added.
            const std::string line = search::GroupJsonLine(group);
            std::fwrite(line.data(), 1, line.size(), out);
            break;
        }
    }
}

}  // namespace cli
