/*
 * Runs the passes of the name modes. NamePass sorts the working slots by name, scans runs of equal
 * name parts and writes each qualifying run as a group through PostSlots. When content matches are
 * wanted, PostSlots records each posted group's members in NameGroups. NameGroupContentPass then
 * compares their contents, hands the findings to the host and empties NameGroups.
 */
#include "search/name_pass.h"

#include "search/Search_func.h"
#include "search/first_contents.h"
#include "search/name_keys.h"
#include "search/phase.h"
#include "search/post_groups.h"

namespace search {

void NamePass(SearchContext& search) {
    const int mode = search.Mode;
    const platform::CodePage& codePage = *search.CodePage;
    FileTable& table = search.Table;
    // The sort puts equal names side by side, so each group is one contiguous run. The scan below
    // depends on that order.
    search.SortSlots(table.WorkLength, [mode, &codePage](const FileEntry& a, const FileEntry& b) {
        return NameOrder(a, b, mode, codePage);
    });
    search.Progress.Set(0, table.FirstSentinel());
    search.StatusDivisor = 10;
    search.Phase = kPhaseName;

    // In stem mode the extension-free key is compared, so "/a.txt" and "/a.doc" both give the part
    // "/a".
    const auto namePart = [&](int index) {
        const FileEntry& entry = table[index];
        return NamePartOf(mode == kCompareStem ? entry.NameKey() : entry.Name, codePage);
    };

    int j = 0;
    while (j < table.WorkLength) {
        if (search.MustStop()) {
            return;
        }
        // Sentinels inside the working length and slots already posted are stepped over one at a
        // time.
        if (table[j].IsSentinel() || table[j].Posted != 0) {
            ++j;
            continue;
        }
        const std::string_view reference = namePart(j);
        // A key without a separator gives an empty part. Such a slot starts no run here, and below
        // it neither joins nor ends one.
        if (reference.empty()) {
            ++j;
            continue;
        }
        search.Progress.Position = j;
        search.StatusText = table.PathOf(table[j]);
        search.RequestStatusUpdate();

        // Every name of the run stands in its group, the names of a file with several links
        // too; the names of one file alone form no group.
        std::vector<int> run = {j};
        search.BeginMembers(j);
        bool otherFiles = false;
        int k = j + 1;
        for (; k < table.WorkLength; ++k) {
            if (search.MustStop() || table[k].IsSentinel()) {
                break;
            }
            const std::string_view candidate = namePart(k);
            if (candidate.empty()) {
                continue;
            }
            if (codePage.CompareNames(reference, candidate) != 0) {
                break;
            }
            // A slot that already belongs to a group stays out of this run but does not end it.
            if (table[k].Group != 0) {
                continue;
            }
            run.push_back(k);
            // otherFiles becomes true once AddMember reports true for any slot. Without that, the
            // run is dropped and its slots stay ungrouped.
            otherFiles = search.AddMember(k) || otherFiles;
        }
        if (otherFiles) {
            // Each posted run gets a fresh number. PostSlots splits its slots into result groups
            // wherever this number changes.
            ++search.GroupCounter;
            for (int slot : run) {
                table[slot].Group = search.GroupCounter;
                // Members of one group must be equal under SizeOrder when PostSlots sorts them.
                table[slot].Size = table[j].Size;
            }
            PostSlots(search, run);
        }
        // Resuming at k makes the slot that ended the run the next reference.
        j = k;
    }
}

void NameGroupContentPass(SearchContext& search) {
    const FileTable& table = search.Table;
    search.Phase = kPhaseContent;
    search.StatusDivisor = 1;
    search.Progress.Set(0, static_cast<std::int32_t>(search.NameGroups.size()));
    // The stop check holds its own copy of the shared signal, so MatchFirstContents polls it
    // without the context.
    const std::shared_ptr<SearchSignal> signal = search.Signal;
    const auto stop = [signal] { return signal->StopRequested(); };
    for (std::size_t i = 0; i < search.NameGroups.size() && !search.MustStop(); ++i) {
        const auto& [groupIndex, members] = search.NameGroups[i];
        std::vector<FoundFile> files;
        for (const SearchContext::PostedMember& member : members) {
            files.push_back({table.PathOf(table[member.Slot]), member.Size, member.Identity});
        }
        search.Progress.Position = static_cast<std::int32_t>(i);
        search.StatusText = files.empty() ? std::string() : files.front().Path;
        search.RequestStatusUpdate();
        std::vector<ContentMatch> matches =
            MatchFirstContents(files, stop, search.Progress.BytesCompared);
        // The matches move into the posted task. The worker passes only groupIndex, the
        // result-table row of the group.
        search.Host.PostToWindowThread(
            [host = &search.Host, index = groupIndex, matches = std::move(matches)] {
                host->PostContentMatches(index, matches);
            });
    }
    // This also runs after a stop, freeing the recorded members of groups that were never
    // compared.
    search.NameGroups.clear();
    search.NameGroups.shrink_to_fit();
}

}  // namespace search
