#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/codepage.h"
#include "platform/folder_listing.h"
#include "platform/trash_folders.h"
#include "search/search_context.h"
#include "search/search_filter.h"

namespace search {

// Turns the rows of the target list, in row order, into the targets of a search: a row that
// equals an earlier one becomes empty and is skipped. A folder inside an earlier target is still
// a target; the walk finds it walked already.
std::vector<std::string> PrepareTargets(const std::vector<std::string>& rows);

// `folder` followed by the separator, unless it ends with one already.
std::string FolderBase(std::string folder, const platform::CodePage& codePage);

// Walks the targets of a search, depth-first, and adds every file that the filter leaves in to
// the search's file table. A folder is walked once however it is reached, and in the content mode
// a file with several names is added once.
class TargetWalk {
  public:
    TargetWalk(SearchContext& search, const SearchFilter& filter)
        : m_search(search), m_filter(filter) {}

    // Walks the folder `target` with all its subfolders.
    void Walk(const std::string& target);

  private:
    // A folder that the walk is in.
    struct Level {
        platform::FolderListing Listing;
        std::size_t Next = 0;        // the entry to look at next
        std::size_t PathLength = 0;  // of the folder's path in m_path
        std::size_t BaseLength = 0;  // of the folder's path and a separator
        int FolderIndex = -1;        // kept in the file table with its first file
    };

    void CountTopLevel(const std::string& folder);
    // Lists the folder at m_path, the subfolder `name` of the current folder (none for a top
    // folder), and goes into it; false when it was walked already.
    bool EnterFolder(const std::string& name);
    void LeaveFolder();
    // What follows an entry of the current folder, at m_path, once it is done with; false when
    // the walk has to end.
    bool EntryDone();
    void AddEntry(Level& level, const platform::FolderEntry& file);

    SearchContext& m_search;
    const SearchFilter& m_filter;
    platform::TrashFolders m_trashFolders;
    platform::FolderTrail m_trail;
    // The folders from the top folder down to the current one, and the path of the current
    // entry: one path however deep the walk goes.
    std::vector<Level> m_levels;
    std::string m_path;
    // The folders walked so far, and in the content mode the files with several names found so
    // far: each is found once, whatever the number of its names.
    std::unordered_set<platform::FileIdentity, platform::FileIdentityHash> m_walkedFolders;
    std::unordered_set<platform::FileIdentity, platform::FileIdentityHash> m_linkedFiles;
};

}  // namespace search
