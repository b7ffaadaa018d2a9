// The digest cache between two searches: which files it lets the second search leave unread,
// which groups that search gives, and that faults of the database never cost a correct group.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

#include "cache/digest_cache.h"
#include "cache/digest_store.h"
#include "search/content_memory.h"
#include "search/search.h"
#include "support/recording_host.h"
#include "support/temp_tree.h"

namespace {

using testing_support::AsSets;
using testing_support::Contents;
using testing_support::RecordingHost;
using testing_support::RunSearch;
using testing_support::TempTree;
using Groups = std::set<std::set<std::string>>;

// A start a minute ahead: the files that a test has just written count as settled, so that the
// first search keeps their entries.
cache::DigestCache::Options Settled(int busyWaitMs = 3000) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return {.BusyWaitMs = busyWaitMs,
            .Started = {std::chrono::duration_cast<std::chrono::seconds>(now).count() + 60, 0}};
}

struct Outcome {
    Groups Found;
    std::set<std::set<std::string>> ByDigest;  // the groups confirmed by digest
    std::int64_t BytesRead = 0;
    cache::Problem Problem;
};

Outcome Search(const std::string& root, const std::string& database,
               const cache::DigestCache::Options& options = Settled()) {
    RecordingHost host({root});
    auto memory = std::make_shared<cache::DigestCache>(database, options);
    RunSearch(host, {.Memory = memory});
    Outcome outcome;
    outcome.Found = AsSets(host.Groups);
    for (int i = 0; i < host.Results.Capacity(); ++i) {
        const search::ResultGroup& group = host.Results.Group(i);
        if (group.Confirmed == search::Confirmation::Digest && group.MemberCount >= 2) {
            std::set<std::string> paths;
            for (const search::ResultMember& member : group.Members) {
                paths.insert(member.FullPath());
            }
            outcome.ByDigest.insert(paths);
        }
    }
    outcome.BytesRead = host.Progress.BytesCompared.load();
    outcome.Problem = memory->FirstProblem();
    return outcome;
}

void Sql(const std::string& database, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error != nullptr ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Changes every entry of the database as `change` says: what a file system would do to the files
// (give an inode to another file, mount with other device numbers) done to the entries instead.
void ChangeEntries(const std::string& database,
                   const std::function<void(cache::StoredEntry&)>& change) {
    std::vector<cache::StoredEntry> entries;
    {
        cache::DigestStore store(database, 1000);
        store.ReadAll([&](const cache::StoredEntry& entry) {
            entries.push_back(entry);
            return true;
        });
        ASSERT_FALSE(store.LastProblem()) << store.LastProblem().Detail;
    }
    ASSERT_FALSE(entries.empty());
    Sql(database, "DELETE FROM files");
    for (cache::StoredEntry& entry : entries) {
        change(entry);
    }
    cache::DigestStore store(database, 1000);
    store.Write(entries);
    ASSERT_FALSE(store.LastProblem()) << store.LastProblem().Detail;
}

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0);
    return st.st_ino;
}

// Writes `contents` over the file and puts its old modification time back (the change time moves
// on: nobody can set it).
void RewriteKeepingTimes(const std::string& path, const std::string& contents) {
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out) << contents;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(DigestCache, SecondSearchGroupsUnchangedFilesWithoutReadingThem) {
    TempTree tree;
    const std::string big = Contents(300000, 1);
    tree.File("a/one", big);
    tree.File("b/two", big);
    tree.File("a/small1", "tiny");
    tree.File("b/small2", "tiny");
    tree.File("a/other", Contents(300000, 2));
    const std::string database = tree.Path("cache/digests.sqlite");
    const Outcome first = Search(tree.Root() + "/a", database);
    const Groups none;
    EXPECT_EQ(first.Found, none);  // only one folder: nothing to match yet

    const Outcome whole = Search(tree.Root(), database);
    const Groups expected = {{tree.Path("a/one"), tree.Path("b/two")},
                             {tree.Path("a/small1"), tree.Path("b/small2")}};
    EXPECT_EQ(whole.Found, expected);
    // b's files were new and read; "one" had an entry without a digest (it differed from "other"
    // early) and was read to its end beside "two": their digests, not their bytes, were compared.
    // The small files were both new: compared by their bytes.
    EXPECT_EQ(whole.ByDigest, Groups({{tree.Path("a/one"), tree.Path("b/two")}}));

    const Outcome again = Search(tree.Root(), database);
    EXPECT_EQ(again.Found, expected);
    EXPECT_EQ(again.ByDigest, expected);
    EXPECT_EQ(again.BytesRead, 0);
    EXPECT_FALSE(again.Problem);
}

// What changes between two searches, and the groups the second one must give.
TEST(DigestCache, TableOfChangesBetweenTwoSearches) {
    const std::string same = Contents(100000, 3);
    const std::string other = Contents(100000, 4);  // of the same size
    struct Case {
        const char* what;
        // Changes the tree (and the database, where the system cannot be made to do it).
        std::function<void(TempTree&, const std::string& database)> change;
        std::vector<std::set<std::string>> expected;  // relative paths
        bool unread;  // whether the second search reads no byte at all
        // A second name of "b": the walk meets either name first, and the group shows that one.
        const char* alias = nullptr;
    } cases[] = {
        {"nothing", [](TempTree&, const std::string&) {}, {{"a", "b"}}, true},
        {"contents changed, the old times put back",
         [&](TempTree& tree, const std::string&) { RewriteKeepingTimes(tree.Path("b"), other); },
         {},
         false},
        {"size changed (no file has the size of either any more: nothing to read)",
         [&](TempTree& tree, const std::string&) { tree.File("b", same + "x"); },
         {},
         true},
        {"a new file on the inode of an old one",
         [&](TempTree& tree, const std::string& database) {
             const ino_t old = InodeOf(tree.Path("b"));
             std::filesystem::remove(tree.Path("b"));
             tree.File("c", other);
             // Whether the system hands out the same inode again is its choice: the entry of the
             // old file is made to carry the new one's.
             const ino_t reused = InodeOf(tree.Path("c"));
             ChangeEntries(database, [&](cache::StoredEntry& entry) {
                 if (entry.Identity.Inode == old) {
                     entry.Identity.Inode = reused;
                 }
             });
         },
         {},
         false},
        {"renamed",
         [](TempTree& tree, const std::string&) {
             std::filesystem::rename(tree.Path("b"), tree.Path("renamed"));
         },
         {{"a", "renamed"}},
         false},
        {"moved to another folder",
         [](TempTree& tree, const std::string&) {
             tree.Folder("sub");
             std::filesystem::rename(tree.Path("b"), tree.Path("sub/b"));
         },
         {{"a", "sub/b"}},
         false},
        {"a hard link added",
         [](TempTree& tree, const std::string&) { tree.HardLink("b", "link"); },
         {{"a", "b"}},
         false,
         "link"},
        {"remounted with other device numbers",
         [](TempTree&, const std::string& database) {
             ChangeEntries(database, [](cache::StoredEntry& entry) { ++entry.Identity.Device; });
         },
         {{"a", "b"}},
         false},
        {"a new copy",
         [&](TempTree& tree, const std::string&) { tree.File("new", same); },
         {{"a", "b", "new"}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        TempTree cacheFolder;
        const std::string database = cacheFolder.Path("digests.sqlite");
        tree.File("a", same);
        tree.File("b", same);
        tree.File("unique", "no other file has this size");
        ASSERT_EQ(Search(tree.Root(), database).Found, Groups({{tree.Path("a"), tree.Path("b")}}));
        c.change(tree, database);
        Groups expected;
        for (const auto& group : c.expected) {
            std::set<std::string> paths;
            for (const std::string& name : group) {
                paths.insert(tree.Path(name));
            }
            expected.insert(paths);
        }
        const auto found = [&](const Outcome& outcome) {
            Groups groups;
            for (std::set<std::string> group : outcome.Found) {
                if (c.alias != nullptr && group.erase(tree.Path(c.alias)) == 1) {
                    group.insert(tree.Path("b"));
                }
                groups.insert(group);
            }
            return groups;
        };
        const Outcome second = Search(tree.Root(), database);
        EXPECT_EQ(found(second), expected);
        EXPECT_EQ(second.BytesRead == 0, c.unread) << second.BytesRead;
        EXPECT_FALSE(second.Problem) << second.Problem.Detail;
        // A third search finds the same: what the second learned replaced the old entries.
        EXPECT_EQ(found(Search(tree.Root(), database)), expected);
    }
}

TEST(DigestCache, NewFilesAreReadAloneAndJoinTheGroupsOfKnownOnes) {
    TempTree tree;
    TempTree cacheFolder;
    const std::string database = cacheFolder.Path("digests.sqlite");
    const std::string photo = Contents(500000, 5);
    tree.File("old/1", photo);
    tree.File("old/2", photo);
    for (int i = 0; i < 20; ++i) {
        // Files of one size that differ only at their end.
        tree.File("old/twin" + std::to_string(i), Contents(200000, 6) + std::to_string(i % 10));
    }
    Search(tree.Root(), database);
    tree.File("new/copy", photo);
    tree.File("new/twin", Contents(200000, 6) + "3");
    tree.File("new/lone", Contents(200001, 7));  // the twins' size, other bytes
    const Outcome second = Search(tree.Root(), database);
    Groups expected = {{tree.Path("old/1"), tree.Path("old/2"), tree.Path("new/copy")},
                       {tree.Path("old/twin3"), tree.Path("old/twin13"), tree.Path("new/twin")}};
    for (int i = 0; i < 10; ++i) {
        if (i != 3) {
            expected.insert({tree.Path("old/twin" + std::to_string(i)),
                             tree.Path("old/twin" + std::to_string(i + 10))});
        }
    }
    EXPECT_EQ(second.Found, expected);
    // Only the new files are read: the copies to their end (their first range twice), the other
    // one as far as its first range.
    EXPECT_LE(second.BytesRead, 500000 + 200001 + 3 * 4096);
    EXPECT_GE(second.BytesRead, 500000 + 200001);
}

// The digest cache, with one file rewritten right before it completes the first run: a known file
// that it must read again is then no longer as the walk found it.
class RewritingBeforeComplete : public search::ContentMemory {
  public:
    RewritingBeforeComplete(std::shared_ptr<search::ContentMemory> cache, std::string path)
        : m_cache(std::move(cache)), m_path(std::move(path)) {}

    void Prepare(const search::FileTable& table,
                 const std::vector<search::SizeRun>& runs) override {
        m_cache->Prepare(table, runs);
    }
    bool MustRead(int slot) const override { return m_cache->MustRead(slot); }
    void Observe(int slot, std::int64_t offset, const unsigned char* bytes, std::size_t length,
                 const platform::FileStamp& version) override {
        m_cache->Observe(slot, offset, bytes, length, version);
    }
    search::RunGroups Complete(std::size_t index, search::RunGroups read,
                               std::vector<bool>& byDigest, std::atomic<std::int64_t>& bytesRead,
                               std::vector<search::SkippedPath>& skipped) override {
        if (!std::exchange(m_rewritten, true)) {
            RewriteKeepingTimes(m_path, Contents(100000, 3));
        }
        return m_cache->Complete(index, std::move(read), byDigest, bytesRead, skipped);
    }
    void Finish() override { m_cache->Finish(); }

  private:
    std::shared_ptr<search::ContentMemory> m_cache;
    std::string m_path;
    bool m_rewritten = false;
};

TEST(DigestCache, AKnownFileThatChangedBeforeItIsReadAgainIsNamedAsSkipped) {
    TempTree tree;
    TempTree cacheFolder;
    const std::string database = cacheFolder.Path("digests.sqlite");
    // Two files of one size that differ in their first range: the first search reads no further.
    tree.File("a", Contents(100000, 1));
    tree.File("b", Contents(100000, 2));
    Search(tree.Root(), database);
    // A copy of "a" makes the cache read "a" to its end, which has changed by then.
    tree.File("c", Contents(100000, 1));
    RecordingHost host({tree.Root()});
    RunSearch(host,
              {.Memory = std::make_shared<RewritingBeforeComplete>(
                   std::make_shared<cache::DigestCache>(database, Settled()), tree.Path("a"))});
    EXPECT_TRUE(host.Groups.empty());
    ASSERT_EQ(host.Skipped.size(), 1U);
    EXPECT_EQ(host.Skipped[0].Path, tree.Path("a"));
    EXPECT_EQ(host.Skipped[0].Reason, search::SkipReason::FileChanged);
}

TEST(DigestCache, FaultsOfTheDatabaseLeaveTheSearchCorrect) {
    TempTree tree;
    const std::string same = Contents(50000, 8);
    tree.File("t/a", same);
    tree.File("t/b", same);
    const Groups expected = {{tree.Path("t/a"), tree.Path("t/b")}};

    SCOPED_TRACE("damaged");
    const std::string damaged = tree.File("damaged.sqlite", std::string(8192, 'x'));
    Outcome outcome = Search(tree.Path("t"), damaged);
    EXPECT_EQ(outcome.Found, expected);
    EXPECT_EQ(outcome.Problem.Kind, cache::Fault::Damaged);
    std::ifstream stillThere(damaged, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stillThere), {}), std::string(8192, 'x'));

    SCOPED_TRACE("another program's database");
    const std::string foreign = tree.Path("foreign.sqlite");
    Sql(foreign, "CREATE TABLE notes(text)");
    outcome = Search(tree.Path("t"), foreign);
    EXPECT_EQ(outcome.Found, expected);
    EXPECT_EQ(outcome.Problem.Kind, cache::Fault::NotACache);

    SCOPED_TRACE("locked by another program for longer than the wait");
    const std::string locked = tree.Path("locked.sqlite");
    Search(tree.Path("t"), locked);  // made, and in WAL mode
    tree.File("t/c", same);          // a new file, whose entry must be written
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(locked.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    RecordingHost host({tree.Path("t")});
    auto memory = std::make_shared<cache::DigestCache>(locked, Settled(50));
    RunSearch(host, {.Memory = memory});
    EXPECT_EQ(AsSets(host.Groups),
              Groups({{tree.Path("t/a"), tree.Path("t/b"), tree.Path("t/c")}}));
    EXPECT_EQ(memory->FirstProblem().Kind, cache::Fault::Locked);
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);

    SCOPED_TRACE("cannot be created");
    outcome = Search(tree.Path("t"), "/proc/self/no-such-folder/digests.sqlite");
    EXPECT_EQ(outcome.Found, Groups({{tree.Path("t/a"), tree.Path("t/b"), tree.Path("t/c")}}));
    EXPECT_TRUE(outcome.Problem);

    if (geteuid() != 0) {  // the superuser writes any file
        SCOPED_TRACE("read-only");
        const std::string readOnly = tree.Path("read-only.sqlite");
        Search(tree.Path("t"), readOnly);
        tree.File("t/d", same);
        chmod(readOnly.c_str(), 0444);
        outcome = Search(tree.Path("t"), readOnly);
        EXPECT_EQ(outcome.Found.begin()->size(), 4u);
        EXPECT_EQ(outcome.Problem.Kind, cache::Fault::ReadOnly);
    }
}

// A cache written by an earlier version of the program, whose rows are laid out otherwise, is made
// afresh by the next search and used by the one after it.
TEST(DigestCache, ACacheOfAnOlderLayoutIsMadeAfresh) {
    TempTree tree;
    TempTree cacheFolder;
    const std::string database = cacheFolder.Path("digests.sqlite");
    const std::string same = Contents(30000, 10);
    tree.File("a", same);
    tree.File("b", same);
    Sql(database,
        "PRAGMA application_id = 1148218484; PRAGMA user_version = 1;"
        "CREATE TABLE files(dev INTEGER NOT NULL, ino INTEGER NOT NULL, ino_high INTEGER NOT NULL,"
        " stamp BLOB NOT NULL, head INTEGER NOT NULL, tail INTEGER, digest BLOB,"
        " seen INTEGER NOT NULL, PRIMARY KEY(dev, ino, ino_high)) WITHOUT ROWID;"
        "CREATE TABLE meta(key TEXT PRIMARY KEY, value INTEGER) WITHOUT ROWID;"
        "INSERT INTO files VALUES(1, 2, 0, x'00', 3, NULL, NULL, 20000);");
    const Groups expected = {{tree.Path("a"), tree.Path("b")}};
    const Outcome first = Search(tree.Root(), database);
    EXPECT_EQ(first.Found, expected);
    EXPECT_FALSE(first.Problem) << first.Problem.Detail;
    EXPECT_GT(first.BytesRead, 0);
    const Outcome second = Search(tree.Root(), database);
    EXPECT_EQ(second.Found, expected);
    EXPECT_EQ(second.ByDigest, expected);
    EXPECT_EQ(second.BytesRead, 0);
    EXPECT_FALSE(second.Problem) << second.Problem.Detail;
}

TEST(DigestCache, TwoSearchesAtOnceBothFindTheirGroups) {
    TempTree tree;
    TempTree cacheFolder;
    const std::string database = cacheFolder.Path("digests.sqlite");
    for (int i = 0; i < 200; ++i) {
        tree.File("x/" + std::to_string(i) + "a", Contents(5000 + i, i));
        tree.File("x/" + std::to_string(i) + "b", Contents(5000 + i, i));
        tree.File("y/" + std::to_string(i) + "a", Contents(9000 + i, i));
        tree.File("y/" + std::to_string(i) + "b", Contents(9000 + i, i));
    }
    for (int round = 0; round < 2; ++round) {
        Outcome x;
        Outcome y;
        std::thread other([&] { y = Search(tree.Path("y"), database); });
        x = Search(tree.Path("x"), database);
        other.join();
        EXPECT_EQ(x.Found.size(), 200u);
        EXPECT_EQ(y.Found.size(), 200u);
        EXPECT_FALSE(x.Problem) << x.Problem.Detail;
        EXPECT_FALSE(y.Problem) << y.Problem.Detail;
        if (round == 1) {
            EXPECT_EQ(x.BytesRead + y.BytesRead, 0);
        }
    }
}

TEST(DigestCache, AKillDuringAWriteLeavesAUsableDatabase) {
    TempTree tree;
    const std::string database = tree.Path("digests.sqlite");
    const std::string same = Contents(20000, 9);
    tree.File("t/a", same);
    tree.File("t/b", same);
    Search(tree.Path("t"), database);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A writer that is killed in the middle of its transaction.
        cache::DigestStore store(database, 1000);
        std::vector<cache::StoredEntry> entries(2000000);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            entries[i].Identity = {1, i, 0};
            entries[i].Stamp.fill('s');
        }
        store.Write(entries);
        _exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));  // killed before it was done
    const Outcome after = Search(tree.Path("t"), database);
    EXPECT_EQ(after.Found, Groups({{tree.Path("t/a"), tree.Path("t/b")}}));
    EXPECT_EQ(after.BytesRead, 0);  // the entries written before are still there
    EXPECT_FALSE(after.Problem) << after.Problem.Detail;
}

TEST(DigestCache, FilesChangedWithinTheClockStepOfTheSearchAreNotKept) {
    TempTree tree;
    TempTree cacheFolder;
    const std::string database = cacheFolder.Path("digests.sqlite");
    tree.File("a", "same");
    tree.File("b", "same");
    Search(tree.Root(), database, {});  // the files were written just now
    EXPECT_GT(Search(tree.Root(), database).BytesRead, 0);
}

}  // namespace
