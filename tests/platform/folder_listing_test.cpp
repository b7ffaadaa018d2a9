// Folder listings: what they report of the folder and of entries that could not be looked at.

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "common/test_files.h"
#include "platform/posix/folder_listing_posix.h"

namespace {

using testing_support::TempFolder;
using testing_support::WriteFile;

TEST(FolderListing, SaysWhenTheListingBreaksOffPartWay) {
    TempFolder folder;
    for (const char* name : {"a", "b", "c", "d"}) {
        WriteFile(folder / name, "x");
    }
    int reads = 0;
    const platform::FolderListing listing =
        platform::ListFolderWith(folder.Root(), [&reads](DIR* dir) -> dirent* {
            if (++reads > 3) {
                errno = EIO;
                return nullptr;
            }
            return readdir(dir);
        });
    EXPECT_EQ(listing.Error, std::errc::io_error);
    EXPECT_EQ(listing.Entries.size(), 3u);  // what was read until then is kept
}

TEST(FolderListing, EndsWithoutAnErrorAtTheEndOfTheFolder) {
    TempFolder folder;
    WriteFile(folder / "a", "x");
    const platform::FolderListing listing = platform::ListFolder(folder.Root());
    EXPECT_FALSE(listing.Error);
    EXPECT_EQ(listing.Entries.size(), 3u);  // ".", ".." and "a"
    EXPECT_NE(listing.Identity, platform::FileIdentity{});
}

TEST(FolderListing, SaysWhyAFolderCannotBeOpened) {
    TempFolder folder;
    const platform::FolderListing listing = platform::ListFolder(folder / "missing");
    EXPECT_EQ(listing.Error, std::errc::no_such_file_or_directory);
    EXPECT_TRUE(listing.Entries.empty());
}

// The names that a listing holds, "." and ".." left out.
std::vector<std::string> Names(const platform::FolderListing& listing) {
    std::vector<std::string> names;
    for (const platform::FolderEntry& entry : listing.Entries) {
        if (entry.Kind != platform::EntryKind::Dot) {
            names.push_back(entry.Name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

int OpenHandles() {
    int count = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (readdir(folder) != nullptr) {
            ++count;
        }
        closedir(folder);
    }
    return count;
}

// A path that leads nowhere: a folder entered with it is reached from the folder above it, or not
// at all.
const std::string kNowhere = "/nonexistent/folder";

constexpr int kChainLevels = 150;  // more than the trail ever holds open

TEST(FolderTrail, GoesDownAndBackUpAChainHoldingFewFoldersOpen) {
    TempFolder folder;
    std::string relative = "top";
    for (int level = 0; level < kChainLevels; ++level) {
        relative += "/d";
        WriteFile(folder / (relative + "/side/" + std::to_string(level)), "x");
    }
    const int before = OpenHandles();
    platform::FolderTrail trail;
    EXPECT_EQ(Names(trail.Enter(folder / "top", {})), std::vector<std::string>{"d"});
    int most = 0;
    for (int level = 0; level < kChainLevels; ++level) {
        const platform::FolderListing listing = trail.Enter(kNowhere, "d");
        EXPECT_FALSE(listing.Error) << "level " << level;
        most = std::max(most, OpenHandles() - before);
    }
    EXPECT_LE(most, 64 + 1);
    // On the way back up every folder is reached again from the one below it.
    for (int level = kChainLevels - 1; level >= 0; --level) {
        EXPECT_EQ(Names(trail.Enter(kNowhere, "side")),
                  std::vector<std::string>{std::to_string(level)});
        trail.Leave();
        trail.Leave();
    }
    trail.Leave();
    EXPECT_EQ(OpenHandles(), before);
}

TEST(FolderTrail, ReachesAFolderByItsPathWhenTheChainBelowItMovedAway) {
    TempFolder folder;
    std::string relative = "top";
    for (int level = 0; level < kChainLevels; ++level) {
        relative += "/d";
    }
    WriteFile(folder / (relative + "/file"), "x");
    WriteFile(folder / "top/side/right", "x");
    WriteFile(folder / "other/side/wrong", "x");
    platform::FolderTrail trail;
    trail.Enter(folder / "top", {});
    for (int level = 0; level < kChainLevels; ++level) {
        trail.Enter(kNowhere, "d");
    }
    // The chain now hangs below another folder: going up it leads there, not to the top folder.
    ASSERT_EQ(std::rename((folder / "top/d").c_str(), (folder / "other/d").c_str()), 0);
    for (int level = 0; level < kChainLevels; ++level) {
        trail.Leave();
    }
    EXPECT_EQ(Names(trail.Enter(folder / "top/side", "side")), std::vector<std::string>{"right"});
    trail.Leave();
    trail.Leave();
}

}  // namespace
