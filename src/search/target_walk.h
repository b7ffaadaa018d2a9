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
std::string FolderBase(const std::string& folder, const platform::CodePage& codePage);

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
    void CountTopLevel(const std::string& folder);
    void WalkFolder(const std::string& folder);
    void AddEntry(int folder, const platform::FolderEntry& file);

    SearchContext& m_search;
    const SearchFilter& m_filter;
    platform::TrashFolders m_trashFolders;
    std::int32_t m_depth = 0;
    // The folders walked so far, and in the content mode the files with several names found so
    // far: each is found once, whatever the number of its names.
    std::unordered_set<platform::FileIdentity, platform::FileIdentityHash> m_walkedFolders;
    std::unordered_set<platform::FileIdentity, platform::FileIdentityHash> m_linkedFiles;
};

}  // namespace search
