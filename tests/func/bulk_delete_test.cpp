/*
 * Tests the bulk delete, which walks result groups, keeps the protected members of each (or else
 * one chosen by a keep rule) and deletes the other members whose bytes still equal a kept file.
 * The fixture builds groups from real files in a temporary folder. It swaps in report, delete and
 * walk callbacks that record every row and every delete attempt, and a path placed in m_locked
 * makes its delete fail. WalkGroup is tested alone for the keep and verify rules. RunBulkDelete is
 * tested for row order, re-walks and stopping, and PreviewBulkDelete for a plan that the later run
 * must follow.
 */
#include "func/bulk_delete.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "support/disturb.h"
#include "support/temp_folder.h"

namespace {

using functest::Disturb;
using functest::Disturbance;

using func::ReportRow;
using func::ReportStatus;
using Rows = std::vector<ReportRow>;

// Each test gets a fresh temporary folder. m_report and m_deleteAttempts are filled only by the
// callbacks from Calls(), and tests fill m_locked directly.
class BulkDelete : public ::testing::Test {
  protected:
    // A member for a new file at `relative` inside the test's folder, stamped as the search does.
    search::ResultMember MakeMember(const std::string& relative,
                                    const std::string& contents = "the same contents") {
        // Splitting at the last slash leaves the slash on Folder: "<root>/a/x" gives Folder
        // "<root>/a/" and Name "x".
        const std::string path = m_folder / relative;
        functest::WriteFile(path, contents);
        search::ResultMember member;
        const std::size_t slash = path.rfind('/');
        member.Folder = path.substr(0, slash + 1);
        member.Name = path.substr(slash + 1);
        // The stamp is read after the write, so a fresh member matches its file until a test
        // disturbs it. The dereference assumes the read succeeds.
        member.Stamp = *platform::ReadFileStamp(path);
        return member;
    }

    search::ResultGroup MakeGroup(const std::vector<std::string>& relatives,
                                  const std::vector<std::string>& contents = {}) {
        search::ResultGroup group;
        for (std::size_t i = 0; i < relatives.size(); ++i) {
            // Members past the end of `contents` get the default contents, so groups built without
            // contents hold equal bytes.
            group.Members.push_back(i < contents.size() ? MakeMember(relatives[i], contents[i])
                                                        : MakeMember(relatives[i]));
        }
        // MemberCount starts as the number of slots, since every slot built here is filled.
        group.MemberCount = static_cast<std::int32_t>(group.Members.size());
        return group;
    }

    func::BulkDeleteCalls Calls() {
        func::BulkDeleteCalls calls;
        // Records each report row in call order. The trashed-file detail is ignored.
        calls.AddReportRow = [this](const std::string& path, ReportStatus status,
                                    const platform::TrashedFile&) {
            m_report.push_back({path, status});
        };
        // The attempt is recorded before it can fail, so locked files also appear in
        // m_deleteAttempts.
        calls.DeletePath = [this](const std::string& path) -> platform::TrashResult {
            m_deleteAttempts.push_back(path);
            // A locked path fails without being unlinked and stays on disk. Any other path is
            // really removed, and an unlink error is reported the same way.
            if (m_locked.count(path) != 0 || unlink(path.c_str()) != 0) {
                return {std::make_error_code(std::errc::permission_denied), {}};
            }
            // An empty result is read as success.
            return {};
        };
        return calls;
    }

    // The bulk delete over the groups `rows`; returns what it said of each group.
    std::vector<func::WalkedGroup> Run(const std::vector<int>& rows,
                                       const search::ResultTable& table,
                                       func::KeepRule rule = func::KeepRule::FirstFound) {
        std::vector<func::WalkedGroup> walked;
        func::BulkDeleteCalls calls = Calls();
        // Each walked group is copied out so that tests can inspect it after the run.
        calls.GroupWalked = [&walked](func::WalkedGroup&& group) { walked.push_back(group); };
        func::BulkProgress progress;
        // With a stop flag that is never set, the run must return true. A stopped run returns
        // false, as AStopEndsTheWalkAfterTheFileInHand shows.
        EXPECT_TRUE(func::RunBulkDelete(rows, table, m_noDelList, platform::SystemCodePage(), calls,
                                        progress, std::atomic<bool>{false}, rule));
        return walked;
    }

    std::int32_t Walk(search::ResultGroup& group) {
        // Walks one group directly, changing it in place, and returns its member count afterwards.
        return func::WalkGroup(group, m_noDelList, platform::SystemCodePage(), Calls());
    }

    static std::string Upper(const std::string& path) {
        // NotDeleted rows carry the upper-cased path, so expectations for them go through this.
        return platform::SystemCodePage().UpperAscii(path);
    }

    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

    functest::TempFolder m_folder;
    // Matched against upper-cased paths, so folders named "keep" and "Keep" are both protected.
    std::vector<std::string> m_noDelList{"/KEEP/"};
    Rows m_report;
    std::vector<std::string> m_deleteAttempts;
    // Paths whose delete is made to fail.
    std::set<std::string> m_locked;
};

TEST_F(BulkDelete, KeepsTheProtectedFilesOrElseTheFirstOne) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::vector<int> expectedMarks;
        std::int32_t expectedCount;
    };
    // Case 1 keeps slot 0, deletes the other two and leaves 1 member. Case 2 keeps both protected
    // files, deletes the unprotected slot 0 and leaves 2. With all protected nothing goes and the
    // count stays 3.
    const Case cases[] = {
        {"three copies, none protected",
         {"Copies/a.txt", "Copies/B.txt", "other/c.TXT"},
         {0, 1, 1},
         1},
        {"two of three protected", {"Copies/a.txt", "keep/B.txt", "Keep/c.txt"}, {1, 0, 0}, 2},
        {"all protected", {"keep/a.txt", "keep/b.txt", "keep/c.txt"}, {0, 0, 0}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_report.clear();
        search::ResultGroup group = MakeGroup(c.files);
        // Copied before the walk, because the walk frees the slots it deletes.
        const std::vector<search::ResultMember> before = group.Members;

        EXPECT_EQ(Walk(group), c.expectedCount);

        // The walk first lists every member as NotDeleted under its upper-cased path. It then adds
        // a Deleted row in the original case for each file removed, in slot order.
        Rows expected;
        for (const search::ResultMember& member : before) {
            expected.push_back({Upper(member.FullPath()), ReportStatus::NotDeleted});
        }
        for (std::size_t slot = 0; slot < before.size(); ++slot) {
            EXPECT_EQ(group.Members[slot].DeleteMark, c.expectedMarks[slot]) << "slot " << slot;
            const std::string path = before[slot].FullPath();
            if (c.expectedMarks[slot] != 0) {
                expected.push_back({path, ReportStatus::Deleted});
                EXPECT_FALSE(Exists(path));
                EXPECT_TRUE(group.Members[slot].IsFree());
            } else {
                EXPECT_TRUE(Exists(path));
                EXPECT_EQ(group.Members[slot].Name, before[slot].Name);
            }
        }
        EXPECT_EQ(m_report, expected);
    }
}

TEST_F(BulkDelete, KeepsTheFirstPresentMemberWhenEarlierSlotsAreFree) {
    search::ResultGroup group = MakeGroup({"a/x", "b/x", "c/x"});
    // Clearing the name frees slot 0, and MemberCount drops to the two present members.
    group.Members[0].Name.clear();
    group.MemberCount = 2;
    // b/x is the first present member and is kept, so only c/x is tried and the count falls from 2
    // to 1.
    EXPECT_EQ(Walk(group), 1);
    ASSERT_EQ(m_deleteAttempts.size(), 1u);
    EXPECT_EQ(m_deleteAttempts[0], m_folder / "c/x");
    EXPECT_TRUE(Exists(m_folder / "b/x"));
}

TEST_F(BulkDelete, ALockedFileIsReportedAndLeavesTheListButStaysCounted) {
    search::ResultGroup group = MakeGroup({"a/x", "b/x", "c/x"});
    m_locked.insert(m_folder / "c/x");
    // a/x is kept and b/x is deleted. c/x fails but is still counted, giving 2.
    EXPECT_EQ(Walk(group), 2);
    const Rows tail(m_report.end() - 2, m_report.end());
    EXPECT_EQ(tail, (Rows{{m_folder / "b/x", ReportStatus::Deleted},
                          {m_folder / "c/x", ReportStatus::DeleteFailed}}));
    // The failed member's slot is still freed in the group, although its file remains.
    EXPECT_TRUE(group.Members[2].IsFree());
    EXPECT_TRUE(Exists(m_folder / "c/x"));
}

// Each way a file can stop matching its search stamp. The loops below run once per entry.
const Disturbance kDisturbances[] = {Disturbance::Vanished, Disturbance::Grown,
                                     Disturbance::Touched, Disturbance::Replaced};

TEST_F(BulkDelete, DeletesNothingOfAGroupWhoseKeptFileIsNoLongerAsFound) {
    for (const Disturbance disturbance : kDisturbances) {
        SCOPED_TRACE(static_cast<int>(disturbance));
        m_report.clear();
        m_deleteAttempts.clear();
        search::ResultGroup group = MakeGroup({"a/x", "b/x", "c/x"});
        // Once the kept file has changed, nothing is known to equal it. The others are reported
        // DeleteFailed without any delete being tried, and all 3 stay counted.
        Disturb(m_folder / "a/x", disturbance);

        EXPECT_EQ(Walk(group), 3);
        EXPECT_TRUE(m_deleteAttempts.empty());
        const Rows tail(m_report.end() - 2, m_report.end());
        EXPECT_EQ(tail, (Rows{{m_folder / "b/x", ReportStatus::DeleteFailed},
                              {m_folder / "c/x", ReportStatus::DeleteFailed}}));
        EXPECT_TRUE(Exists(m_folder / "b/x"));
        EXPECT_TRUE(Exists(m_folder / "c/x"));
    }
}

TEST_F(BulkDelete, DeletesNothingWhenOneOfSeveralProtectedFilesChanged) {
    search::ResultGroup group = MakeGroup({"keep/a", "keep/b", "c/x"});
    // One changed protected file is enough to spare every unprotected member.
    Disturb(m_folder / "keep/b", Disturbance::Grown);
    EXPECT_EQ(Walk(group), 3);
    EXPECT_TRUE(m_deleteAttempts.empty());
    EXPECT_EQ(m_report.back(), (ReportRow{m_folder / "c/x", ReportStatus::DeleteFailed}));
    EXPECT_TRUE(Exists(m_folder / "c/x"));
}

TEST_F(BulkDelete, DoesNotDeleteAMemberThatChangedSinceTheSearch) {
    for (const Disturbance disturbance : kDisturbances) {
        SCOPED_TRACE(static_cast<int>(disturbance));
        m_report.clear();
        m_deleteAttempts.clear();
        search::ResultGroup group = MakeGroup({"a/x", "b/x", "c/x"});
        // Only the changed member is refused, before any delete. b/x still matches the kept a/x
        // and goes.
        Disturb(m_folder / "c/x", disturbance);

        EXPECT_EQ(Walk(group), 2);
        EXPECT_EQ(m_deleteAttempts, std::vector<std::string>{m_folder / "b/x"});
        const Rows tail(m_report.end() - 2, m_report.end());
        EXPECT_EQ(tail, (Rows{{m_folder / "b/x", ReportStatus::Deleted},
                              {m_folder / "c/x", ReportStatus::DeleteFailed}}));
        // Only a vanished file is absent afterwards, and the walk did not remove it.
        EXPECT_EQ(Exists(m_folder / "c/x"), disturbance != Disturbance::Vanished);
    }
}

// Rewrites a file in place with other bytes of the same length and puts its modification time
// back, so that its stamp looks untouched.
void RewriteKeepingStamp(const std::string& path, const std::string& contents) {
    // A failed assertion returns from this helper early and fails the calling test.
    struct stat old {};
    ASSERT_EQ(stat(path.c_str(), &old), 0);
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Writes at offset 0 without truncating, so contents of the old length leave the size
    // unchanged.
    ASSERT_EQ(pwrite(fd, contents.data(), contents.size(), 0),
              static_cast<ssize_t>(contents.size()));
    close(fd);
    // Puts back the old access and modification times, which the write moved.
    const timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(BulkDelete, DeletesAMemberOnlyWhenAFileThatStaysHoldsItsBytes) {
    // In "one differs", b/x survives because it differs from the kept a/x, while c/x equals a/x
    // and goes. In "equal to the second", c/x equals keep/2, so any kept file can vouch for a
    // member.
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::string> contents;
        std::vector<bool> deleted;
    };
    // Groups as the name modes make them: the same name, whatever the contents.
    const Case cases[] = {
        {"all the same", {"a/x", "b/x", "c/x"}, {"same", "same", "same"}, {false, true, true}},
        {"one differs in its last byte",
         {"a/x", "b/x", "c/x"},
         {"same", "samE", "same"},
         {false, false, true}},
        {"sizes differ", {"a/x", "b/x"}, {"same", "same, longer"}, {false, false}},
        {"equal to the second of two kept files",
         {"keep/1", "keep/2", "c/x"},
         {"one", "two", "two"},
         {false, false, true}},
        {"empty files", {"a/x", "b/x"}, {"", ""}, {false, true}},
    };
    int caseNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_report.clear();
        // Each case in a folder of its own; "keep" stays a protected folder name.
        std::vector<std::string> files;
        for (const std::string& file : c.files) {
            // The case-number prefix keeps the cases' files apart, while a "keep" folder still
            // yields a "/KEEP/" component.
            files.push_back(std::to_string(caseNumber) + "/" + file);
        }
        ++caseNumber;
        search::ResultGroup group = MakeGroup(files, c.contents);

        Walk(group);

        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::string path = m_folder / files[i];
            EXPECT_EQ(Exists(path), !c.deleted[i]) << path;
            // A member after the first that survives while still marked must have been reported
            // DeleteFailed.
            if (i > 0 && !c.deleted[i] && group.Members[i].DeleteMark != 0) {
                EXPECT_NE(std::find(m_report.begin(), m_report.end(),
                                    ReportRow{path, ReportStatus::DeleteFailed}),
                          m_report.end())
                    << path;
            }
        }
    }
}

TEST_F(BulkDelete, SparesTheCopiesOfAKeptFileRewrittenWithItsOldStamp) {
    search::ResultGroup group = MakeGroup({"a/x", "b/x", "c/x"});
    // Same length and restored times leave the stamp as found, so only reading the bytes shows
    // that a/x no longer equals its copies.
    RewriteKeepingStamp(m_folder / "a/x", "changed contents!");

    EXPECT_EQ(Walk(group), 3);
    EXPECT_TRUE(m_deleteAttempts.empty());
    EXPECT_TRUE(Exists(m_folder / "b/x"));
    EXPECT_TRUE(Exists(m_folder / "c/x"));
    const Rows tail(m_report.end() - 2, m_report.end());
    EXPECT_EQ(tail, (Rows{{m_folder / "b/x", ReportStatus::DeleteFailed},
                          {m_folder / "c/x", ReportStatus::DeleteFailed}}));
}

TEST_F(BulkDelete, SparesAMemberThatCannotBeReadToItsEnd) {
    search::ResultGroup group = MakeGroup({"a/x", "b/x"});
    func::BulkDeleteCalls calls = Calls();
    // A byte check that always fails stands for a read that stops short. The member is then spared
    // and reported DeleteFailed.
    calls.HaveSameBytes = [](const platform::FileReader&, const platform::FileReader&) {
        return false;
    };
    func::WalkGroup(group, m_noDelList, platform::SystemCodePage(), calls);
    EXPECT_TRUE(m_deleteAttempts.empty());
    EXPECT_EQ(m_report.back(), (ReportRow{m_folder / "b/x", ReportStatus::DeleteFailed}));
}

TEST_F(BulkDelete, AGroupWithNoPresentMemberDeletesAndSparesNothing) {
    search::ResultGroup group = MakeGroup({"a/x", "b/x"});
    for (search::ResultMember& member : group.Members) {
        member.Name.clear();
    }
    // With every slot free, the count stays at the 2 that MakeGroup set, and no row at all is
    // reported.
    EXPECT_EQ(Walk(group), 2);
    EXPECT_TRUE(m_report.empty());
    EXPECT_TRUE(m_deleteAttempts.empty());
}

// What the walk said of each group, in order: "count G=N" for a group that stays with N members,
// "remove G" for one that leaves the list.
std::vector<std::string> Outcomes(const std::vector<func::WalkedGroup>& walked) {
    std::vector<std::string> outcomes;
    for (const func::WalkedGroup& group : walked) {
        // A count of 1 or less is read as the group leaving the list.
        outcomes.push_back(group.Group.MemberCount > 1
                               ? "count " + std::to_string(group.Index) + "=" +
                                     std::to_string(group.Group.MemberCount)
                               : "remove " + std::to_string(group.Index));
    }
    return outcomes;
}

TEST_F(BulkDelete, WalksTheRowBeforeARemovedRowAgain) {
    search::ResultTable table;
    table.Group(0) = MakeGroup({"keep/a1", "keep/a2"});
    table.Group(1) = MakeGroup({"b/1", "b/2"});
    table.Group(2) = MakeGroup({"c/1", "c/2"});

    // Group 0 is all protected and stays. Groups 1 and 2 each lose their second file and drop to
    // one member.
    const std::vector<func::WalkedGroup> walked = Run({0, 1, 2}, table);

    const auto listed = [this](const std::string& relative) {
        return ReportRow{Upper(m_folder / relative), ReportStatus::NotDeleted};
    };
    const Rows groupA = {listed("keep/a1"), listed("keep/a2")};
    // After each removed row the walk goes back to row 0 and lists group 0 again, so groupA
    // appears three times. The outcomes still hold only one entry per row.
    Rows expected = groupA;
    expected.insert(expected.end(), {listed("b/1"), listed("b/2"),
                                     ReportRow{m_folder / "b/2", ReportStatus::Deleted}});
    expected.insert(expected.end(), groupA.begin(), groupA.end());
    expected.insert(expected.end(), {listed("c/1"), listed("c/2"),
                                     ReportRow{m_folder / "c/2", ReportStatus::Deleted}});
    expected.insert(expected.end(), groupA.begin(), groupA.end());
    EXPECT_EQ(m_report, expected);
    EXPECT_EQ(Outcomes(walked), (std::vector<std::string>{"count 0=2", "remove 1", "remove 2"}));
    // The walk reads the table; what it did comes back in the outcomes.
    EXPECT_EQ(table.Group(1).MemberCount, 2);
    // The deleted slot is cleared in the copy handed back, and Deleted records its slot and the
    // member as it was.
    EXPECT_EQ(walked[1].Group.Members[1].Name, "");
    ASSERT_EQ(walked[1].Deleted.size(), 1u);
    EXPECT_EQ(walked[1].Deleted[0].Slot, 1);
    EXPECT_EQ(walked[1].Deleted[0].Member.FullPath(), m_folder / "b/2");
}

TEST_F(BulkDelete, AFailedDeleteStaysInTheGroupThatTheWalkHandsBack) {
    search::ResultTable table;
    table.Group(0) = MakeGroup({"a/keep", "b/locked", "c/gone"});
    m_locked.insert(m_folder / "b/locked");

    const std::vector<func::WalkedGroup> walked = Run({0}, table);

    ASSERT_EQ(walked.size(), 1u);
    const search::ResultGroup& group = walked[0].Group;
    // a/keep is kept, b/locked fails and stays, and c/gone is deleted. That leaves 2 members, with
    // only slot 2 freed and listed.
    EXPECT_EQ(group.MemberCount, 2);
    EXPECT_EQ(group.Members[1].FullPath(), m_folder / "b/locked");
    EXPECT_TRUE(group.Members[2].IsFree());
    ASSERT_EQ(walked[0].Deleted.size(), 1u);
    EXPECT_EQ(walked[0].Deleted[0].Slot, 2);
}

TEST_F(BulkDelete, AStopEndsTheWalkAfterTheFileInHand) {
    search::ResultTable table;
    table.Group(0) = MakeGroup({"a/1", "a/2", "a/3"});
    table.Group(1) = MakeGroup({"b/1", "b/2"});
    std::atomic<bool> stop{false};
    func::BulkDeleteCalls calls = Calls();
    // The stop is set inside the first delete, so that delete completes but nothing after it
    // starts.
    const auto deletePath = calls.DeletePath;
    calls.DeletePath = [&](const std::string& path) {
        stop = true;  // the user stops while the first file goes
        return deletePath(path);
    };
    std::vector<func::WalkedGroup> walked;
    calls.GroupWalked = [&walked](func::WalkedGroup&& group) { walked.push_back(group); };
    func::BulkProgress progress;

    EXPECT_FALSE(func::RunBulkDelete({0, 1}, table, m_noDelList, platform::SystemCodePage(), calls,
                                     progress, stop));

    EXPECT_EQ(m_deleteAttempts, std::vector<std::string>{m_folder / "a/2"});
    EXPECT_TRUE(Exists(m_folder / "a/3") && Exists(m_folder / "b/2"));
    // The group in hand says what it lost, and keeps the file that the walk did not reach.
    ASSERT_EQ(walked.size(), 1u);
    EXPECT_EQ(walked[0].Group.MemberCount, 2);
    EXPECT_FALSE(walked[0].Group.Members[2].IsFree());
    // One file checked and one gone. The total of 3 equals the members after the first in group 0
    // (2) plus those in group 1 (1).
    EXPECT_EQ(progress.FilesDone.load(), 1);
    EXPECT_EQ(progress.FilesGone.load(), 1);
    EXPECT_EQ(progress.FilesTotal.load(), 3);
}

TEST_F(BulkDelete, LeavesARowThatNamesNoGroupAlone) {
    search::ResultTable table;
    table.Group(0) = MakeGroup({"b/1", "b/2"});
    // -1 and Capacity() fall outside the table and are skipped without an outcome, so only row 0
    // is walked.
    const std::vector<func::WalkedGroup> walked = Run({-1, table.Capacity(), 0}, table);
    EXPECT_EQ(Outcomes(walked), std::vector<std::string>{"remove 0"});
    EXPECT_EQ(m_deleteAttempts, std::vector<std::string>{m_folder / "b/2"});
}

// Sets the modification time of the file at `path` and of its member's stamp.
void SetModified(search::ResultMember& member, std::int64_t seconds) {
    // Sets both access and modification time. Re-reading the stamp afterwards keeps the member
    // matching its file, so the change is no disturbance.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, member.FullPath().c_str(), times, 0), 0);
    member.Stamp = *platform::ReadFileStamp(member.FullPath());
}

TEST_F(BulkDelete, PreviewListsWhatTheRunThenDeletesUnderEveryRule) {
    using func::KeepRule;
    struct Case {
        KeepRule rule;
        std::vector<std::string> planned;  // in the order of the run's deletes
    };
    // Group 0's times are 3000, 1000 and 500, and group 2's are 2000, 9000 and 100. Oldest keeps
    // a/x and c/3, and Newest keeps a/zz/x and c/2. Under ShortestPath, a/y and a/x are equally
    // long and the earlier a/y stays, and the three c files tie so c/1 stays.
    const Case cases[] = {
        {KeepRule::FirstFound, {"a/y", "a/x", "c/2", "c/3"}},
        {KeepRule::Oldest, {"a/zz/x", "a/y", "c/1", "c/2"}},
        {KeepRule::Newest, {"a/y", "a/x", "c/1", "c/3"}},
        {KeepRule::ShortestPath, {"a/zz/x", "a/x", "c/2", "c/3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.rule));
        m_report.clear();
        m_deleteAttempts.clear();
        search::ResultTable table;
        // Group 0: the newest found first, the oldest last, the shortest path in between.
        table.Group(0) = MakeGroup({"a/zz/x", "a/y", "a/x"});
        SetModified(table.Group(0).Members[0], 3000);
        SetModified(table.Group(0).Members[1], 1000);
        SetModified(table.Group(0).Members[2], 500);
        // Group 1: the list protects two; no rule decides. Its row stays and is walked again.
        table.Group(1) = MakeGroup({"keep/1", "keep/22"});
        // Group 2: the oldest found last, the newest in the middle.
        table.Group(2) = MakeGroup({"c/1", "c/2", "c/3"}, {"other", "other", "other"});
        SetModified(table.Group(2).Members[0], 2000);
        SetModified(table.Group(2).Members[1], 9000);
        SetModified(table.Group(2).Members[2], 100);
        // Group 3: the two differ in their bytes, whatever their stamps say; neither goes.
        table.Group(3) = MakeGroup({"d/1", "d/2"}, {"this", "that"});
        const std::vector<int> rows{0, 1, 2, 3};

        func::BulkDeleteCalls calls = Calls();
        // The preview must not call the delete, and any call fails the test.
        calls.DeletePath = [](const std::string& path) -> platform::TrashResult {
            ADD_FAILURE() << "the preview deleted " << path;
            return {};
        };
        func::BulkProgress progress;
        const func::BulkDeletePlan plan =
            func::PreviewBulkDelete(rows, table, m_noDelList, platform::SystemCodePage(), c.rule,
                                    calls, progress, std::atomic<bool>{false});
        const Rows preview = m_report;
        m_report.clear();
        std::vector<std::string> planned;
        std::int64_t bytes = 0;
        for (const ReportRow& row : preview) {
            if (row.Status == ReportStatus::Planned) {
                planned.push_back(row.Path);
                bytes += static_cast<std::int64_t>(functest::ReadBytes(row.Path).size());
            }
            EXPECT_TRUE(Exists(row.Path)) << row.Path;
        }
        // One row per member: 3 + 2 + 3 + 2 = 10.
        EXPECT_EQ(preview.size(), 10u);
        std::vector<std::string> expected;
        for (const std::string& relative : c.planned) {
            expected.push_back(m_folder / relative);
        }
        EXPECT_EQ(planned, expected);
        EXPECT_EQ(plan.Files, 4);
        // Two 17-byte files from group 0 and two 5-byte files from group 2 give 44 bytes under
        // every rule.
        EXPECT_EQ(plan.Bytes, bytes);
        EXPECT_TRUE(m_deleteAttempts.empty());
        // Progress counts every checked member but only the planned bytes.
        EXPECT_EQ(progress.FilesDone.load(), 10);
        EXPECT_EQ(progress.BytesDone.load(), bytes);

        // The real run on the unchanged table must delete exactly the planned files, in the same
        // order.
        Run(rows, table, c.rule);
        EXPECT_EQ(m_deleteAttempts, expected);
        EXPECT_TRUE(Exists(m_folder / "d/1") && Exists(m_folder / "d/2"));
    }
}

// The preview checks runs of groups on two threads: over many groups its rows still come in the
// list's order, each member once, and a stop ends it between two groups.
TEST_F(BulkDelete, PreviewOfManyGroupsReportsInListOrderAndStopsBetweenGroups) {
    constexpr int kGroups = 600;  // more than two runs of groups that a thread checks at once
    search::ResultTable table;
    while (table.Capacity() < kGroups) {
        ASSERT_TRUE(table.Grow());
    }
    std::vector<int> rows;
    Rows expected;
    for (int i = 0; i < kGroups; ++i) {
        const std::string name = "g" + std::to_string(i);
        // Every seventh group's second file differs at equal length. Every fifth group's second
        // file is rewritten just below, after its stamp was taken.
        const std::string second = i % 7 == 0 ? "the same CONTENTS" : "the same contents";
        table.Group(i) = MakeGroup({name + "/a", name + "/b"}, {"the same contents", second});
        if (i % 5 == 0) {
            functest::WriteFile(m_folder / (name + "/b"), "changed since the search");
        }
        // Listed from the last group to the first: the list's order, not the table's.
        rows.insert(rows.begin(), i);
    }
    std::int64_t planned = 0;
    for (const int i : rows) {
        const std::string name = "g" + std::to_string(i);
        // Of groups 0 to 599, 120 are multiples of 5, 86 of 7 and 18 of both. That spares 188 and
        // plans 412.
        const bool goes = i % 5 != 0 && i % 7 != 0;
        planned += goes;
        expected.push_back({m_folder / (name + "/a"), ReportStatus::NotDeleted});
        expected.push_back(
            {m_folder / (name + "/b"), goes ? ReportStatus::Planned : ReportStatus::NotDeleted});
    }
    std::vector<std::string> refused;
    func::BulkDeleteCalls calls = Calls();
    // Called once per spared second file, so 188 times here.
    calls.MemberRefused = [&](const std::string& path, const std::error_code&) {
        refused.push_back(path);
    };
    func::BulkProgress progress;
    const func::BulkDeletePlan plan = func::PreviewBulkDelete(
        rows, table, m_noDelList, platform::SystemCodePage(), func::KeepRule::FirstFound, calls,
        progress, std::atomic<bool>{false});
    EXPECT_EQ(m_report, expected);
    EXPECT_EQ(plan.Files, planned);
    EXPECT_EQ(refused.size(), static_cast<std::size_t>(kGroups) - planned);
    EXPECT_EQ(progress.FilesDone.load(), 2 * kGroups);

    m_report.clear();
    std::atomic<bool> stop{false};
    calls.AddReportRow = [&](const std::string& path, ReportStatus status,
                             const platform::TrashedFile&) {
        m_report.push_back({path, status});
        // Row 601 is the first file of the 301st listed group. The preview finishes that group and
        // only then stops, leaving 602 rows.
        if (m_report.size() == 2 * 300 + 1) {  // in the middle of a group
            stop = true;
        }
    };
    func::PreviewBulkDelete(rows, table, m_noDelList, platform::SystemCodePage(),
                            func::KeepRule::FirstFound, calls, progress, stop);
    ASSERT_EQ(m_report.size(), 2u * 301);
    EXPECT_EQ(m_report, Rows(expected.begin(), expected.begin() + 2 * 301));
}

}  // namespace
