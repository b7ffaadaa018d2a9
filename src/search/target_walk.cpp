#include "search/target_walk.h"

#include <algorithm>

#include "search/name_keys.h"
#include "search/phase.h"

namespace search {

using platform::kSeparator;

std::string FolderBase(std::string folder, const platform::CodePage& codePage) {
    if (!codePage.EndsWithChar(folder, kSeparator)) {
        folder += kSeparator;
    }
    return folder;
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
    CountTopLevel(target);
    m_path = target;
    if (!EnterFolder({})) {
        return;
    }
    // Depth first, without recursion: a chain of folders of any depth takes no stack.
    while (!m_levels.empty()) {
        Level& level = m_levels.back();
        if (level.Next == level.Listing.Entries.size()) {
            LeaveFolder();
            if (!m_levels.empty() && !EntryDone()) {
                break;
            }
            continue;
        }
        if (m_search.Signal->StopRequested()) {
            break;
        }
        const platform::FolderEntry& entry = level.Listing.Entries[level.Next++];
        if (entry.Kind == platform::EntryKind::Dot) {
            continue;
        }
        m_path.resize(level.BaseLength);
        m_path += entry.Name;
        // What the user chose to leave out is neither walked nor named as skipped.
        const bool leftOut =
            m_filter.LeavesOutName(entry.Name, m_path, entry.Kind == platform::EntryKind::Folder);
        if (entry.Error && entry.Error != std::errc::no_such_file_or_directory && !leftOut) {
            // An entry that vanished since the listing is simply gone; any other failure means
            // a file or folder that is there but could not be looked at.
            m_search.ReportSkipped({m_path, SkipReason::EntryUnreadable, entry.Error});
        }
        if (entry.Kind == platform::EntryKind::Folder) {
            if (!leftOut && !m_trashFolders.IsTrash(m_path, entry.Name, entry.Identity) &&
                EnterFolder(entry.Name)) {
                continue;  // the entry is done with once its folder is
            }
        } else if (entry.Kind == platform::EntryKind::File && !leftOut &&
                   !m_filter.LeavesOutSize(entry.Size)) {
            AddEntry(level, entry);
        }
        if (!EntryDone()) {
            break;
        }
    }
    while (!m_levels.empty()) {
        LeaveFolder();
    }
}

void TargetWalk::CountTopLevel(const std::string& folder) {
    const int count = platform::CountFolderEntries(folder);
    m_search.Progress.Total = count < 0 ? 1 : count;
}

bool TargetWalk::EnterFolder(const std::string& name) {
    m_search.StatusText = m_path;
    m_search.Phase = kPhaseWalk;
    // The listing is read whole before the subfolders are walked; the trail holds only a few
    // folders open.
    platform::FolderListing listing = m_trail.Enter(m_path, name);
    // A subfolder that vanished since its parent was listed is simply gone.
    if (listing.Error &&
        (m_levels.empty() || listing.Error != std::errc::no_such_file_or_directory)) {
        m_search.ReportSkipped({m_path, SkipReason::FolderUnreadable, listing.Error});
    }
    // A folder reached again under another name (a symbolic link given as a target, a bind
    // mount, a target given twice) is the same folder: its files are found once.
    if (listing.Identity != platform::FileIdentity{} &&
        !m_walkedFolders.insert(listing.Identity).second) {
        m_trail.Leave();
        return false;
    }
    Level level;
    level.Listing = std::move(listing);
    level.PathLength = m_path.size();
    m_path = FolderBase(std::move(m_path), *m_search.CodePage);
    level.BaseLength = m_path.size();
    m_levels.push_back(std::move(level));
    return true;
}

void TargetWalk::LeaveFolder() {
    m_path.resize(m_levels.back().PathLength);
    m_levels.pop_back();
    m_trail.Leave();
}

bool TargetWalk::EntryDone() {
    if (m_search.Table.Capacity() == 0) {
        return false;
    }
    if (m_levels.size() == 1) {
        ++m_search.Progress.Position;
    }
    m_search.StatusText = m_path;
    m_search.RequestStatusUpdate();
    return true;
}

void TargetWalk::AddEntry(Level& level, const platform::FolderEntry& file) {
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
    if (level.FolderIndex < 0) {
        level.FolderIndex =
            m_search.Table.AddFolder(std::string_view(m_path).substr(0, level.BaseLength - 1));
    }
    FileEntry& entry =
        m_search.Table.Append(level.FolderIndex, file.Name, file.Size, file.Identity);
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
