#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_identity.h"
#include "platform/file_time.h"

namespace platform {

// What the walk does with a folder entry.
enum class EntryKind {
    Dot,     // "." or "..": the listing's own entries.
    Folder,  // a real folder: walked.
    File,    // a regular file: added.
    Skipped  // symbolic links, FIFOs, sockets, devices, trash folders and entries that vanished.
};

struct FolderEntry {
    std::string Name;
    EntryKind Kind = EntryKind::Skipped;
    std::int64_t Size = 0;
    FileIdentity Identity;
    std::uint64_t Links = 1;  // the number of names of the file (hard links)
    FileTimes Times;          // of a File
    std::error_code Error;    // set when the entry is Skipped because it could not be looked at
};

struct FolderListing {
    std::vector<FolderEntry> Entries;  // in the order in which the file system lists them
    FileIdentity Identity;             // which folder was listed
    // Set when the folder could not be opened (no entries then) or its listing broke off part
    // way (the entries read until then).
    std::error_code Error;
};

// Lists one folder without following symbolic links, whatever the length of its path. The
// folder is closed again before this returns, so a deep walk holds no descriptors open.
FolderListing ListFolder(const std::string& folder);

// Number of names that one listing of the folder gives, "." and ".." included; -1
// when the folder cannot be opened.
int CountFolderEntries(const std::string& folder);

// The folders that a depth-first walk is in, from its top folder down. Each folder is opened from
// the one above it, so that reaching a folder costs one step at any depth, however long its path.
// At most a few of the folders are held open; one that was let go is found again from the folder
// below it when the walk comes back up.
//
// Legal order: Enter a top folder, then Enter and Leave in pairs; Leave the top folder last.
class FolderTrail {
  public:
    FolderTrail();
    ~FolderTrail();
    FolderTrail(const FolderTrail&) = delete;
    FolderTrail& operator=(const FolderTrail&) = delete;

    // Lists the folder at `path` and goes into it. `name` is its name in the folder that the
    // trail is in; a top folder has none, and is reached by its path, following a symbolic link.
    // A folder that cannot be listed is entered all the same.
    FolderListing Enter(const std::string& path, const std::string& name);
    // Goes back up to the folder above the one entered last.
    void Leave();

  private:
    struct Step {
        int Handle = -1;        // -1 when not held open
        FileIdentity Identity;  // to know the folder again when it is opened once more
    };
    std::vector<Step> m_steps;
    std::size_t m_maxOpen;        // folders held open at most
    std::size_t m_open = 0;       // folders held open now
    std::size_t m_firstOpen = 0;  // the steps above this one are not held open
    void Hold(Step& step, int handle);
};

}  // namespace platform
