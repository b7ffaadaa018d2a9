// dopplet-find as a script sees it: its output, its exit status and its usage text.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/temp_tree.h"

namespace {

using testing_support::TempTree;

struct FindResult {
    std::string out;
    int status = -1;
};

// Runs the tool through the shell, so `arguments` is shell text and callers wrap paths with
// Quoted. Standard error goes to /dev/null, so only standard output is collected. If popen fails,
// the result keeps an empty output and status -1.
FindResult RunFind(const std::string& arguments) {
    FindResult run;
    const std::string command = std::string(DOPPLET_FIND_PATH) + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    std::size_t got = 0;
    // fread returns 0 only at end of file or on error. Output of any length is therefore appended
    // 4096 bytes at a time until the tool closes its standard output.
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.out.append(buffer, got);
    }
    const int status = pclose(pipe);
    // pclose returns a wait status, not an exit code. A tool killed by a signal is reported as -1,
    // so no test can mistake that death for a real exit status.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Single quotes let spaces, line breaks, double quotes and the byte 0xff reach the tool as one
// shell word. The path itself must not contain a single quote.
std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// Two files with equal bytes form one group. The order inside a group is not fixed, so both orders
// are accepted, each followed by the blank line that closes the group.
TEST(DoppletFind, PrintsEachGroupThenABlankLine) {
    TempTree tree;
    tree.File("a", "one");
    tree.File("b", "one");
    const FindResult run = RunFind(Quoted(tree.Root()));
    EXPECT_EQ(run.status, 0);
    const std::string ab = tree.Path("a") + "\n" + tree.Path("b") + "\n\n";
    const std::string ba = tree.Path("b") + "\n" + tree.Path("a") + "\n\n";
    EXPECT_TRUE(run.out == ab || run.out == ba) << run.out;
}

// The name must come out as the raw byte 0xff followed by ".bin", not as a replacement character
// or an escape.
TEST(DoppletFind, PrintsTheBytesOfNamesThatAreNotUtf8) {
    TempTree tree;
    tree.File("\xff.bin", "same");
    tree.File("x.bin", "same");
    const FindResult run = RunFind(Quoted(tree.Root()));
    EXPECT_NE(run.out.find(tree.Path("\xff.bin") + "\n"), std::string::npos);
}

#ifdef DOPPLET_DIGEST_CACHE
// The digest cache's file as the options name it, and what the one line says when it is damaged.
TEST(DoppletFind, KeepsTheDigestCacheWhereToldAndSaysWhenItCannot) {
    TempTree tree;
    tree.File("t/a", "same bytes");
    tree.File("t/b", "same bytes");
    const std::string cache = tree.Path("cache/digests.sqlite");
    // The JSON output must report the group with "confirmed" set to "bytes", and the cache file
    // must exist afterwards at the path given with --cache-file.
    const FindResult kept =
        RunFind("--json --cache-file " + Quoted(cache) + " " + Quoted(tree.Path("t")));
    EXPECT_EQ(kept.status, 0);
    EXPECT_NE(kept.out.find("\"confirmed\":\"bytes\""), std::string::npos) << kept.out;
    EXPECT_TRUE(std::filesystem::exists(cache));

    const std::string unused = tree.Path("unused.sqlite");
    EXPECT_EQ(
        RunFind("--no-cache --cache-file " + Quoted(unused) + " " + Quoted(tree.Path("t"))).status,
        0);
    // --no-cache outranks --cache-file: the run still succeeds, and the named file is never
    // created.
    EXPECT_FALSE(std::filesystem::exists(unused));

    // The 4096 'x' bytes are not a database file. The tool must fall back to a search without the
    // cache rather than fail.
    const std::string damaged = tree.File("damaged.sqlite", std::string(4096, 'x'));
    const std::string command = std::string(DOPPLET_FIND_PATH) + " --cache-file " +
                                Quoted(damaged) + " " + Quoted(tree.Path("t")) + " 2>&1 >/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string errors;
    char buffer[512];
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        errors.append(buffer, got);
    }
    // A pclose result of 0 means a normal exit with status 0, so a damaged cache is reported but
    // never makes the run fail.
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_NE(errors.find("dopplet-find: searched without the digest cache: the cache file is "
                          "damaged (" +
                          damaged + ")\n"),
              std::string::npos)
        << errors;
}
#endif

TEST(DoppletFind, OutputFormatsForScripts) {
    TempTree tree;
    // A name with a line break, one that is not UTF-8, one with a quote.
    const std::string names[] = {"line\nbreak", "bad\xff", "say \"hi\""};
    for (const std::string& name : names) {
        tree.File(name, "same");
    }
    // Entry builds the text expected for one path within a group, and groupEnd is what the whole
    // output must end with. For -0 and --null each path ends with a NUL byte, and so does the
    // group.
    const struct {
        const char* option;
        std::string (*Entry)(const std::string& path);
        std::string groupEnd;
    } formats[] = {
        {"-0", [](const std::string& path) { return path + std::string(1, '\0'); },
         std::string(1, '\0')},
        {"--null", [](const std::string& path) { return path + std::string(1, '\0'); },
         std::string(1, '\0')},
        {"--json",
         [](const std::string& path) {
             std::string escaped;
             for (const char ch : path) {
                 escaped += ch == '\n'                               ? std::string("\\u000a")
                            : ch == '"'                              ? std::string("\\\"")
                            : static_cast<unsigned char>(ch) == 0xff ? std::string("\\udcff")
                                                                     : std::string(1, ch);
             }
             // The expected text includes the size field because each file holds the 4 bytes of
             // "same".
             return "\"path\":\"" + escaped + "\",\"size\":4,";
         },
         "]}\n"},
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.option);
        const FindResult run = RunFind(std::string(format.option) + " " + Quoted(tree.Root()));
        EXPECT_EQ(run.status, 0);
        for (const std::string& name : names) {
            EXPECT_NE(run.out.find(format.Entry(tree.Path(name))), std::string::npos) << run.out;
        }
        // This checks the end of the output, not only the entries: JSON must close its single
        // group with "]}" and a line break.
        EXPECT_TRUE(run.out.ends_with(format.groupEnd)) << run.out;
    }
    // A date past 2262 does not fit nanoseconds in 64 bits; it is still written as it is.
    const timespec times[2] = {{0, UTIME_OMIT}, {10413792000, 5}};  // 2300-01-01 00:00:00 UTC
    // Setting the access time to UTIME_OMIT leaves it untouched, so only the modification time
    // changes. The flag 0 means a symbolic link would be followed.
    ASSERT_EQ(utimensat(AT_FDCWD, tree.Path(names[0]).c_str(), times, 0), 0);
    const FindResult json = RunFind("--json " + Quoted(tree.Root()));
    EXPECT_NE(json.out.find("\"mtime\":\"20"), std::string::npos) << json.out;
    // The timestamp must keep all nine digits of the 5 nanoseconds, even though the value lies
    // beyond what 64-bit nanoseconds since the epoch can hold.
    EXPECT_NE(json.out.find("\"mtime\":\"2300-01-01T00:00:00.000000005Z\""), std::string::npos)
        << json.out;
    // The three files make one group, so the only line break must be the last character.
    EXPECT_EQ(json.out.find('\n'), json.out.size() - 1) << "one line per group";

    const FindResult version = RunFind("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("dopplet-find ")) << version.out;
}

// Standard error of dopplet-find, run with it on a terminal (a pseudo-terminal from script(1))
// or on a pipe; standard output is thrown away.
std::string ErrorOutput(const std::string& arguments, bool onTerminal) {
    const std::string find = std::string(DOPPLET_FIND_PATH) + " " + arguments;
    // On a terminal, script -qec runs the tool inside a pseudo-terminal and discards the tool's
    // standard output inside the quoted command. What script passes on is the tool's standard
    // error, and script's own log goes to /dev/null. Arguments must not contain a double quote,
    // because the tool's command line sits inside one.
    const std::string command = onTerminal ? "script -qec \"" + find + " >/dev/null\" /dev/null"
                                           : find + " 2>&1 >/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            out.append(buffer, got);
        }
        // The exit status is dropped; callers compare only the text. If popen fails, the result is
        // empty.
        pclose(pipe);
    }
    return out;
}

TEST(DoppletFind, ShowsAProgressLineOnlyOnATerminal) {
    TempTree tree;
    for (int i = 0; i < 300; ++i) {
        // The 300 files have sizes 0 to 6 bytes (i % 7), so there are many groups and the run
        // lasts long enough to draw its progress line.
        tree.File("f" + std::to_string(i), std::string(static_cast<std::size_t>(i % 7), 'x'));
    }
    const std::string progress = " ファイル  ";
    const std::string onTerminal = ErrorOutput(Quoted(tree.Root()), true);
    // Empty output means script(1) is missing or no pseudo-terminal could be made, so the test is
    // skipped rather than failed.
    if (onTerminal.empty()) {
        GTEST_SKIP() << "script(1) gave no terminal here";
    }
    EXPECT_NE(onTerminal.find(progress), std::string::npos) << onTerminal;
    EXPECT_NE(onTerminal.find("検索終了"), std::string::npos) << onTerminal;
    // -q hides the progress line even on a terminal.
    EXPECT_EQ(ErrorOutput("-q " + Quoted(tree.Root()), true).find(progress), std::string::npos);
    // On a pipe, standard error holds nothing but the closing line.
    EXPECT_EQ(ErrorOutput(Quoted(tree.Root()), false), "検索終了\n");
}

// Exit statuses follow these cases. 0 means the run succeeded or printed help. 1 means a content
// search found no file. 2 covers any argument problem. printsGroup says whether anything reached
// standard output.
TEST(DoppletFind, ModesAndExitStatus) {
    TempTree tree;
    // The two names differ only in letter case, and their contents differ ("1" and "22"). So the
    // name and stem modes print a group, while the content and pairwise modes print none.
    tree.File("x/Name.txt", "1");
    tree.File("y/name.TXT", "22");
    tree.Folder("empty");
    struct Case {
        std::string arguments;
        int status;
        // The list also shows further parsing rules. -q0 bundles short flags. --json clashes with
        // -0 and with --null in either order, while -0 and --null together are accepted. --json
        // takes no value.
        bool printsGroup;
    } cases[] = {
        {"--mode name " + Quoted(tree.Root()), 0, true},
        {"--mode=stem " + Quoted(tree.Root()), 0, true},
        {"--mode content " + Quoted(tree.Root()), 0, false},
        {"--pairwise " + Quoted(tree.Root()), 0, false},
        {Quoted(tree.Path("empty")), 1, false},  // a content search that found no file
        {"--mode other " + Quoted(tree.Root()), 2, false},
        {"--bogus " + Quoted(tree.Root()), 2, false},
        {"", 2, false},
        {Quoted(tree.Path("missing")), 2, false},
        {"--help", 0, true},
        {"-h", 0, true},
        {"-q0 --mode name " + Quoted(tree.Root()), 0, true},
        {"--json -0 --mode name " + Quoted(tree.Root()), 2, false},
        {"--null --json --mode name " + Quoted(tree.Root()), 2, false},
        {"-0 --null --mode name " + Quoted(tree.Root()), 0, true},
        {"-qx " + Quoted(tree.Root()), 2, false},
        {"--json=yes " + Quoted(tree.Root()), 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const FindResult run = RunFind(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(!run.out.empty(), c.printsGroup);
    }
}

TEST(DoppletFind, FiltersWhatItSearches) {
    TempTree tree;
    // Each of the four kinds of file has a copy in both folders, so the full search finds four
    // groups: the big pair, the small pair, the hidden pair and the empty pair.
    tree.File("a/big", std::string(2048, 'b'));
    tree.File("b/big", std::string(2048, 'b'));
    tree.File("a/small", "s");
    tree.File("b/small", "s");
    tree.File("a/.hidden", "h");
    tree.File("b/.hidden", "h");
    tree.File("a/e.tmp", "");
    tree.File("b/e.tmp", "");
    struct Case {
        std::string arguments;
        int status;
        int groups;
    } cases[] = {
        {"", 0, 4},
        {"--min-size 2K", 0, 1},
        {"--min-size=2049", 1, 0},  // a content search that found no file
        {"--max-size 1", 0, 3},
        {"--no-empty --no-hidden", 0, 2},
        {"--exclude '*.tmp' --exclude .hidden", 0, 2},
        {"--exclude '*/b/*'", 0, 0},
        {"--min-size 1X", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const FindResult run = RunFind(c.arguments + " " + Quoted(tree.Root()));
        EXPECT_EQ(run.status, c.status);
        std::size_t groups = 0;
        // Each group ends with a blank line, so counting "\n\n" counts groups. The search resumes
        // two characters later so that one separator is never counted twice.
        for (std::size_t at = run.out.find("\n\n"); at != std::string::npos;
             at = run.out.find("\n\n", at + 2)) {
            ++groups;
        }
        EXPECT_EQ(groups, static_cast<std::size_t>(c.groups));
    }
    // A minimum of 1K (1024 bytes) keeps only the big pair. -q keeps any progress text away from
    // the check.
    const std::string out = RunFind("-q --min-size 1K " + Quoted(tree.Root())).out;
    EXPECT_NE(out.find(tree.Path("a/big") + "\n"), std::string::npos);
    EXPECT_NE(out.find(tree.Path("b/big") + "\n"), std::string::npos);
}

TEST(DoppletFind, NamesAnArgumentProblemInOneLineAndPointsToTheHelp) {
    TempTree tree;
    const struct {
        std::string arguments;
        std::string problem;
    } cases[] = {
        {"--bogus " + Quoted(tree.Root()), "unknown option: --bogus"},
        {"-q0x " + Quoted(tree.Root()), "unknown option: -x"},
        {"--mode", "--mode needs a value"},
        {"--json -0 " + Quoted(tree.Root()), "--json and -0 cannot be used together"},
        {"", "no folder given"},
        {Quoted(tree.Path("missing")), tree.Path("missing") + ": No such file or directory"},
        {Quoted(tree.File("file", "x")), "not a folder: " + tree.Path("file")},
        {"--keep oldest " + Quoted(tree.Root()), "--keep needs --trash or --link"},
        {"--protect x " + Quoted(tree.Root()), "--protect needs --trash or --link"},
        {"-n " + Quoted(tree.Root()), "-n needs --trash or --link"},
        {"--dry-run", "--dry-run needs --trash or --link"},
        {"--trash --link hard " + Quoted(tree.Root()),
         "--trash and --link cannot be used together"},
        {"--link soft " + Quoted(tree.Root()), "unknown link kind: soft (hard or clone)"},
        {"--trash --keep last " + Quoted(tree.Root()),
         "unknown keep rule: last (first, oldest, newest or shortest)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(
            ErrorOutput(c.arguments, false),
            "dopplet-find: " + c.problem + "\nTry 'dopplet-find --help' for more information.\n");
    }
}

TEST(DoppletFind, SummaryCountsGroupsFilesSurplusBytesAndSkips) {
    TempTree tree;
    // Surplus bytes come from every copy but one. The a group gives (3 − 1) × 4 = 8 and the b
    // group gives (2 − 1) × 7 = 7, for 15 in total. "alone" has no copy and counts nowhere.
    tree.File("a1", "aaaa");
    tree.File("a2", "aaaa");
    tree.File("a3", "aaaa");
    tree.File("b1", "bbbbbbb");
    tree.File("b2", "bbbbbbb");
    tree.File("alone", "c");
    const std::string summary =
        "dopplet-find: 2 groups, 5 files, 15 bytes in surplus copies, 0 skipped\n";
    EXPECT_EQ(ErrorOutput("-q --summary " + Quoted(tree.Root()), false), "検索終了\n" + summary);
    EXPECT_EQ(ErrorOutput("-q " + Quoted(tree.Root()), false), "検索終了\n");
    // A count of one is named in the singular.
    TempTree one;
    one.File("x1", "x");
    one.File("x2", "x");
    // One pair of 1 byte gives 1 group, 2 files and 1 surplus byte, each named in the singular.
    EXPECT_EQ(ErrorOutput("-q --summary " + Quoted(one.Root()), false),
              "検索終了\ndopplet-find: 1 group, 2 files, 1 byte in surplus copies, 0 skipped\n");

    tree.File("closed/x", "x");
    // Mode 0 makes the folder unreadable. The run goes without privileges so that a privileged
    // user cannot read past it, and the mode is restored before any expectation is checked.
    chmod(tree.Path("closed").c_str(), 0);
    const std::string errors = testing_support::RunWithoutPrivileges(
        [&] { return ErrorOutput("--summary -q " + Quoted(tree.Root()), false); });
    chmod(tree.Path("closed").c_str(), 0755);
    // ends_with is used because the line naming the closed folder comes before the summary. The
    // unreadable folder adds one to the skipped count while the other counts stay the same.
    EXPECT_TRUE(errors.ends_with(
        "dopplet-find: 2 groups, 5 files, 15 bytes in surplus copies, 1 skipped\n"))
        << errors;
}

TEST(DoppletFind, TakesTwoSpellingsOfOneFolderAsOneTarget) {
    TempTree tree;
    tree.File("in/a", "z");
    tree.File("in/b", "z");
    // "in/." and "in/" name the same folder. Each file must be listed once, with the path written
    // without "//" or "/./".
    const FindResult run =
        RunFind("--mode content " + Quoted(tree.Path("in/.")) + " " + Quoted(tree.Path("in/")));
    EXPECT_EQ(run.status, 0);
    const std::size_t first = run.out.find(tree.Path("in/a") + "\n");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(run.out.find(tree.Path("in/a") + "\n", first + 1), std::string::npos);
    EXPECT_EQ(run.out.find("//"), std::string::npos);
    EXPECT_EQ(run.out.find("/./"), std::string::npos);
}

// The exit status of `command`, run by the shell.
int ShellStatus(const std::string& command) {
    // std::system returns a wait status. Death by a signal becomes -1, so it can never equal an
    // expected code.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DoppletFind, FailsWhenItsOutputCannotBeWritten) {
    TempTree tree;
    tree.File("a", "one");
    tree.File("b", "one");
    const std::string find = std::string(DOPPLET_FIND_PATH) + " " + Quoted(tree.Root());
    struct Case {
        const char* what;
        std::string redirection;
    } cases[] = {
        {"a full disk", " >/dev/full 2>/dev/null"},
        {"a closed standard output", " >&- 2>/dev/null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShellStatus(find + c.redirection), 2);
    }
    // Only standard error reaches grep, because standard output goes to /dev/full. grep -q exits 0
    // only if the message appears.
    EXPECT_EQ(ShellStatus(find + " 2>&1 >/dev/full | grep -q 'cannot write the output'"), 0)
        << "no message says why";
}

TEST(DoppletFind, NamesWhatItCouldNotLookAtAndSaysSoInItsStatus) {
    TempTree tree;
    tree.File("open/a", "one");
    tree.File("open/b", "one");
    tree.File("closed/c", "one");
    chmod(tree.Path("closed").c_str(), 0);
    // The lambda returns an empty string on success, or the reason for failure. Only a string
    // crosses back from the unprivileged run.
    const std::string failure = testing_support::RunWithoutPrivileges([&]() -> std::string {
        const std::string find = std::string(DOPPLET_FIND_PATH) + " -q " + Quoted(tree.Root());
        // Status 3 means the search finished but could not look at everything.
        if (ShellStatus(find + " >/dev/null 2>&1") != 3) {
            return "the status does not say that the search was incomplete";
        }
        const std::string errors = ErrorOutput("-q " + Quoted(tree.Root()), false);
        const std::string line = "dopplet-find: cannot list folder " + tree.Path("closed") + ": ";
        if (errors.find(line) == std::string::npos) {
            return "no line names the folder: " + errors;
        }
        return {};
    });
    // The permissions are restored before the expectation, so the folder is readable again
    // whatever the result.
    chmod(tree.Path("closed").c_str(), 0755);
    EXPECT_EQ(failure, "");
}

TEST(DoppletFind, CtrlCStopsTheSearch) {
    TempTree tree;
    // 400 files that share all but their last 4 KiB keep the pairwise comparison busy for seconds.
    const std::string head = testing_support::Contents(60 * 1024, 1);
    for (int i = 0; i < 400; ++i) {
        // Each file is a 60 KiB head shared by all of them plus its own 4096-byte tail.
        tree.File("f" + std::to_string(i), head + testing_support::Contents(4096, 100 + i));
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child's output is discarded so that it cannot fill a pipe or mix with the test's own
        // output.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(DOPPLET_FIND_PATH, DOPPLET_FIND_PATH, "--pairwise", tree.Root().c_str(), nullptr);
        // _exit runs only when execl fails. It leaves the process without flushing stdio buffers
        // copied from the parent, and 127 marks the failed start.
        _exit(127);
    }
    // The 500 ms gives the tool time to start comparing before SIGINT arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The tool must handle SIGINT and exit on its own with status 1, not die from the signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);  // "検索を中断しました"
}

}  // namespace

namespace {

struct stat StatOf(const std::string& path) {
    struct stat st {};
    // lstat describes a symbolic link itself rather than its target. On failure the zeroed struct
    // comes back and the path is reported.
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

// The action lines and the closing lines of a run on standard error, and its exit status.
FindResult RunAction(const TempTree& tree, const std::string& options) {
    FindResult run;
    // XDG_DATA_HOME points into the tree, so trashed files land under data/Trash inside the test
    // folder. -q hides progress, and only standard error is captured.
    const std::string command = "XDG_DATA_HOME=" + Quoted(tree.Path("data")) + " " +
                                DOPPLET_FIND_PATH + " -q " + options + " " +
                                Quoted(tree.Path("files")) + " 2>&1 >/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            run.out.append(buffer, got);
        }
        const int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

}  // namespace

TEST(DoppletFindActions, DryRunSaysWhatItWouldDoAndChangesNothing) {
    TempTree tree;
    tree.File("files/a/x", "same");
    tree.File("files/b/x", "same");
    // Every action runs with --dry-run, so files/b/x must keep this inode through all three.
    const ino_t before = StatOf(tree.Path("files/b/x")).st_ino;
    for (const std::string action : {"--trash", "--link hard", "--link clone"}) {
        SCOPED_TRACE(action);
        // Each run must name files/b/x as its only target and must not touch either file.
        const FindResult run = RunAction(tree, action + " --dry-run --protect /A/");
        EXPECT_EQ(run.status, 0);
        const std::string verb = action == "--trash"       ? "would trash"
                                 : action == "--link hard" ? "would hard-link"
                                                           : "would clone";
        EXPECT_EQ(run.out, "dopplet-find: " + verb + ": " + tree.Path("files/b/x") +
                               "\n検索終了\ndopplet-find: " + verb +
                               " 1 file, 4 bytes, 0 refused\n");
        EXPECT_EQ(StatOf(tree.Path("files/b/x")).st_ino, before);
        EXPECT_EQ(StatOf(tree.Path("files/a/x")).st_nlink, 1U);
    }
    // Dry runs never create the trash folder.
    EXPECT_FALSE(testing_support::Exists(tree.Path("data/Trash/files")));
}

TEST(DoppletFindActions, KeepsWhatTheRuleAndTheProtectedPathsSayAndActsOnTheRest) {
    TempTree tree;
    tree.File("files/a/x", "same");
    tree.File("files/b/x", "same");
    tree.File("files/c/x", "same");
    // Protected: b stays, and the other two become its links.
    FindResult run = RunAction(tree, "--link hard --protect /B/");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(StatOf(tree.Path("files/b/x")).st_nlink, 3U);
    EXPECT_EQ(StatOf(tree.Path("files/a/x")).st_ino, StatOf(tree.Path("files/b/x")).st_ino);
    EXPECT_EQ(testing_support::NamesIn(tree.Path("data/Trash/files")).size(), 2U);

    // Linked files are one file: a second run finds nothing to do.
    run = RunAction(tree, "--link hard");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "検索終了\ndopplet-find: hard-linked 0 files, 0 bytes freed once the trash "
              "is emptied, 0 refused\n");

    // The trash takes the others; the shortest path stays.
    tree.File("files/long name/y", "other");
    tree.File("files/y", "other");
    run = RunAction(tree, "--trash --keep shortest");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("dopplet-find: trashed: " + tree.Path("files/long name/y") + "\n"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(testing_support::Exists(tree.Path("files/y")));
    EXPECT_FALSE(testing_support::Exists(tree.Path("files/long name/y")));
}

TEST(DoppletFindActions, NamesEachRefusalWithItsReasonAndExitsWith3) {
    TempTree tree;
    tree.File("files/a/x", "same");
    tree.File("files/b/x", "same");
    // Mode 0600 sets files/b/x apart from its copy in owner, group or permissions. A hard link
    // would change that, so the link is refused.
    chmod(tree.Path("files/b/x").c_str(), 0600);
    const FindResult run = RunAction(tree, "--link hard --protect /A/");
    // A refusal makes the exit status 3. The refused file is named with its reason, counted in the
    // closing line, and left with a single link.
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "dopplet-find: refused: " + tree.Path("files/b/x") +
                           ": the files differ in owner, group or permissions, which a hard "
                           "link would change\n検索終了\ndopplet-find: hard-linked 0 files, 0 "
                           "bytes freed once the trash is emptied, 1 refused\n");
    EXPECT_EQ(StatOf(tree.Path("files/b/x")).st_nlink, 1U);
}
