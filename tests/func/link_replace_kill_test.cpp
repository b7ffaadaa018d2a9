// A replacement of a copy by a link, killed (SIGKILL) at any step, loses nothing: the copy's
// path holds its bytes all the time, its own file is there or in the trash with a .trashinfo that
// names its place, and at most a prepared link is left, which the next run removes.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "func/link_replace.h"
#include "platform/posix/file_link_posix.h"
#include "platform/posix/trash_posix.h"
#include "support/temp_folder.h"

namespace {

using functest::NamesIn;
using functest::TempFolder;
using testing_support::ReadFile;
using testing_support::ScopedEnv;

constexpr char kBytes[] = "the same bytes in both";
constexpr std::size_t kWriteChunk = 8;  // a .trashinfo takes several writes

class KilledReplacement {
  public:
    KilledReplacement() {
        functest::WriteFile(m_kept, kBytes);
        functest::WriteFile(m_member, kBytes);
    }

    // Replaces the member with a hard link; the step (system call or look at a file) number
    // `killAt` ends the process with SIGKILL. Returns the kinds of the steps, one letter each:
    // a look at a file's Stamp, a comparison of Bytes, a Link, an Open, a Write, a Rename.
    std::string Run(int killAt) {
        std::string steps;
        const auto step = [&steps, killAt](char kind) {
            steps += kind;
            if (static_cast<int>(steps.size()) == killAt) {
                raise(SIGKILL);
            }
        };
        search::ResultMember kept = MemberOf(m_kept);
        search::ResultMember member = MemberOf(m_member);
        const platform::SystemCalls& real = platform::RealSystemCalls();
        platform::TrashContext trash = platform::TrashContextFromEnvironment();
        trash.Calls.Link = [&](const char* from, const char* to) {
            step('L');
            return real.Link(from, to);
        };
        trash.Calls.Open = [&](const char* path, int flags, mode_t mode) {
            step('O');
            return real.Open(path, flags, mode);
        };
        trash.Calls.Write = [&](int fd, const void* data, std::size_t size) {
            step('W');
            return real.Write(fd, data, std::min(size, kWriteChunk));
        };
        trash.Calls.Rename = [&](const char* from, const char* to) {
            step('R');
            return real.Rename(from, to);
        };
        func::LinkCalls calls;
        calls.ReadFileStamp = [&](const std::string& path) {
            step('S');
            return platform::ReadFileStamp(path);
        };
        calls.HaveSameBytes = [&](const std::string& a, const std::string& b) {
            step('B');
            return platform::HaveSameBytes(a, b);
        };
        calls.ReplaceWithLink = [&](const std::string& from, const std::string& to,
                                    platform::LinkKind kind) {
            return platform::ReplaceWithLink(from, to, kind, trash);
        };
        const std::error_code error =
            func::LinkMember(kept, member, platform::LinkKind::Hard, calls);
        EXPECT_FALSE(error) << error.message();
        return steps;
    }

    // Checks what a run left; returns whether the member was replaced.
    bool ExpectNothingLost() const {
        struct stat keptStat {};
        struct stat memberStat {};
        EXPECT_EQ(ReadFile(m_kept), kBytes);
        EXPECT_EQ(ReadFile(m_member), kBytes);
        EXPECT_EQ(lstat(m_kept.c_str(), &keptStat), 0);
        EXPECT_EQ(lstat(m_member.c_str(), &memberStat), 0);
        const bool replaced = keptStat.st_ino == memberStat.st_ino;

        // The trash: files with a complete record naming the member, and records without a file.
        const std::string trash = m_folder / "data/Trash";
        int trashedFiles = 0;
        for (const std::string& name : NamesIn(trash + "/files")) {
            SCOPED_TRACE(name);
            const std::optional<std::string> info =
                ReadFile(trash + "/info/" + name + ".trashinfo");
            EXPECT_TRUE(info && info->find("Path=" + m_member + "\n") != std::string::npos &&
                        info->find("\nDeletionDate=") != std::string::npos && info->back() == '\n');
            EXPECT_EQ(ReadFile(trash + "/files/" + name), kBytes);
            ++trashedFiles;
        }
        // Replaced: the member's own file is in the trash. Not yet: at most a second name of it.
        EXPECT_EQ(trashedFiles, replaced ? 1 : trashedFiles);
        EXPECT_LE(trashedFiles, 1);

        // Beside the member at most one prepared link, which the next run removes.
        const std::vector<std::string> names = NamesIn(m_folder / "copy");
        EXPECT_LE(names.size(), 2U);
        for (const std::string& name : names) {
            EXPECT_TRUE(name == "f" || platform::IsLinkTempName(name)) << name;
        }
        platform::RemoveLeftoverLinks(m_folder / "copy");
        EXPECT_EQ(NamesIn(m_folder / "copy"), std::vector<std::string>{"f"});
        EXPECT_EQ(ReadFile(m_kept), kBytes);
        return replaced;
    }

  private:
    static search::ResultMember MemberOf(const std::string& path) {
        search::ResultMember member;
        member.Folder = path.substr(0, path.rfind('/') + 1);
        member.Name = path.substr(path.rfind('/') + 1);
        member.Stamp = *platform::ReadFileStamp(path);
        return member;
    }

    TempFolder m_folder;
    ScopedEnv m_dataHome{"XDG_DATA_HOME", m_folder / "data"};
    std::string m_kept = m_folder / "keep/f";
    std::string m_member = m_folder / "copy/f";
};

TEST(LinkReplaceKilled, AtEveryStepLosesNothing) {
    std::string steps;
    {
        KilledReplacement whole;
        steps = whole.Run(0);
        EXPECT_TRUE(whole.ExpectNothingLost());
    }
    ASSERT_NE(steps.find('L'), std::string::npos);
    ASSERT_NE(steps.find('R'), std::string::npos);

    for (int killAt = 1; killAt <= static_cast<int>(steps.size()); ++killAt) {
        SCOPED_TRACE("killed at step " + std::to_string(killAt) + " of " + steps + ", " +
                     steps[static_cast<std::size_t>(killAt - 1)]);
        KilledReplacement run;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            run.Run(killAt);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        // Killed at the rename itself, the rename has not happened yet.
        EXPECT_EQ(run.ExpectNothingLost(), killAt > static_cast<int>(steps.rfind('R')) + 1);
    }
}

// A file put in the copy's place after the checks (a race with another program) is not what the
// caller checked: it is neither trashed nor replaced.
TEST(LinkReplaceRace, AFileThatTookThePlaceMeanwhileIsLeftAlone) {
    TempFolder folder;
    const ScopedEnv dataHome("XDG_DATA_HOME", folder / "data");
    const std::string kept = folder / "keep/f";
    const std::string member = folder / "copy/f";
    functest::WriteFile(kept, kBytes);
    functest::WriteFile(member, kBytes);
    const platform::SystemCalls& real = platform::RealSystemCalls();
    platform::TrashContext trash = platform::TrashContextFromEnvironment();
    trash.Calls.Link = [&](const char* from, const char* to) {
        if (std::string(to).find("/Trash/files/") != std::string::npos) {
            unlink(member.c_str());
            functest::WriteFile(member, "someone else's");
        }
        return real.Link(from, to);
    };
    const platform::LinkReplacement replaced =
        platform::ReplaceWithLink(kept, member, platform::LinkKind::Hard, trash);
    EXPECT_EQ(replaced.Error, platform::LinkErrc::NotAsMade);
    EXPECT_EQ(ReadFile(member), "someone else's");
    EXPECT_TRUE(NamesIn(folder / "data/Trash/files").empty());
    EXPECT_TRUE(NamesIn(folder / "data/Trash/info").empty());
    EXPECT_EQ(NamesIn(folder / "copy"), std::vector<std::string>{"f"});
}

}  // namespace
