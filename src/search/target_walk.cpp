#include "search/target_walk.h"

#include <algorithm>

#include "search/name_keys.h"
#include "search/phase.h"

namespace search {

using platform::kSeparator;

std::string FolderBase(const std::string& folder, const platform::CodePage& codePage) {
    return codePage.EndsWithChar(folder, kSeparator) ? folder : folder + kSeparator;
}

std::vector<std::string> PrepareTargets(const std::vector<std::string>& rows) {
    std::vector<std::string> targets = rows;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // Only a row that repeats an earlier one is dropped here. Whether a folder lies inside
        // another is not a question of text ("a/../b", symbolic links, bind mounts): the walk
        // knows folders by their identity and walks each one once.
        if (std::find(targets.begin(), targets.begin() + static_cast<std::ptrdiff_t>(i),
                      targets[i]) != targets.begin() + static_cast<std::ptrdiff_t>(i)) {
            targets[i].clear();
        }
    }
    return targets;
}

void TargetWalk::Walk(const std::string& target) {
    m_depth = 0;
    CountTopLevel(target);
    WalkFolder(target);
}

void TargetWalk::CountTopLevel(const std::string& folder) {
    const int count = platform::CountFolderEntries(folder);
    m_search.Progress.Total = count < 0 ? 1 : count;
}

void TargetWalk::WalkFolder(const std::string& folder) {
    m_search.StatusText = folder;
    const std::string base = FolderBase(folder, *m_search.CodePage);
    m_search.Phase = kPhaseWalk;
    ++m_depth;
    // The listing is read whole and closed before the subfolders are walked, so a deep tree
    // holds no descriptors open.
    const platform::FolderListing listing = platform::ListFolder(folder);
    // A subfolder that vanished since its parent was listed is simply gone.
    if (listing.Error && (m_depth == 1 || listing.Error != std::errc::no_such_file_or_directory)) {
        m_search.ReportSkipped({folder, SkipReason::FolderUnreadable, listing.Error});
    }
    // A folder reached again under another name (a symbolic link given as a target, a bind
    // mount, a target given twice) is the same folder: its files are found once.
    if (listing.Identity != platform::FileIdentity{} &&
        !m_walkedFolders.insert(listing.Identity).second) {
        --m_depth;
        return;
    }
    int folderIndex = -1;  // kept in the file table with its first file
    for (const platform::FolderEntry& entry : listing.Entries) {
        if (m_search.Signal->StopRequested()) {
            break;
        }
        if (entry.Kind == platform::EntryKind::Dot) {
            continue;
        }
        std::string path = base + entry.Name;
        // What the user chose to leave out is neither walked nor named as skipped.
        const bool leftOut =
            m_filter.LeavesOutName(entry.Name, path, entry.Kind == platform::EntryKind::Folder);
        if (entry.Error && entry.Error != std::errc::no_such_file_or_directory && !leftOut) {
            // An entry that vanished since the listing is simply gone; any other failure means
            // a file or folder that is there but could not be looked at.
            m_search.ReportSkipped({path, SkipReason::EntryUnreadable, entry.Error});
        }
        if (entry.Kind == platform::EntryKind::Folder) {
            if (!leftOut && !m_trashFolders.IsTrash(path, entry.Name, entry.Identity)) {
                WalkFolder(path);
            }
        } else if (entry.Kind == platform::EntryKind::File && !leftOut &&
                   !m_filter.LeavesOutSize(entry.Size)) {
            if (folderIndex < 0) {
                folderIndex =
                    m_search.Table.AddFolder(std::string_view(base).substr(0, base.size() - 1));
            }
            AddEntry(folderIndex, entry);
        }
        if (m_search.Table.Capacity() == 0) {
            break;
        }
        if (m_depth == 1) {
            ++m_search.Progress.Position;
        }
        m_search.StatusText = std::move(path);
        m_search.RequestStatusUpdate();
    }
    if (m_search.Table.Capacity() != 0) {
        --m_depth;
    }
}

void TargetWalk::AddEntry(int folder, const platform::FolderEntry& file) {
    // In the content mode a file with several names is one file, found under the first name
    // that the walk meets; the name modes keep every name.
    if (m_search.Mode == kCompareContent && file.Links > 1 &&
        !m_linkedFiles.insert(file.Identity).second) {
        return;
    }
    if (m_search.Table.NeedsGrowth()) {
        if (!m_search.Allowed(AllocationSite::FileTableGrowth)) {
            m_search.Table.Release();
            m_search.OutOfMemory();
            return;
        }
        m_search.Table.Grow();
    }
    FileEntry& entry = m_search.Table.Append(folder, file.Name, file.Size, file.Identity);
    m_search.Progress.FilesSeen.fetch_add(1, std::memory_order_relaxed);
    if (m_search.Memory != nullptr) {
        m_search.Table.Times.push_back(file.Times);
    }
    if (m_search.Mode == kCompareStem) {
        entry.NameKeyLength =
            static_cast<std::int32_t>(NameKeyOf(entry.Name, *m_search.CodePage).size());
    }
}

}  // namespace search
