// Replacing surplus copies with hard links or clones: what each state of a member leads to, the
// undo, and clones on a real btrfs.

#include "func/link_replace.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "func/bulk_delete.h"
#include "func/single_file_operations.h"
#include "support/temp_folder.h"

namespace {

using functest::NamesIn;
using functest::ReadBytes;
using functest::TempFolder;
using functest::WriteFile;
using platform::LinkKind;
using testing_support::ScopedEnv;

// Exercises func::LinkMember, func::UndoLinkMember, the bulk run and its preview in link mode, and
// the single-file replace and restore. Each case works on a fresh LinkScene whose trash lives
// under its own XDG_DATA_HOME. MemberOf first records the files as a search would; a case then
// changes the scene and checks the returned error code, the text shown for it, and what is left on
// disk: inode numbers, link counts, both trash folders and the member's folder listing.
// RunBulkLink collects the bulk callbacks into a BulkRun so tests can compare rows, refusals and
// walked groups. Clone cases run on a btrfs loop mount when one can be made, and skip otherwise.
constexpr uid_t kNobody = 65534;

// Splits the path at its last slash so Folder keeps the trailing slash, e.g. "/t/copy/f" gives
// Folder "/t/copy/" and Name "f"; the stamp is dereferenced without a check, so the file must
// exist when this is called.
search::ResultMember MemberOf(const std::string& path) {
    search::ResultMember member;
    member.Folder = path.substr(0, path.rfind('/') + 1);
    member.Name = path.substr(path.rfind('/') + 1);
    member.Stamp = *platform::ReadFileStamp(path);
    return member;
}

// Uses lstat so a symbolic link is judged itself and not followed; on failure it records a test
// failure and returns the zeroed struct, whose zero inode then fails later comparisons.
struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Two names are one file only when device and inode both match, since an inode number alone can
// repeat on another file system.
bool SameFile(const std::string& a, const std::string& b) {
    const struct stat first = StatOf(a);
    const struct stat second = StatOf(b);
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// A kept copy "keep/f" and a member "copy/f" with the same bytes, as a search found them, and a
// trash of their own.
struct LinkScene {
    // Both files get identical bytes before Found, so the recorded stamps describe the state that
    // every case starts from.
    LinkScene() {
        WriteFile(KeptPath, "same bytes");
        WriteFile(MemberPath, "same bytes");
        Found();
    }
    // The search looks at both files (again).
    void Found() {
        // The kept copy stays at index 0 and the member at 1, which Kept() and Member() rely on;
        // calling Found after a change makes that change part of what the search saw, so only
        // checks other than the stamp can then refuse.
        Group.Members = {MemberOf(KeptPath), MemberOf(MemberPath)};
        Group.MemberCount = 2;
    }
    search::ResultMember& Kept() { return Group.Members[0]; }
    search::ResultMember& Member() { return Group.Members[1]; }
    std::vector<std::string> Trashed() const { return NamesIn(Folder / "data/Trash/files"); }

    // Declared first, so it is built before the members derived from it and destroyed after them.
    TempFolder Folder;
    // Points the trash at Folder/data for the scene's lifetime, so Trashed() sees only what this
    // scene put there.
    ScopedEnv DataHome{"XDG_DATA_HOME", Folder / "data"};
    std::string KeptPath = Folder / "keep/f";
    std::string MemberPath = Folder / "copy/f";
    search::ResultGroup Group;
    func::LinkCalls Calls;
};

struct StateCase {
    const char* State;
    LinkKind Kind;
    // Brings the member (or its surroundings) into the state, after the search; false to skip
    // the case here, with the reason in `skip`.
    std::function<bool(LinkScene& scene, std::string& skip)> Make;
    std::error_code Expected;  // clear: the member is replaced
    const char* Shown;         // the reason as the window shows it
};

// Takes the member's stat before the call so a refusal can be shown to have left the same inode
// and the same link count.
void RunCase(LinkScene& s, const StateCase& c) {
    const struct stat before = StatOf(s.MemberPath);
    const std::error_code error = func::LinkMember(s.Kept(), s.Member(), c.Kind, s.Calls);
    EXPECT_EQ(error, c.Expected) << error.message();
    EXPECT_EQ(func::LinkRefusalText(error), c.Shown);
    // Success means the member path now names the kept file, exactly one original went to the
    // trash, and no prepared link remains beside the member.
    if (!c.Expected) {
        EXPECT_TRUE(SameFile(s.KeptPath, s.MemberPath));
        EXPECT_EQ(s.Trashed().size(), 1U);
        EXPECT_EQ(NamesIn(s.Folder / "copy"), std::vector<std::string>{"f"});
        return;
    }
    // Refused: the member is the very file it was, nothing went to the trash, nothing was left.
    const struct stat after = StatOf(s.MemberPath);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    EXPECT_TRUE(s.Trashed().empty());
    // The member's folder is taken from MemberPath rather than Folder/copy because the
    // other-file-system case moves the member under /dev/shm.
    EXPECT_EQ(NamesIn(s.MemberPath.substr(0, s.MemberPath.rfind('/'))),
              std::vector<std::string>{"f"});
}

TEST(LinkReplace, EachStateOfTheMemberHasItsOutcome) {
    // Used by cases that need nothing beyond the starting scene; with it the plain same-bytes case
    // must end in a replacement.
    const auto nothing = [](LinkScene&, std::string&) { return true; };
    const StateCase cases[] = {
        {"same bytes", LinkKind::Hard, nothing, {}, ""},
        {"changed stamp", LinkKind::Hard,
         [](LinkScene& s, std::string&) {
             // Rewriting the same bytes changes only the stamp, and Found is not called, so the
             // recorded stamp is stale while a byte comparison would still match.
             WriteFile(s.MemberPath, "same bytes");  // rewritten
             return true;
         },
         func::LinkRefusal::MemberChanged, "検索後に変更されました"},
        {"kept copy changed", LinkKind::Hard,
         [](LinkScene& s, std::string&) {
             // Here the kept file's stamp goes stale instead, which must give its own refusal
             // rather than the member's.
             WriteFile(s.KeptPath, "same bytes");
             return true;
         },
         func::LinkRefusal::KeptChanged, "残すファイルが検索後に変更されました"},
        {"changed bytes", LinkKind::Hard,
         [](LinkScene& s, std::string&) {
             // Same size, other bytes, and found so: a name group, or a change the stamp missed.
             WriteFile(s.MemberPath, "SAME BYTES");
             // Found runs after the rewrite, so both stamps are current and only the byte
             // comparison can refuse; the size stays ten bytes, so a size check alone would not
             // notice.
             s.Found();
             return true;
         },
         func::LinkRefusal::BytesDiffer, "内容が残すファイルと違います"},
        {"other file system", LinkKind::Hard,
         [](LinkScene& s, std::string& skip) {
             // Static, so the folder under /dev/shm is made once and outlives each scene; if it
             // shares the device of the temporary folder a hard link could succeed there, so the
             // case is skipped.
             static TempFolder shm("/dev/shm");
             if (StatOf(shm.Root()).st_dev == StatOf(s.KeptPath).st_dev) {
                 skip = "/dev/shm is on the temporary folder's file system";
                 return false;
             }
             // Only the member moves; the kept copy stays in Folder, so the two lie on different
             // devices.
             s.MemberPath = shm / "f";
             WriteFile(s.MemberPath, "same bytes");
             s.Found();
             return true;
         },
         platform::LinkErrc::OtherFileSystem, "別のファイルシステムです"},
        {"no clone support", LinkKind::Clone,
         [](LinkScene& s, std::string& skip) {
             // The probe: FICLONE of a file onto a new one.
             if (!system(("cp --reflink=always '" + s.KeptPath + "' '" + s.KeptPath +
                          ".probe' 2>/dev/null")
                             .c_str())) {
                 // system returned 0, so the reflink copy worked and clones are supported here;
                 // NoClones cannot be provoked, so the probe file is removed and the case skipped.
                 unlink((s.KeptPath + ".probe").c_str());
                 skip = "the temporary folder's file system clones";
                 return false;
             }
             return true;
         },
         platform::LinkErrc::NoClones, "ファイルシステムがクローンに対応していません"},
        {"already linked", LinkKind::Hard,
         [](LinkScene& s, std::string&) {
             // The member path becomes a second name of the kept file; Found is not called, yet
             // the expected refusal is AlreadyLinked rather than MemberChanged.
             unlink(s.MemberPath.c_str());
             EXPECT_EQ(link(s.KeptPath.c_str(), s.MemberPath.c_str()), 0);
             return true;
         },
         func::LinkRefusal::AlreadyLinked, "リンク済み"},
        {"other mode", LinkKind::Hard,
         [](LinkScene& s, std::string&) {
             // Found after the chmod, so stamps agree and only the mode comparison differs; a hard
             // link would make the member take on the kept file's mode.
             chmod(s.MemberPath.c_str(), 0600);
             s.Found();
             return true;
         },
         platform::LinkErrc::OwnerModeDiffer, "所有者か許可が違います"},
        {"other extended attribute", LinkKind::Hard,
         [](LinkScene& s, std::string& skip) {
             // A failing setxattr means this file system takes no user attributes, so the case is
             // skipped rather than failed.
             if (setxattr(s.MemberPath.c_str(), "user.tag", "x", 1, 0) != 0) {
                 skip = "no user extended attributes here";
                 return false;
             }
             s.Found();
             return true;
         },
         platform::LinkErrc::AttributesDiffer, "拡張属性かACLが違います"},
    };
    // Each case gets its own scene and temporary folder, so files and trash from one case never
    // reach the next.
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.State);
        LinkScene scene;
        std::string skip;
        // The skip is printed in the gtest output style so it shows up in the log, and the loop
        // goes on with the next case.
        if (!c.Make(scene, skip)) {
            std::printf("[ skipped  ] %s: %s\n", c.State, skip.c_str());
            continue;
        }
        RunCase(scene, c);
    }
}

// What a bulk replacement (or its preview) of one group reported.
struct BulkRun {
    std::vector<std::pair<std::string, func::ReportStatus>> Rows;  // without the "削除しません"
    // Paths handed to MemberRefused, in the order the walk reported them.
    std::vector<std::string> Refused;
    std::vector<func::WalkedGroup> Walked;
    // Filled only by the preview; a real run leaves it default-constructed.
    func::BulkDeletePlan Plan;
};

// Places the group as group 0 of a fresh table and runs with hard links; preview goes through
// PreviewBulkDelete with the first-found keep rule, otherwise through RunBulkDelete.
BulkRun RunBulkLink(const search::ResultGroup& group, const std::vector<std::string>& noDelList,
                    bool preview) {
    BulkRun run;
    search::ResultTable table;
    table.Group(0) = group;
    func::BulkDeleteCalls calls;
    calls.Link = LinkKind::Hard;
    calls.AddReportRow = [&](const std::string& path, func::ReportStatus status,
                             const platform::TrashedFile&) {
        // Rows for members that stay are dropped, so Rows lists only what was linked, planned or
        // failed.
        if (status != func::ReportStatus::NotDeleted) {
            run.Rows.emplace_back(path, status);
        }
    };
    // Link mode must never call DeletePath; any call fails the test and returns an empty result.
    calls.DeletePath = [](const std::string& path) -> platform::TrashResult {
        ADD_FAILURE() << "deleted " << path;
        return {};
    };
    calls.GroupWalked = [&](func::WalkedGroup&& walked) { run.Walked.push_back(walked); };
    calls.MemberRefused = [&](const std::string& path, const std::error_code&) {
        run.Refused.push_back(path);
    };
    func::BulkProgress progress;
    // Never set, so each run goes through the whole group.
    const std::atomic<bool> stop{false};
    if (preview) {
        run.Plan = func::PreviewBulkDelete({0}, table, noDelList, platform::SystemCodePage(),
                                           func::KeepRule::FirstFound, calls, progress, stop);
    } else {
        func::RunBulkDelete({0}, table, noDelList, platform::SystemCodePage(), calls, progress,
                            stop);
    }
    return run;
}

// The must-not-delete list's choice: a protected member stays as it is, and links go to it.
TEST(LinkReplace, ProtectedMembersAreNeverReplaced) {
    // The no-delete entry "/COPY/" is upper case while the folder is named copy, so the protected
    // member is found by a match that ignores case.
    LinkScene s;
    const std::string third = s.Folder / "other/f";
    WriteFile(third, "same bytes");
    s.Group.Members.push_back(MemberOf(third));
    const ino_t protectedInode = StatOf(s.MemberPath).st_ino;
    const BulkRun run = RunBulkLink(s.Group, {"/COPY/"}, false);
    // The protected member becomes the survivor: the former kept copy and the third file both end
    // up as links to it, in that order.
    EXPECT_EQ(run.Rows,
              (std::vector<std::pair<std::string, func::ReportStatus>>{
                  {s.KeptPath, func::ReportStatus::Linked}, {third, func::ReportStatus::Linked}}));
    // The protected file keeps its own inode, and both other paths now share it.
    EXPECT_EQ(StatOf(s.MemberPath).st_ino, protectedInode);
    EXPECT_TRUE(SameFile(s.KeptPath, s.MemberPath));
    EXPECT_TRUE(SameFile(third, s.MemberPath));
    // The walk hands over what the undo needs, and the survivor's new change time.
    ASSERT_EQ(run.Walked.size(), 1U);
    ASSERT_EQ(run.Walked[0].Deleted.size(), 2U);
    // Each replaced member's link record carries the identity of the protected file as it is now.
    for (const func::DeletedMember& replaced : run.Walked[0].Deleted) {
        ASSERT_TRUE(replaced.Link);
        EXPECT_EQ(replaced.Link->Identity, platform::ReadFileStamp(s.MemberPath)->Identity);
    }
    // Linking adds names and so updates the survivor's change time; the walked group carries that
    // fresh stamp.
    EXPECT_EQ(run.Walked[0].Group.Members[1].Stamp, *platform::ReadFileStamp(s.MemberPath));
}

TEST(LinkReplace, UnwritableFolderIsRefusedAndLeftAsItWas) {
    LinkScene s;
    // As root, permission bits would not stop the write, so every path is handed to kNobody and
    // the call runs without privileges; the root folder is opened to 0755 so that account can
    // reach the files.
    if (geteuid() == 0) {
        for (const std::string& path :
             {s.Folder.Root(), s.Folder / "keep", s.Folder / "copy", s.KeptPath, s.MemberPath}) {
            ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
        }
        chmod(s.Folder.Root().c_str(), 0755);
    }
    // With 0555 the folder can be read but no name can be added or removed, so neither a prepared
    // link nor the final rename can happen there.
    chmod((s.Folder / "copy").c_str(), 0555);
    // Found again because chown and chmod changed the files' change times since the first search.
    s.Found();
    // The check runs in an unprivileged context and reports through a string, empty when the
    // expected refusal text came back.
    const std::string failure = testing_support::RunWithoutPrivileges([&]() -> std::string {
        const std::error_code error =
            func::LinkMember(s.Kept(), s.Member(), LinkKind::Hard, s.Calls);
        if (func::LinkRefusalText(error) != "フォルダに書き込めません") {
            return "refused with: " + error.message();
        }
        return {};
    });
    EXPECT_EQ(failure, "");
    // The refusal leaves the member a separate file and no prepared link beside it.
    EXPECT_FALSE(SameFile(s.KeptPath, s.MemberPath));
    EXPECT_EQ(NamesIn(s.Folder / "copy"), std::vector<std::string>{"f"});
}

TEST(LinkReplace, AGroupOfThreeLinksEveryCopyToTheKeptOne) {
    LinkScene s;
    // Each new name sets the kept file's change time, which the next member's check must expect.
    const std::string third = s.Folder / "other/f";
    WriteFile(third, "same bytes");
    s.Group.Members.push_back(MemberOf(third));
    s.Group.MemberCount = 3;
    BulkRun run = RunBulkLink(s.Group, {}, false);
    EXPECT_EQ(run.Rows.size(), 2U);
    EXPECT_TRUE(run.Refused.empty());
    // One inode with three names shows that both members were linked to the kept file and that the
    // second check accepted the change time left by the first link.
    EXPECT_EQ(StatOf(s.KeptPath).st_nlink, 3U);
    // Run again on the group as the walk left it (and on the group as found): nothing is left to
    // do, and nothing counts as surplus.
    for (const search::ResultGroup& group : {run.Walked[0].Group, s.Group}) {
        search::ResultGroup again = group;
        for (search::ResultMember& member : again.Members) {
            // A free member is read again from Folder + "f", the one name every member here has,
            // so the rerun sees current stamps.
            if (member.IsFree()) {
                member = MemberOf(member.Folder + "f");
            }
        }
        run = RunBulkLink(again, {}, false);
        // No rows and no refusals: already-linked members are neither replaced again nor counted
        // as surplus.
        EXPECT_TRUE(run.Rows.empty());
        EXPECT_TRUE(run.Refused.empty());
    }
}

TEST(LinkReplace, ThePreviewPlansWhatTheRunDoesAndChangesNothing) {
    LinkScene s;
    const std::string third = s.Folder / "other/f";
    WriteFile(third, "other bytes");  // found in a name group
    s.Group.Members.push_back(MemberOf(third));
    const struct stat before = StatOf(s.MemberPath);
    // The third file's bytes differ, so the preview plans only the member and refuses the third.
    const BulkRun plan = RunBulkLink(s.Group, {}, true);
    EXPECT_EQ(plan.Rows, (std::vector<std::pair<std::string, func::ReportStatus>>{
                             {s.MemberPath, func::ReportStatus::LinkPlanned}}));
    EXPECT_EQ(plan.Refused, std::vector<std::string>{third});
    // One planned file of ten bytes, the length of "same bytes"; the refused third file is not
    // counted.
    EXPECT_EQ(plan.Plan.Files, 1);
    EXPECT_EQ(plan.Plan.Bytes, 10);
    EXPECT_EQ(StatOf(s.MemberPath).st_ino, before.st_ino);
    EXPECT_TRUE(s.Trashed().empty());

    // The real run on the same found group links the member, and where the preview only refused
    // the third it now reports that file as LinkFailed too.
    const BulkRun run = RunBulkLink(s.Group, {}, false);
    EXPECT_EQ(run.Rows, (std::vector<std::pair<std::string, func::ReportStatus>>{
                            {s.MemberPath, func::ReportStatus::Linked},
                            {third, func::ReportStatus::LinkFailed}}));
    EXPECT_EQ(run.Refused, std::vector<std::string>{third});
}

TEST(LinkReplace, UndoPutsTheOriginalBackInPlaceOfTheLink) {
    LinkScene s;
    const ino_t original = StatOf(s.MemberPath).st_ino;
    func::LinkedMember done;
    // The optional last argument receives what UndoLinkMember needs: the member path and where its
    // original went in the trash.
    ASSERT_FALSE(func::LinkMember(s.Kept(), s.Member(), LinkKind::Hard, s.Calls, &done));
    EXPECT_EQ(done.Trashed.OriginalPath, s.MemberPath);
    EXPECT_EQ(ReadBytes(done.Trashed.TrashedPath), "same bytes");

    // After the undo the original inode is back at the member path, the kept file has one name
    // again, and both trash folders are empty.
    EXPECT_FALSE(func::UndoLinkMember(done, s.Calls));
    EXPECT_EQ(StatOf(s.MemberPath).st_ino, original);
    EXPECT_EQ(StatOf(s.KeptPath).st_nlink, 1U);
    EXPECT_TRUE(s.Trashed().empty());
    EXPECT_TRUE(NamesIn(s.Folder / "data/Trash/info").empty());
}

TEST(LinkReplace, UndoIsRefusedWhenTheLinkOrTheTrashChanged) {
    struct Case {
        const char* Change;
        std::function<void(const func::LinkedMember& done)> Make;
        std::error_code Expected;
    };
    const Case cases[] = {
        {"link rewritten",
         [](const func::LinkedMember& done) {
             // A new file with other bytes now stands at the link's path, so the undo must see the
             // link as not what it made.
             unlink(done.Path.c_str());
             WriteFile(done.Path, "new bytes!");
         },
         platform::LinkErrc::NotAsMade},
        {"link gone", [](const func::LinkedMember& done) { unlink(done.Path.c_str()); },
         std::make_error_code(std::errc::no_such_file_or_directory)},
        {"trash emptied",
         [](const func::LinkedMember& done) {
             unlink(done.Trashed.TrashedPath.c_str());
             unlink(done.Trashed.InfoPath.c_str());
         },
         platform::TrashErrc::NotInTrash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Change);
        LinkScene scene;
        func::LinkedMember done;
        ASSERT_FALSE(
            func::LinkMember(scene.Kept(), scene.Member(), LinkKind::Hard, scene.Calls, &done));
        c.Make(done);
        // Both files are read before the undo and compared after it, so each refusal must leave
        // the member path and the trashed file untouched.
        const auto pathBefore = ReadBytes(done.Path);
        const auto trashBefore = ReadBytes(done.Trashed.TrashedPath);
        EXPECT_EQ(func::UndoLinkMember(done, scene.Calls), c.Expected);
        EXPECT_EQ(ReadBytes(done.Path), pathBefore);
        EXPECT_EQ(ReadBytes(done.Trashed.TrashedPath), trashBefore);
    }
}

// The lists as a log of what the single-file operations did to them.
class LoggedRows : public func::ResultRows {
  public:
    // Each override appends one readable line, so a test can compare the whole order of list
    // updates at once.
    void RemoveMemberRow(int group, int slot) override {
        Log.push_back("member " + std::to_string(group) + "," + std::to_string(slot));
    }
    void ShowMemberCount(int group, std::int32_t count) override {
        Log.push_back("count " + std::to_string(group) + "=" + std::to_string(count));
    }
    void RemoveGroupRow(int group) override { Log.push_back("group " + std::to_string(group)); }
    // Only group 0 is listed, matching the single-group table these tests build.
    std::vector<int> ListedGroups() const override { return {0}; }
    void ShowRestoredMember(int group, int slot, std::int32_t count) override {
        Log.push_back("back " + std::to_string(group) + "," + std::to_string(slot) + "=" +
                      std::to_string(count));
    }
    std::vector<std::string> Log;
};

TEST(LinkReplace, TheSingleFileActionLeavesTheListAndItsUndoBringsTheMemberBack) {
    LinkScene s;
    const std::string third = s.Folder / "other/f";
    WriteFile(third, "same bytes");
    s.Group.Members.push_back(MemberOf(third));
    s.Group.MemberCount = 3;
    search::ResultTable table;
    table.Group(0) = s.Group;
    LoggedRows rows;
    func::DeletedMember replaced;
    const ino_t original = StatOf(s.MemberPath).st_ino;
    // The first replacement fills `replaced`, which RestoreMember uses later to bring this member
    // back.
    ASSERT_FALSE(
        func::ReplaceMemberWithLink(table, 0, 1, 0, LinkKind::Hard, s.Calls, rows, &replaced));
    EXPECT_TRUE(SameFile(s.KeptPath, s.MemberPath));
    // The list drops the member's row and shows the group's count falling from three to two.
    EXPECT_EQ(rows.Log, (std::vector<std::string>{"member 0,1", "count 0=2"}));
    // The kept copy got a name more; the next replacement expects that.
    ASSERT_FALSE(func::ReplaceMemberWithLink(table, 0, 2, 0, LinkKind::Hard, s.Calls, rows));

    rows.Log.clear();
    // After the second replacement the count is one, so the restored row comes back with a count
    // of two; the undo goes through the real file actions.
    ASSERT_FALSE(func::RestoreMember(table, replaced, func::SystemFileActions(), rows));
    EXPECT_EQ(StatOf(s.MemberPath).st_ino, original);
    EXPECT_EQ(rows.Log, (std::vector<std::string>{"back 0,1=2"}));
    // Back as found: both the member and the kept copy may be acted on again.
    EXPECT_FALSE(func::CheckLinkMember(table.Group(0).Members[0], table.Group(0).Members[1],
                                       LinkKind::Hard, s.Calls));
}

// A name made by NewLinkTempName counts as prepared; a look-alike name sharing the prefix and an
// ordinary file both stay, and the return value counts the removed names.
TEST(LinkLeftovers, OnlyPreparedLinksAreRemoved) {
    TempFolder folder;
    const std::string prepared = folder / (platform::NewLinkTempName());
    WriteFile(prepared, "x");
    WriteFile(folder / ".dopplet-link-notours", "y");
    WriteFile(folder / "f", "z");
    EXPECT_TRUE(platform::IsLinkTempName(platform::NewLinkTempName()));
    EXPECT_EQ(platform::RemoveLeftoverLinks(folder.Root()), 1);
    EXPECT_EQ(NamesIn(folder.Root()), (std::vector<std::string>{".dopplet-link-notours", "f"}));
}

// A btrfs on a loop device, for as long as the object lives; Root() is empty when none could be
// made (not root, no btrfs-progs, no loop devices).
class BtrfsLoop {
  public:
    // Needs root; a failure at any step of the shell chain (image, filesystem, mount point, loop
    // mount) clears m_mount, so Root() reports none.
    BtrfsLoop() {
        const std::string image = m_folder / "image";
        m_mount = m_folder / "mnt";
        if (geteuid() != 0 ||
            system(("truncate -s 160M '" + image + "' && mkfs.btrfs -q '" + image +
                    "' >/dev/null 2>&1 && mkdir '" + m_mount + "' && mount -o loop '" + image +
                    "' '" + m_mount + "' 2>/dev/null")
                       .c_str()) != 0) {
            m_mount.clear();
        }
    }
    // MNT_DETACH detaches even if something still has a file open; the TempFolder holding the
    // image is destroyed after this body.
    ~BtrfsLoop() {
        if (!m_mount.empty()) {
            umount2(m_mount.c_str(), MNT_DETACH);
        }
    }
    const std::string& Root() const { return m_mount; }

  private:
    // Declared before m_mount; it holds both the image file and the mount point folder.
    TempFolder m_folder;
    std::string m_mount;
};

TEST(LinkClone, OnBtrfsTheCloneKeepsTheMembersOwnMetadataAndUndoes) {
    BtrfsLoop btrfs;
    if (btrfs.Root().empty()) {
        GTEST_SKIP() << "no btrfs could be mounted here (needs root, btrfs-progs and a loop "
                        "device)";
    }
    const ScopedEnv dataHome("XDG_DATA_HOME", btrfs.Root() + "/data");
    const std::string kept = btrfs.Root() + "/keep/f";
    const std::string member = btrfs.Root() + "/copy/f";
    WriteFile(kept, std::string(100 * 1024, 'k'));
    WriteFile(member, std::string(100 * 1024, 'k'));
    // The member gets its own mode, owner, extended attribute and times, all different from the
    // kept file, so the checks below can tell whose metadata the clone carries.
    ASSERT_EQ(chmod(member.c_str(), 0640), 0);
    ASSERT_EQ(chown(member.c_str(), 1234, 5678), 0);
    ASSERT_EQ(setxattr(member.c_str(), "user.tag", "mine", 4, 0), 0);
    // times[0] is the access time and times[1] the modification time that is checked below.
    const struct timespec times[2] = {{1000000000, 5}, {1200000000, 7}};
    ASSERT_EQ(utimensat(AT_FDCWD, member.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    const ino_t original = StatOf(member).st_ino;

    search::ResultMember keptMember = MemberOf(kept);
    search::ResultMember memberMember = MemberOf(member);
    func::LinkCalls calls;
    func::LinkedMember done;
    // Owner, mode and attributes differ here, which refuses a hard link but not a clone.
    ASSERT_FALSE(func::LinkMember(keptMember, memberMember, LinkKind::Clone, calls, &done));

    const struct stat clone = StatOf(member);
    // The clone is a new inode, neither the original member nor the kept file, with the member's
    // own metadata and the shared bytes.
    EXPECT_NE(clone.st_ino, original);
    EXPECT_NE(clone.st_ino, StatOf(kept).st_ino);
    EXPECT_EQ(clone.st_mode & 07777, 0640U);
    EXPECT_EQ(clone.st_uid, 1234U);
    EXPECT_EQ(clone.st_gid, 5678U);
    EXPECT_EQ(clone.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(clone.st_mtim.tv_nsec, 7);
    char tag[8] = {};
    EXPECT_EQ(getxattr(member.c_str(), "user.tag", tag, sizeof tag), 4);
    EXPECT_EQ(std::string(tag, 4), "mine");
    EXPECT_EQ(ReadBytes(member), std::string(100 * 1024, 'k'));
    // The original member, now in the trash, still holds its full 100 KiB of bytes.
    EXPECT_EQ(ReadBytes(done.Trashed.TrashedPath), std::string(100 * 1024, 'k'));

    // A clone is a file of its own: the next replacement of it is not "already linked".
    EXPECT_FALSE(func::CheckLinkMember(keptMember, memberMember, LinkKind::Clone, calls) ==
                 func::LinkRefusal::AlreadyLinked);

    // The undo puts the original inode back at the member path.
    EXPECT_FALSE(func::UndoLinkMember(done, calls));
    EXPECT_EQ(StatOf(member).st_ino, original);
}

}  // namespace
