#include "search/post_groups.h"

#include <algorithm>
#include <optional>

#include "platform/file_stamp.h"
#include "search/Search_func.h"

namespace search {

namespace {

bool StartResultGroup(SearchContext& search) {
    ++search.LastResult;
    ResultGroup& group = search.Results.Group(search.LastResult);
    group.Members.clear();
    group.MemberCount = 0;
    group.Confirmed = Confirmation::None;
    if (search.LastResult >= search.Results.Capacity() - 5 &&
        (!search.Allowed(AllocationSite::ResultTableGrowth) || !search.Results.Grow())) {
        search.OutOfMemory();
        return false;
    }
    return true;
}

// The file as the search found it: as the walk saw it for a group of recorded digests (whose
// entries matched that stamp to the nanosecond), as it is now for the others; nullopt when it
// vanished or another file took its place.
std::optional<platform::FileStamp> FoundStamp(const SearchContext& search, const ResultGroup& group,
                                              const FileEntry& entry) {
    if (group.Confirmed == Confirmation::Digest) {
        const platform::FileTimes& times =
            search.Table.Times[static_cast<std::size_t>(entry.Order)];
        return platform::FileStamp{entry.Identity, entry.Size, times.Modified, times.Changed};
    }
    std::optional<platform::FileStamp> stamp = platform::ReadFileStamp(search.Table.PathOf(entry));
    if (!stamp || stamp->Identity != entry.Identity) {
        return std::nullopt;
    }
    return stamp;
}

// Adds the file to the group unless it vanished or another file took its place, or it changed
// since `compared` (when given); false then.
bool AddResultMember(SearchContext& search, ResultGroup& group, const FileEntry& entry,
                     const platform::FileStamp* compared) {
    const std::optional<platform::FileStamp> stamp = FoundStamp(search, group, entry);
    if (!stamp) {
        return false;
    }
    if (compared != nullptr && *stamp != *compared) {
        search.ReportSkipped({search.Table.PathOf(entry), SkipReason::FileChanged, {}});
        return false;
    }
    ResultMember member;
    member.Folder = search.Table.FolderOf(entry);
    member.Name = entry.Name.substr(1);
    if (search.ResultDates) {
        member.Date = FormatResultDate(platform::LocalTimeOf(stamp->Modified));
    }
    member.Stamp = *stamp;
    group.Members.push_back(std::move(member));
    group.MemberCount = static_cast<std::int32_t>(group.Members.size());
    return true;
}

}  // namespace

void PostGroups(SearchContext& search, int first, int last) {
    std::vector<int> slots;
    for (int i = first; i <= last && i < search.Table.SlotsInMemory(); ++i) {
        slots.push_back(i);
    }
    PostSlots(search, slots);
}

void PostSlots(SearchContext& search, const std::vector<int>& slots,
               const std::vector<platform::FileStamp>& compared) {
    FileTable& table = search.Table;
    // Each slot with its file as compared, when known.
    std::vector<std::pair<int, const platform::FileStamp*>> scratch;
    scratch.reserve(slots.size());
    for (std::size_t k = 0; k < slots.size(); ++k) {
        FileEntry& entry = table[slots[k]];
        if (!entry.IsSentinel() && entry.Group != 0 && entry.Posted == 0) {
            scratch.emplace_back(slots[k], compared.empty() ? nullptr : &compared[k]);
            entry.Posted = 2;
        }
    }
    std::stable_sort(scratch.begin(), scratch.end(), [&table](const auto& a, const auto& b) {
        return SizeOrder(table[a.first], table[b.first]) < 0;
    });
    search.StatusDivisor = 1;

    const std::int32_t start = search.LastResult;
    // The name groups' members, for the content pass that follows the name pass.
    const bool recordNameGroups = search.ContentMatches && search.Mode != kCompareContent;
    std::int32_t previousGroup = -1;
    ResultGroup* group = nullptr;
    for (auto next = scratch.begin(); next != scratch.end(); ++next) {
        if (search.MustStop()) {
            break;
        }
        const auto& [index, stamp] = *next;
        const FileEntry& entry = table[index];
        if (entry.Group != previousGroup) {
            if (!StartResultGroup(search)) {
                break;
            }
            group = &search.Results.Group(search.LastResult);
            const auto end = std::find_if(next, scratch.end(), [&](const auto& other) {
                return table[other.first].Group != entry.Group;
            });
            group->Members.reserve(static_cast<std::size_t>(end - next));
            if (search.Mode == kCompareContent) {
                group->Confirmed =
                    search.ByDigest(entry.Group) ? Confirmation::Digest : Confirmation::Bytes;
            }
            if (recordNameGroups) {
                search.NameGroups.push_back({search.LastResult, {}});
            }
        }
        previousGroup = entry.Group;
        if (AddResultMember(search, *group, entry, stamp) && recordNameGroups) {
            const platform::FileStamp& added = group->Members.back().Stamp;
            search.NameGroups.back().second.push_back({index, added.Size, added.Identity});
        }
    }

    for (std::int32_t index = start + 1; index <= search.LastResult; ++index) {
        // The group is complete and the worker never touches it again: the window may take it
        // whenever it comes to it.
        search.Host.PostToWindowThread([host = &search.Host, index] { host->PostGroupRow(index); });
    }
}

}  // namespace search
