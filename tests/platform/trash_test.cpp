/*
 * Checks moving files into a trash and restoring them, comparing the files/ and info/ entries byte
 * for byte against expected text. The TrashTest fixture points HOME and XDG_DATA_HOME into a fresh
 * temporary folder and sets the time zone to UTC for each test. Its contexts fix the clock, so
 * DeletionDate is known in advance. OtherFileSystemContext makes every file's device differ from
 * the home trash's device, which sends moves to a top-folder trash without a second mount. Restore
 * tests trash a file, then alter the trash entry or the returned stamp, and expect a refusal that
 * leaves every file where it was.
 */
#include "platform/trash.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/path.h"
#include "platform/posix/trash_info.h"
#include "platform/posix/trash_posix.h"
#include "support/platform_fixture.h"

namespace platform {
namespace {

using platform_testing::DeviceOf;
using platform_testing::Exists;
using platform_testing::ModeOf;
using platform_testing::NamesIn;
using platform_testing::ReadFile;
using platform_testing::ScopedEnv;
using platform_testing::TempFolder;
using platform_testing::WriteFile;

// The fixed clock value that Context returns. kDeletionDate is its rendering, which matches only
// because the fixture's m_zone sets the time zone to UTC.
constexpr std::time_t kDeletionTime = 1700000000;
constexpr const char* kDeletionDate = "2023-11-14T22:13:20";  // in UTC

// Builds the exact .trashinfo text expected for an already percent-encoded path. Tests compare it
// byte for byte, so any extra line, field or missing final newline fails them.
std::string InfoText(const std::string& encodedPath) {
    return std::string("[Trash Info]\nPath=") + encodedPath + "\nDeletionDate=" + kDeletionDate +
           "\n";
}

// Concatenates `count` copies of `text`; a count of zero or less gives an empty string. For
// example, three-byte text repeated 82 times gives 246 bytes.
std::string Repeat(const std::string& text, int count) {
    std::string repeated;
    for (int i = 0; i < count; ++i) {
        repeated += text;
    }
    return repeated;
}

// Every test gets its own XDG_DATA_HOME and HOME, so the user's real trash is never touched.
class TrashTest : public ::testing::Test {
  protected:
    // Lies under the folder that m_dataHome puts in XDG_DATA_HOME, so it is the home trash that
    // MoveToTrash uses in these tests.
    std::string HomeTrash() const { return m_temp.Path("data/Trash"); }
    std::string TrashedFile(const std::string& name) const {
        return HomeTrash() + "/files/" + name;
    }
    // The info name is the whole trashed name plus ".trashinfo", so the trashed name "a.2.txt" has
    // the info file "a.2.txt.trashinfo".
    std::string TrashInfo(const std::string& name) const {
        return HomeTrash() + "/info/" + name + ".trashinfo";
    }

    // The context of this process with a fixed clock.
    static TrashContext Context() {
        TrashContext context = TrashContextFromEnvironment();
        // Replacing the clock makes every DeletionDate equal kDeletionDate, whenever the test
        // runs.
        context.Now = [] { return kDeletionTime; };
        return context;
    }

    // A context in which every file looks as if it lay on another file system than the home
    // trash, with `topDir` as the top of that file system.
    TrashContext OtherFileSystemContext(const std::string& topDir) const {
        TrashContext context = Context();
        // One past the temporary root's device, so no file compares equal to the home trash's
        // device and each move takes the other-file-system path.
        context.HomeTrashDevice = DeviceOf(m_temp.Root()) + 1;
        // Ignores the folder and device it is given. An empty topDir stands for a file system
        // whose top is unknown.
        context.FindTopDir = [topDir](const std::string&, dev_t) { return topDir; };
        return context;
    }

    // Declared first so it is built before the ScopedEnv members that use its paths, and destroyed
    // after them, so the environment is restored before the folder goes.
    TempFolder m_temp;
    ScopedEnv m_dataHome{"XDG_DATA_HOME", m_temp.Path("data")};
    ScopedEnv m_home{"HOME", m_temp.Path("home")};
    platform_testing::ScopedTimeZone m_zone{"UTC"};
    // Used to build the ".Trash-uid" and ".Trash/uid" folder names that the top-folder trash cases
    // expect.
    const std::string m_uid = std::to_string(getuid());
};

TEST_F(TrashTest, MovesFileIntoPrivateHomeTrashWithExactInfo) {
    const std::string file = m_temp.Path("docs/report.txt");
    WriteFile(file, "contents");

    const TrashResult result = MoveToTrash(file, Context());

    ASSERT_FALSE(result.Error) << result.Error.message();
    EXPECT_FALSE(Exists(file));
    EXPECT_EQ(ReadFile(TrashedFile("report.txt")), "contents");
    EXPECT_EQ(ReadFile(TrashInfo("report.txt")), InfoText(file));
    EXPECT_EQ(result.Trashed.OriginalPath, file);
    EXPECT_EQ(result.Trashed.TrashedPath, TrashedFile("report.txt"));
    EXPECT_EQ(result.Trashed.InfoPath, TrashInfo("report.txt"));
    // Every folder that the move had to make, including the data folder itself, must end up with
    // mode 0700.
    for (const std::string& folder :
         {m_temp.Path("data"), HomeTrash(), HomeTrash() + "/files", HomeTrash() + "/info"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(ModeOf(folder), 0700U);
    }
}

// A bulk delete looks at the home trash's folders for its first file only: when the user takes the
// trash away meanwhile, the next move makes it again, and a trash that can no longer be used keeps
// the file where it was.
TEST_F(TrashTest, ATrashChangedBetweenTwoMovesIsLookedAtAgain) {
    namespace fs = std::filesystem;
    // `trashed` tells whether the second move must succeed after `change` has run.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool trashed;
    };
    const Case cases[] = {
        {"trash removed", [&] { fs::remove_all(HomeTrash()); }, true},
        {"info removed", [&] { fs::remove_all(HomeTrash() + "/info"); }, true},
        {"files removed", [&] { fs::remove_all(HomeTrash() + "/files"); }, true},
        {"files now a file",
         [&] {
             // A regular file where files/ belongs cannot be turned into a folder, so this is the
             // one case where the move must fail.
             fs::remove_all(HomeTrash() + "/files");
             WriteFile(HomeTrash() + "/files", "");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a trash, so the first move makes the trash afresh.
        fs::remove_all(HomeTrash());
        const std::string first = m_temp.Path("docs/first.txt");
        const std::string second = m_temp.Path("docs/second.txt");
        WriteFile(first, "one");
        WriteFile(second, "two");
        ASSERT_FALSE(MoveToTrash(first, Context()).Error);
        c.change();

        const TrashResult result = MoveToTrash(second, Context());

        // `!result.Error` is true on success, so it must equal c.trashed.
        EXPECT_EQ(!result.Error, c.trashed) << result.Error.message();
        if (c.trashed) {
            EXPECT_EQ(ReadFile(TrashedFile("second.txt")), "two");
            EXPECT_EQ(ReadFile(TrashInfo("second.txt")), InfoText(second));
            // A files/ folder made again between the two moves gets mode 0700 as well.
            EXPECT_EQ(ModeOf(HomeTrash() + "/files"), 0700U);
        } else {
            EXPECT_EQ(ReadFile(second), "two");
            // A failed move leaves no .trashinfo behind for the file it could not move.
            EXPECT_FALSE(Exists(TrashInfo("second.txt")));
        }
    }
}

TEST_F(TrashTest, AwkwardNamesKeepTheirBytesAndFullPath) {
    // A three-byte UTF-8 character, used to test cutting names of multi-byte characters.
    const std::string hiragana = "\xe3\x81\x82";
    struct Case {
        const char* what;
        std::string name;
        std::string encodedName;  // in Path=
        std::string trashedName;  // in files/
    };
    // Path= percent-encodes %, newline, blank, #, ? and bytes that are not valid UTF-8, while
    // files/ keeps the raw bytes. The 250-byte name is cut to 241 + 4 = 245 bytes, so its info
    // name, with 10 bytes of ".trashinfo", is 255. The 82-character name (250 bytes) is cut to 80
    // characters (244 bytes). Keeping 81 would give 247 bytes and an info name of 257, so the cut
    // falls between whole characters.
    const Case cases[] = {
        {"percent and newline", "100%\nsure.txt", "100%25%0Asure.txt", "100%\nsure.txt"},
        {"invalid UTF-8", "\xff\xfe.txt", "%FF%FE.txt", "\xff\xfe.txt"},
        {"blank and URL characters", "a b#?.txt", "a%20b%23%3F.txt", "a b#?.txt"},
        {"250 bytes", std::string(246, 'n') + ".txt", std::string(246, 'n') + ".txt",
         std::string(241, 'n') + ".txt"},
        {"250 bytes of three-byte characters", Repeat(hiragana, 82) + ".txt",
         Repeat("%E3%81%82", 82) + ".txt", Repeat(hiragana, 80) + ".txt"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case uses its own folder, and Path= must hold that folder along with the full,
        // uncut name.
        const std::string folder = m_temp.Path("case" + std::to_string(index++));
        const std::string file = folder + "/" + c.name;
        WriteFile(file, c.what);

        const TrashResult result = MoveToTrash(file, Context());

        ASSERT_FALSE(result.Error) << result.Error.message();
        EXPECT_FALSE(Exists(file));
        EXPECT_EQ(ReadFile(TrashedFile(c.trashedName)), c.what);
        EXPECT_EQ(ReadFile(TrashInfo(c.trashedName)), InfoText(folder + "/" + c.encodedName));
    }
}

TEST_F(TrashTest, SecondFileOfSameNameGetsAnotherName) {
    const std::string first = m_temp.Path("one/a.txt");
    const std::string second = m_temp.Path("two/a.txt");
    WriteFile(first, "first");
    WriteFile(second, "second");

    ASSERT_FALSE(MoveToTrash(first, Context()).Error);
    const TrashResult result = MoveToTrash(second, Context());

    ASSERT_FALSE(result.Error) << result.Error.message();
    EXPECT_EQ(ReadFile(TrashedFile("a.txt")), "first");
    EXPECT_EQ(ReadFile(TrashInfo("a.txt")), InfoText(first));
    // A name that is taken gets a number before its extension: "a.txt" becomes "a.2.txt".
    EXPECT_EQ(ReadFile(TrashedFile("a.2.txt")), "second");
    EXPECT_EQ(ReadFile(TrashInfo("a.2.txt")), InfoText(second));
}

TEST_F(TrashTest, NameTakenInFilesWithoutInfoIsPassedOverAndItsInfoRemoved) {
    // A file left in files/ with no matching info entry still blocks its name.
    WriteFile(TrashedFile("a.txt"), "left over");
    const std::string file = m_temp.Path("docs/a.txt");
    WriteFile(file, "new");

    const TrashResult result = MoveToTrash(file, Context());

    ASSERT_FALSE(result.Error) << result.Error.message();
    EXPECT_EQ(ReadFile(TrashedFile("a.txt")), "left over");
    EXPECT_EQ(ReadFile(TrashedFile("a.2.txt")), "new");
    // info/ ends up holding only the entry of the moved file, with none left for the name that was
    // passed over.
    EXPECT_EQ(NamesIn(HomeTrash() + "/info"), std::vector<std::string>{"a.2.txt.trashinfo"});
}

// A dedupe may trash thousands of files of one name (Thumbs.db, an empty __init__.py): every one
// of them finds a free name, one near the longest a file system takes included.
TEST_F(TrashTest, ThousandsOfFilesOfOneNameAllFindAFreeName) {
    // 1200 moves of a short name; 40 of a name close to the length limit, where each numbered name
    // must also be cut to fit.
    const struct {
        const char* what;
        std::string name;
        int files;
    } cases[] = {
        {"short name", "index.html", 1200},
        {"name of 250 bytes", std::string(245, 'n') + ".html", 40},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::set<std::string> trashedPaths;
        for (int i = 0; i < c.files; ++i) {
            // Unique per case and per file. It serves as the file's contents and, because it holds
            // a slash, as a two-level folder that keeps each original path distinct.
            const std::string contents = std::to_string(index) + "/" + std::to_string(i);
            const std::string file = m_temp.Path("case" + contents + "/" + c.name);
            WriteFile(file, contents);

            const TrashResult result = MoveToTrash(file, Context());

            ASSERT_FALSE(result.Error) << i << ": " << result.Error.message();
            EXPECT_EQ(ReadFile(result.Trashed.TrashedPath), contents);
            EXPECT_EQ(ReadFile(result.Trashed.InfoPath), InfoText(file));
            // Even for the 250-byte name, the info file's name stays within kMaxNameBytes.
            EXPECT_LE(SplitPath(result.Trashed.InfoPath).Name.size(), kMaxNameBytes);
            trashedPaths.insert(result.Trashed.TrashedPath);
        }
        // As many distinct trashed paths as moves, so no move reused or overwrote another's entry.
        EXPECT_EQ(trashedPaths.size(), static_cast<std::size_t>(c.files));
        ++index;
    }
}

TEST_F(TrashTest, GivesUpAfterBoundedNumberOfNamesAndKeepsFile) {
    // Every random number the same: the names past the numbered ones are all one name.
    int randomCalls = 0;
    TrashContext context = Context();
    // A constant value makes every random name the same, so once that name is taken, no random
    // attempt can succeed.
    context.Random = [&randomCalls] {
        ++randomCalls;
        return 0xc0ffeeU;
    };
    // Takes every numbered name, and the one random name, in info/.
    for (int attempt = 0; attempt <= kNumberedTrashNames; ++attempt) {
        WriteFile(TrashInfo(TrashedName("a.txt", TrashNameSuffix(attempt, context.Random))), "");
    }
    // The prefill above called Random itself, so the count starts again at zero.
    randomCalls = 0;
    const std::string file = m_temp.Path("docs/a.txt");
    WriteFile(file, "keep");

    const TrashResult result = MoveToTrash(file, context);

    EXPECT_EQ(result.Error, TrashErrc::NoFreeName);
    // Random is called once for each attempt past the numbered names, so this count shows that the
    // move stopped after exactly kMaxTrashNameAttempts names.
    EXPECT_EQ(randomCalls, kMaxTrashNameAttempts - kNumberedTrashNames);
    EXPECT_EQ(ReadFile(file), "keep");
    // The move failed before anything reached files/.
    EXPECT_TRUE(NamesIn(HomeTrash() + "/files").empty());
}

TEST_F(TrashTest, RestorePutsFileBackAndRemovesInfo) {
    const std::string file = m_temp.Path("docs/a.txt");
    WriteFile(file, "back");
    const TrashResult result = MoveToTrash(file, Context());
    ASSERT_FALSE(result.Error);

    // RestoreFromTrash returns an error code, and a false code means the restore succeeded.
    EXPECT_FALSE(RestoreFromTrash(result.Trashed));

    EXPECT_EQ(ReadFile(file), "back");
    EXPECT_TRUE(NamesIn(HomeTrash() + "/files").empty());
    EXPECT_TRUE(NamesIn(HomeTrash() + "/info").empty());
}

// A restore puts back only the file that the delete trashed, never over another file, and leaves
// the trash entry as it is when it cannot.
TEST_F(TrashTest, RestoreRefusesWhatIsNotTheTrashedFileOrWouldReplaceAFile) {
    enum class Change {
        NameTakenAgain,
        TrashEmptied,
        TrashNameReused,
        ChangedInTrash,
        InfoOfAnotherFile,
        InfoGone,
    };
    const struct {
        // NameTakenAgain must fail with file_exists. Every other change makes the entry look like
        // another file's and must fail with NotInTrash.
        Change change;
        std::error_code expected;
    } cases[] = {
        {Change::NameTakenAgain, std::make_error_code(std::errc::file_exists)},
        {Change::TrashEmptied, TrashErrc::NotInTrash},
        {Change::TrashNameReused, TrashErrc::NotInTrash},
        {Change::ChangedInTrash, TrashErrc::NotInTrash},
        {Change::InfoOfAnotherFile, TrashErrc::NotInTrash},
        {Change::InfoGone, TrashErrc::NotInTrash},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.change));
        const std::string file = m_temp.Path("docs/a.txt");
        WriteFile(file, "trashed");
        const TrashResult result = MoveToTrash(file, Context());
        ASSERT_FALSE(result.Error);
        // Copied so the path stays available after the case has altered the entry.
        const std::string trashed = result.Trashed.TrashedPath;
        switch (c.change) {
            case Change::NameTakenAgain:
                WriteFile(file, "new file");
                break;
            case Change::TrashEmptied:
                std::filesystem::remove(trashed);
                break;
            case Change::TrashNameReused:
                // Emptied, and another file trashed under the same name since.
                std::filesystem::remove(trashed);
                // Same name and same contents as the trashed file, but a new file, so the restore
                // must still refuse it.
                WriteFile(trashed, "trashed");
                break;
            case Change::ChangedInTrash:
                WriteFile(trashed, "trashed, then edited");
                break;
            case Change::InfoOfAnotherFile:
                // The trash name now belongs to a file that another program trashed from
                // elsewhere, whatever the file in files/ looks like.
                WriteFile(result.Trashed.InfoPath, InfoText(m_temp.Path("elsewhere/a.txt")));
                break;
            case Change::InfoGone:
                std::filesystem::remove(result.Trashed.InfoPath);
                break;
        }
        // The state before the restore, so the checks below can show that a refused restore
        // changed nothing in the trash.
        const bool trashHeldAFile = Exists(trashed);
        const std::optional<std::string> info = ReadFile(result.Trashed.InfoPath);

        EXPECT_EQ(RestoreFromTrash(result.Trashed), c.expected);

        EXPECT_EQ(Exists(trashed), trashHeldAFile);
        EXPECT_EQ(ReadFile(result.Trashed.InfoPath), info);
        if (c.change == Change::NameTakenAgain) {
            EXPECT_EQ(ReadFile(file), "new file");
            // The file that took the name is not replaced, and the trashed copy stays in files/.
            EXPECT_EQ(ReadFile(trashed), "trashed");
        } else {
            EXPECT_FALSE(Exists(file));
        }
        // Each case starts with a.txt free and no trash, so its move gets the plain name a.txt
        // again.
        std::filesystem::remove_all(m_temp.Path("docs"));
        std::filesystem::remove_all(HomeTrash());
    }
}

// The user empties the trash, and another program trashes a file of the same name, size and
// modification time from the same place, which takes over the freed inode: a restore must not
// take that file for the one that the delete trashed. Where the file system hands out the inode
// to another file, that is.
TEST_F(TrashTest, RestoreRefusesAnotherFileOnTheReusedInodeOfTheTrashedOne) {
    const std::string file = m_temp.Path("docs/a.txt");
    // Access and modification times of both files are set to the same value, so they match in size
    // and mtime as well as name.
    const struct timespec modified[2] = {{kDeletionTime, 0}, {kDeletionTime, 0}};
    WriteFile(file, "same size");
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), modified, 0), 0);
    const TrashResult result = MoveToTrash(file, Context());
    ASSERT_FALSE(result.Error);
    // Records the trashed file's inode and change time before it is removed.
    struct stat trashed {};
    ASSERT_EQ(lstat(result.Trashed.TrashedPath.c_str(), &trashed), 0);
    std::filesystem::remove(result.Trashed.TrashedPath);
    std::filesystem::remove(result.Trashed.InfoPath);
    // The other file is made after the clock has left the tick of the trashed file's last
    // change, so that the times that the file system gives it differ.
    for (;;) {
        struct timespec now {};
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > trashed.st_ctim.tv_sec ||
            (now.tv_sec == trashed.st_ctim.tv_sec && now.tv_nsec > trashed.st_ctim.tv_nsec)) {
            break;
        }
        // Sleeps one millisecond between looks at the clock.
        const struct timespec pause = {0, 1'000'000};
        nanosleep(&pause, nullptr);
    }
    WriteFile(file, "same size");
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), modified, 0), 0);
    struct stat other {};
    ASSERT_EQ(lstat(file.c_str(), &other), 0);
    // The test only means something when the other file lands on the same inode.
    if (other.st_ino != trashed.st_ino) {
        GTEST_SKIP() << "the file system gave the other file another inode";
    }
    ASSERT_FALSE(MoveToTrash(file, Context()).Error);
    // The name was free again, so the other file's entry lies at the very paths of the first one.
    ASSERT_EQ(ReadFile(result.Trashed.InfoPath), InfoText(file));

    // Inode, size, mtime and Path= all match, and only the change time differs, yet the restore is
    // refused.
    EXPECT_EQ(RestoreFromTrash(result.Trashed), TrashErrc::NotInTrash);

    EXPECT_FALSE(Exists(file));
    EXPECT_EQ(ReadFile(result.Trashed.TrashedPath), "same size");
    EXPECT_EQ(ReadFile(result.Trashed.InfoPath), InfoText(file));
}

// Whatever part of the entry differs from what the delete remembered, the restore takes it for
// another file's and leaves everything as it is.
TEST_F(TrashTest, RestoreRefusesAnEntryThatDiffersInAnyRememberedPart) {
    const struct {
        const char* what;
        // Each case alters one field of the stamp that the move returned, leaving the trash itself
        // as it was.
        void (*change)(TrashStamp& stamp);
    } cases[] = {
        {"inode", [](TrashStamp& stamp) { ++stamp.File.Identity.Inode; }},
        {"size", [](TrashStamp& stamp) { ++stamp.File.Size; }},
        {"modification time", [](TrashStamp& stamp) { ++stamp.File.Modified.Nanoseconds; }},
        {"change time", [](TrashStamp& stamp) { ++stamp.File.Changed.Nanoseconds; }},
        {"birth time",
         [](TrashStamp& stamp) {
             // When Born is empty, counting from zero seconds gives a value that is present, so it
             // differs from the recorded one whether or not one was recorded.
             stamp.Born = platform::FileTime{stamp.Born.value_or(platform::FileTime{}).Seconds + 1};
         }},
        {".trashinfo", [](TrashStamp& stamp) { stamp.InfoText += "\n"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = m_temp.Path("docs/a.txt");
        WriteFile(file, "trashed");
        TrashResult result = MoveToTrash(file, Context());
        ASSERT_FALSE(result.Error);
        // The move must return a stamp for the restore to compare against.
        ASSERT_TRUE(result.Trashed.Stamp);
        EXPECT_EQ(result.Trashed.Stamp->InfoText, InfoText(file));
        struct stat trashed {};
        ASSERT_EQ(lstat(result.Trashed.TrashedPath.c_str(), &trashed), 0);
        // The stamp's change time is that of the file as it lies in the trash.
        EXPECT_EQ(result.Trashed.Stamp->File.Changed,
                  (platform::FileTime{trashed.st_ctim.tv_sec,
                                      static_cast<std::int32_t>(trashed.st_ctim.tv_nsec)}));
        c.change(*result.Trashed.Stamp);

        EXPECT_EQ(RestoreFromTrash(result.Trashed), TrashErrc::NotInTrash);

        EXPECT_FALSE(Exists(file));
        EXPECT_EQ(ReadFile(result.Trashed.TrashedPath), "trashed");
        EXPECT_EQ(ReadFile(result.Trashed.InfoPath), InfoText(file));
        // A refused restore leaves the entry behind, so the next case would otherwise find a.txt
        // taken.
        std::filesystem::remove_all(HomeTrash());
    }
}

TEST_F(TrashTest, TrashesSymbolicLinkItselfNotItsTarget) {
    const std::string target = m_temp.Path("docs/target.txt");
    WriteFile(target, "target");
    const std::string link = m_temp.Path("docs/link.txt");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

    ASSERT_FALSE(MoveToTrash(link, Context()).Error);

    EXPECT_FALSE(Exists(link));
    EXPECT_EQ(ReadFile(target), "target");
    // is_symlink does not follow the link, so this shows that the link itself was moved.
    EXPECT_TRUE(std::filesystem::is_symlink(TrashedFile("link.txt")));
}

TEST_F(TrashTest, MissingOrRefusedPathsFailWithoutTouchingAnything) {
    WriteFile(m_temp.Path("docs/a.txt"), "a");
    for (const std::string& path : {m_temp.Path("docs/missing.txt"), m_temp.Path("gone/a.txt"),
                                    m_temp.Path("docs/.."), std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(MoveToTrash(path, Context()).Error);
    }
    EXPECT_EQ(ReadFile(m_temp.Path("docs/a.txt")), "a");
    // No failed move may leave an info entry behind.
    EXPECT_TRUE(NamesIn(HomeTrash() + "/info").empty());
}

// Without XDG_DATA_HOME (or with a relative one, which does not count) the trash is
// ~/.local/share/Trash, made with every missing folder on the way, and nothing lands in the
// current folder.
TEST_F(TrashTest, WithoutXdgDataHomeMakesTrashUnderHome) {
    // XDG_DATA_HOME unset, and then set to a relative path.
    for (const std::optional<std::string>& dataHome :
         {std::optional<std::string>(), std::optional<std::string>("relative/data")}) {
        SCOPED_TRACE(dataHome.value_or("unset"));
        // A fresh home and current folder for each pass, so the checks see only what that pass
        // made.
        TempFolder home;
        TempFolder current;
        ScopedEnv homeEnv("HOME", home.Root());
        ScopedEnv dataHomeEnv("XDG_DATA_HOME", dataHome);
        const std::string oldCurrent = std::filesystem::current_path().string();
        // Runs with an empty current folder, so anything a relative data folder made would show up
        // there.
        ASSERT_EQ(chdir(current.Root().c_str()), 0);
        const std::string file = m_temp.Path("docs/a.txt");
        WriteFile(file, "a");

        // Called without a context, so the trash location comes from the environment.
        const TrashResult result = MoveToTrash(file);

        // Goes back before any ASSERT can return, so a failure never leaves the process in a
        // folder about to be removed.
        ASSERT_EQ(chdir(oldCurrent.c_str()), 0);
        ASSERT_FALSE(result.Error) << result.Error.message();
        const std::string trash = home.Root() + "/.local/share/Trash";
        EXPECT_EQ(ReadFile(trash + "/files/a.txt"), "a");
        EXPECT_TRUE(Exists(trash + "/info/a.txt.trashinfo"));
        // Every folder made on the way, down from .local, gets mode 0700.
        for (const std::string& folder : {home.Root() + "/.local", home.Root() + "/.local/share",
                                          trash, trash + "/files", trash + "/info"}) {
            SCOPED_TRACE(folder);
            EXPECT_EQ(ModeOf(folder), 0700U);
        }
        EXPECT_TRUE(NamesIn(current.Root()).empty());
        EXPECT_FALSE(Exists(HomeTrash()));
    }
}

TEST_F(TrashTest, WithoutAnyHomeFailsAndKeepsFile) {
    // A nullopt value unsets the variable for the scope.
    ScopedEnv noHome("HOME", std::nullopt);
    ScopedEnv noDataHome("XDG_DATA_HOME", std::nullopt);
    const std::string file = m_temp.Path("docs/a.txt");
    WriteFile(file, "keep");

    EXPECT_EQ(MoveToTrash(file).Error, TrashErrc::NoHomeFolder);
    EXPECT_EQ(ReadFile(file), "keep");
}

TEST_F(TrashTest, HomeTrashThatCannotBeMadeFailsAndKeepsFile) {
    // A regular file at the data path keeps data/Trash from being made.
    WriteFile(m_temp.Path("data"), "a file where the data folder should be");
    const std::string file = m_temp.Path("docs/a.txt");
    WriteFile(file, "keep");

    EXPECT_TRUE(MoveToTrash(file, Context()).Error);
    EXPECT_EQ(ReadFile(file), "keep");
}

// A file on another file system than the home trash goes to the trash at that file system's top,
// with Path= relative to the top.
TEST_F(TrashTest, FileOnOtherFileSystemGoesToTopDirTrash) {
    enum class Shared { None, Sticky, SymlinkToSticky, NotSticky };
    struct Case {
        const char* what;
        Shared shared;
        std::string trash;  // relative to the top
    };
    // A real .Trash folder with the sticky bit gets a uid subfolder. A symbolic link or a .Trash
    // without the sticky bit is passed over in favour of .Trash-uid.
    const Case cases[] = {
        {"no .Trash", Shared::None, ".Trash-" + m_uid},
        {".Trash with sticky bit", Shared::Sticky, ".Trash/" + m_uid},
        {".Trash is a symbolic link", Shared::SymlinkToSticky, ".Trash-" + m_uid},
        {".Trash without sticky bit", Shared::NotSticky, ".Trash-" + m_uid},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string top = m_temp.Path("volume" + std::to_string(index++));
        // The blank in the name shows that Path= is percent-encoded as well as relative to the
        // top: "sub/f%201.txt".
        const std::string file = top + "/sub/f 1.txt";
        WriteFile(file, c.what);
        if (c.shared == Shared::Sticky || c.shared == Shared::NotSticky) {
            ASSERT_EQ(mkdir((top + "/.Trash").c_str(), 0777), 0);
            // mkdir's mode is cut down by the umask, so chmod sets the exact bits, sticky bit
            // included.
            ASSERT_EQ(chmod((top + "/.Trash").c_str(), c.shared == Shared::Sticky ? 01777 : 0777),
                      0);
        } else if (c.shared == Shared::SymlinkToSticky) {
            ASSERT_EQ(mkdir((top + "/elsewhere").c_str(), 0777), 0);
            ASSERT_EQ(chmod((top + "/elsewhere").c_str(), 01777), 0);
            // A relative link target, resolved against the top folder.
            ASSERT_EQ(symlink("elsewhere", (top + "/.Trash").c_str()), 0);
        }

        const TrashResult result = MoveToTrash(file, OtherFileSystemContext(top));

        ASSERT_FALSE(result.Error) << result.Error.message();
        const std::string trash = top + "/" + c.trash;
        EXPECT_FALSE(Exists(file));
        EXPECT_EQ(ReadFile(trash + "/files/f 1.txt"), c.what);
        EXPECT_EQ(ReadFile(trash + "/info/f 1.txt.trashinfo"), InfoText("sub/f%201.txt"));
        // For the sticky case this is the .Trash/uid subfolder, and it too gets mode 0700.
        EXPECT_EQ(ModeOf(trash), 0700U);
        EXPECT_FALSE(Exists(HomeTrash()));
        if (c.shared == Shared::SymlinkToSticky) {
            // Nothing was written through the link.
            EXPECT_TRUE(NamesIn(top + "/elsewhere").empty());
        }
    }
}

TEST_F(TrashTest, FileOnFileSystemWithoutUsableTrashStays) {
    enum class Setup { NoTopDir, OwnTrashIsFile, OwnTrashIsSymlink };
    struct Case {
        const char* what;
        Setup setup;
    };
    const Case cases[] = {
        {"top of the file system unknown", Setup::NoTopDir},
        {".Trash-uid is a file", Setup::OwnTrashIsFile},
        {".Trash-uid is a symbolic link", Setup::OwnTrashIsSymlink},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string top = m_temp.Path("volume" + std::to_string(index++));
        const std::string file = top + "/f.txt";
        WriteFile(file, "keep");
        const std::string own = top + "/.Trash-" + m_uid;
        if (c.setup == Setup::OwnTrashIsFile) {
            WriteFile(own, "");
        } else if (c.setup == Setup::OwnTrashIsSymlink) {
            ASSERT_EQ(mkdir((top + "/elsewhere").c_str(), 0700), 0);
            // The link points at a real folder, which must still be passed over.
            ASSERT_EQ(symlink("elsewhere", own.c_str()), 0);
        }

        const TrashResult result =
            MoveToTrash(file, OtherFileSystemContext(c.setup == Setup::NoTopDir ? "" : top));

        // No fallback to the home trash: the file stays where it was.
        EXPECT_EQ(result.Error, TrashErrc::NoUsableTrash);
        EXPECT_EQ(ReadFile(file), "keep");
        EXPECT_FALSE(Exists(HomeTrash()));
        if (c.setup == Setup::OwnTrashIsSymlink) {
            EXPECT_TRUE(NamesIn(top + "/elsewhere").empty());
        }
    }
}

TEST(ChooseTrashFolder, NeverChoosesTrashOnAnotherDevice) {
    TempFolder top;
    const dev_t realDevice = DeviceOf(top.Root());
    // The file claims a device that neither the home trash nor the top folder's trash lies on.
    const TrashFolderChoice choice =
        ChooseTrashFolder(realDevice + 1, realDevice, top.Path("Trash"), top.Root(), getuid());
    EXPECT_EQ(choice.Error, TrashErrc::NoUsableTrash);
}

TEST(FindTopDir, StopsAtLastFolderOnSameDevice) {
    TempFolder temp;
    const dev_t device = DeviceOf(temp.Root());
    // Starts from the temporary root on its own device.
    const std::string top = FindTopDir(temp.Root(), device);
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(DeviceOf(top), device);
    // The top is a leading part of the starting path.
    EXPECT_EQ(temp.Root().compare(0, top.size(), top), 0);
    // At "/" there is no parent left to check.
    if (top != "/") {
        EXPECT_NE(DeviceOf(std::filesystem::path(top).parent_path().string()), device);
    }
    // A device that the path does not lie on, or a relative path, gives an empty result.
    EXPECT_EQ(FindTopDir(temp.Root(), device + 1), "");
    EXPECT_EQ(FindTopDir("relative", device), "");
}

// Uses /dev/shm where it is a real second file system: the home trash lies in the temporary
// folder, the file on tmpfs. Only the top folder is moved from /dev/shm itself into the test's own
// folder there, so that the test does not leave a trash at the top of /dev/shm.
TEST_F(TrashTest, FileOnRealSecondFileSystemStaysOnIt) {
    const std::string base = platform_testing::OtherFileSystemBase();
    // OtherFileSystemBase gives an empty string when there is no second file system to write to.
    if (base.empty()) {
        GTEST_SKIP() << "no writable second file system";
    }
    TempFolder volume(base);
    const std::string file = volume.Path("f.txt");
    WriteFile(file, "on tmpfs");
    WriteFile(m_temp.Path("docs/home.txt"), "home");
    // Makes a home trash with one entry, so the end can show that the tmpfs move left it alone.
    ASSERT_FALSE(MoveToTrash(m_temp.Path("docs/home.txt"), Context()).Error);
    TrashContext context = Context();
    std::string realTop;
    // Records the real top that FindTopDir finds, but returns the test's own folder, so the trash
    // lands in a place the test removes.
    context.FindTopDir = [&](const std::string& folder, dev_t device) {
        realTop = FindTopDir(folder, device);
        return volume.Root();
    };

    const TrashResult result = MoveToTrash(file, context);

    ASSERT_FALSE(result.Error) << result.Error.message();
    // On the real device, the top that FindTopDir finds is the base of the second file system.
    EXPECT_EQ(realTop, base);
    const std::string trash = volume.Path(".Trash-" + m_uid);
    EXPECT_EQ(ReadFile(trash + "/files/f.txt"), "on tmpfs");
    // Path= is relative to the returned top, so it is just "f.txt".
    EXPECT_EQ(ReadFile(trash + "/info/f.txt.trashinfo"), InfoText("f.txt"));
    // The home trash still holds only the earlier entry.
    EXPECT_EQ(NamesIn(HomeTrash() + "/files"), std::vector<std::string>{"home.txt"});
}

}  // namespace
}  // namespace platform
