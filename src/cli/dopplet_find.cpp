// dopplet-find: runs the window program's search headless and prints the groups it finds.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#ifdef DOPPLET_DIGEST_CACHE
#include "cache/digest_cache.h"
#endif
#include "cli/arguments.h"
#include "cli/group_actions.h"
#include "cli/group_output.h"
#include "cli/progress_line.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/open_files.h"
#include "platform/path.h"
#include "platform/process_memory.h"
#include "platform/system_paths.h"
#include "platform/terminal.h"
#include "search/search.h"

namespace {

// Printed whole to standard output by --help. The exit codes it lists come from ExitStatus,
// UsageError and main's early returns.
constexpr char kUsage[] =
    "Usage: dopplet-find [--mode content|stem|name] [-0 | --json] [-q] [--summary] [FILTER...]\n"
    "                    [--no-cache | --cache-file PATH]\n"
    "                    [--trash | --link hard|clone [--keep RULE] [--protect TEXT] [-n]]\n"
    "                    FOLDER...\n"
    "\n"
    "Finds files that are the same in the folders and all their subfolders and prints each\n"
    "group as it is found: the full paths of its files, one per line, and a blank line.\n"
    "\n"
    "  --mode content  files with the same contents (the default)\n"
    "  --mode stem     files with the same name without its extension\n"
    "  --mode name     files with the same name, extension included\n"
    "  -0, --null      end each path with a NUL byte and each group with one more, so that\n"
    "                  names with line breaks can be told apart\n"
    "  --json          one JSON object per group and line, not with -0: {\"files\":[{\"path\":\n"
    "                  ...,\"size\":BYTES,\"mtime\":\"YYYY-MM-DDThh:mm:ss.nnnnnnnnnZ\",\n"
    "                  \"confirmed\":\"bytes\"|\"digest\"},...]} (\"confirmed\" in the content "
    "mode:\n"
    "                  bytes compared in this search, or digests that earlier searches\n"
    "                  recorded of files that have not changed since);\n"
    "                  a byte of a path that is not UTF-8, 0xXY, is written as \\udcXY (read\n"
    "                  it back with Python's errors=\"surrogateescape\")\n"
    "  -q, --quiet     no progress line (it is only ever shown when standard error is a\n"
    "                  terminal)\n"
    "  --summary       end with a line on standard error: the groups, their files, the bytes\n"
    "                  that all files but the first of each group take, and the number of\n"
    "                  files and folders that could not be looked at\n"
    "  --no-cache      neither use nor update the digest cache\n"
    "  --cache-file PATH\n"
    "                  keep the digest cache in PATH instead of\n"
    "                  $XDG_CACHE_HOME/dopplet/digests.sqlite (~/.cache/dopplet/...)\n"
    "  --pairwise      compare the contents of every pair of files in turn (slow; the\n"
    "                  reference that benchmarks measure the default comparison against)\n"
    "  --version       show the version\n"
    "  -h, --help      show this text\n"
    "\n"
    "Short options can be combined: -q0 is -q -0.\n"
    "\n"
    "Filters (a file or folder left out is never read, nor named as skipped):\n"
    "  --min-size N    leave out files smaller than N bytes\n"
    "  --max-size N    leave out files larger than N bytes; N may end in K, M or G for\n"
    "                  units of 1024, 1024^2 or 1024^3 bytes (--min-size 1M: 1048576 bytes\n"
    "                  and more)\n"
    "  --exclude PATTERN\n"
    "                  leave out the files and folders whose name matches PATTERN (*.tmp,\n"
    "                  node_modules, .git); a PATTERN with a / is matched against the whole\n"
    "                  path (*/build/*), and one that ends with a / leaves out folders\n"
    "                  only (node_modules/). * matches any characters, / included, ? one\n"
    "                  character, [...] one of a set; case counts; may be given again\n"
    "  --no-empty      leave out empty files\n"
    "  --no-hidden     leave out files and folders whose name starts with a dot\n"
    "The FOLDERs given are always searched, whatever their names.\n"
    "\n"
    "Actions on the surplus copies of each group (nothing is changed without one of them):\n"
    "  --trash         move them to the trash\n"
    "  --link hard|clone\n"
    "                  replace each with a hard link to the copy that stays, or with a\n"
    "                  copy-on-write clone of it (btrfs, XFS); the copy's own file goes to\n"
    "                  the trash, and its path never goes missing\n"
    "  --keep first|oldest|newest|shortest\n"
    "                  the copy that stays when no --protect covers one: the first found\n"
    "                  (the default), the oldest or newest by modification time, or the one\n"
    "                  with the shortest path\n"
    "  --protect TEXT  every file whose full path contains TEXT (letters in any case) stays;\n"
    "                  may be given again\n"
    "  -n, --dry-run   say what the action would do, and change nothing\n"
    "Right before each file, it and the copy that stays are checked against what the search\n"
    "found and their bytes are compared; a file that changed, lies on another file system,\n"
    "has another owner, mode, extended attributes or ACLs than its hard link would give it,\n"
    "or whose folder cannot be written is refused and left as it was. A hard link already to\n"
    "the copy that stays is left alone. One line per file done or refused, and a closing line\n"
    "with the counts, go to standard error. To undo, put the files back from the trash (for a\n"
    "link, remove the link first): they keep their original place there.\n"
    "\n"
    "Names compare ASCII letters without regard to case. Symbolic links are neither followed\n"
    "nor reported; FIFOs, sockets and devices are never opened; the trash is not searched.\n"
    "A folder reached under several names (inside another one given, through a symbolic link\n"
    "given as a folder, a bind mount) is searched once. Two hard links to one file never form\n"
    "a group with each other; in the content mode such a file is listed once, under the first\n"
    "name found. Each file or folder that could not be looked at is named on standard error,\n"
    "one line each, with the reason. The closing message goes to standard error.\n"
    "Ctrl+C stops the search; the groups found so far stay printed.\n"
    "Exit status: 0 finished, 1 stopped (or a content search that found no file at all),\n"
    "2 error (also when the output cannot be written) or bad arguments, 3 finished but some\n"
    "files or folders could not be looked at, or the action refused some files.\n";

// The window's stand-in: hand-overs run on the worker thread itself, one at a time.
class PrintingHost final : public search::SearchHost {
  public:
    // `progress`, when given, is shown on one line of standard error.
    // `actions`, when given, acts on each group after it is printed.
    PrintingHost(std::vector<std::string> folders, search::ResultTable& results,
                 cli::OutputFormat format, const search::ProgressCounters* progress,
                 cli::GroupActions* actions)
        : m_folders(std::move(folders)),
          m_results(results),
          m_format(format),
          m_progress(progress),
          m_actions(actions) {}

    // Brings the progress line up to date, at most ten times a second.
    void ShowProgress() {
        // Called from main's wait loop. The mutex is needed because hand-overs from the worker
        // draw and clear the same terminal line.
        std::lock_guard lock(m_mutex);
        DrawProgress();
    }

    // Each hand-over runs on the calling worker thread under the mutex, so it never overlaps
    // ShowProgress or OutputFailed on the main thread.
    void RunOnWindowThread(const std::function<void()>& procedure) override {
        std::lock_guard lock(m_mutex);
        procedure();
    }

    // Clears the line and drops the progress pointer for good, so no progress line is drawn after
    // the message. Standard output is flushed first so the groups already printed come out before
    // the message.
    void ShowMessage(const std::string& text) override {
        {
            std::lock_guard lock(m_mutex);
            ClearProgress();
            m_progress = nullptr;
            FlushOutput();
        }
        std::fprintf(stderr, "%s\n", text.c_str());
        // Written without the lock. ExitStatus compares it with the finished and stopped texts
        // once main's wait loop has ended.
        m_lastMessage = text;
    }

    std::vector<std::string> SearchStarted() override { return m_folders; }
    void StatusUpdate(const search::StatusReport& report) override {
        // Hand-overs run with the mutex held.
        m_phase = report.PhaseText;
        DrawProgress();
    }
    void SearchFinished() override {}

    void PostGroupRow(int groupIndex) override {
        // Groups with fewer than two members are neither counted nor written. After an output
        // failure nothing more is counted, written or acted on, yet the members are still freed.
        search::ResultGroup& group = m_results.Group(groupIndex);
        if (group.MemberCount >= 2 && !m_outputFailed) {
            m_tally.Count(group);
            ClearProgress();
            cli::WriteGroup(stdout, group, m_format);
            // ferror reports a failed write into the stream. A full disk may only show at a flush
            // or at the close.
            NoteOutputError(std::ferror(stdout) != 0);
            if (m_actions != nullptr) {
                // Flushing before Act puts the group's paths out ahead of the action's lines on
                // standard error.
                FlushOutput();
                m_actions->Act(group);
            }
        }
        // Unlike the window, the finder never comes back to a group it has printed.
        std::vector<search::ResultMember>().swap(group.Members);
    }

    void PathSkipped(const search::SkippedPath& skipped) override {
        // Hand-overs run with the mutex held.
        ClearProgress();
        std::fprintf(stderr, "dopplet-find: %s\n", cli::SkippedLine(skipped).c_str());
        // Any skipped path turns a finished search's exit status into 3.
        ++m_skipped;
    }

    // True once a group could not be written; the search should stop then.
    bool OutputFailed() {
        // Polled by main's wait loop, which requests the stop when this turns true.
        std::lock_guard lock(m_mutex);
        return m_outputFailed;
    }

    // Writes what standard output still holds; false, with a message, when some output was lost.
    bool FinishOutput() {
        // Closes standard output after the flush, since fclose can report a failure that no flush
        // showed. The text printed is for the first errno saved by NoteOutputError.
        FlushOutput();
        NoteOutputError(std::fclose(stdout) != 0);
        if (m_outputFailed) {
            std::fprintf(stderr, "dopplet-find: cannot write the output: %s\n",
                         std::strerror(m_outputError));
        }
        return !m_outputFailed;
    }

    // The --summary line.
    std::string Summary() const { return cli::SummaryLine(m_tally, m_skipped); }

    // A lost output gives 2 above all. Otherwise the last message decides: finished gives 0, or 3
    // when a path was skipped or an action refused a file; stopped gives 1; any other message
    // gives 2.
    int ExitStatus() const {
        if (m_outputFailed) {
            return 2;
        }
        if (m_lastMessage == search::kMessageFinished) {
            return m_skipped > 0 || (m_actions != nullptr && m_actions->AnyRefused()) ? 3 : 0;
        }
        return m_lastMessage == search::kMessageStopped ? 1 : 2;
    }

  private:
    // Writes the phase and the counters over the progress line when a tenth of a second has
    // passed since the last time. Called with the mutex held.
    void DrawProgress() {
        // Nothing is drawn when progress is off or before the first phase text. Calls at 0, 60 and
        // 120 ms draw only at 0 and 120.
        const auto now = std::chrono::steady_clock::now();
        if (m_progress == nullptr || m_phase.empty() ||
            now - m_lastDrawn < std::chrono::milliseconds(100)) {
            return;
        }
        m_lastDrawn = now;
        // "\r" goes back to the line's start and "\033[K" erases to its end, so a shorter line
        // leaves no tail of the one before.
        std::fprintf(stderr, "\r%s\033[K", cli::ProgressLine(m_phase, *m_progress).c_str());
        std::fflush(stderr);
        m_progressShown = true;
    }

    // Remembers the first failure of standard output, with errno.
    void NoteOutputError(bool failed) {
        // Only the first failure is kept, so its errno survives later calls that may change errno.
        if (failed && !m_outputFailed) {
            m_outputFailed = true;
            m_outputError = errno;
        }
    }

    // Hands standard output's buffer to the system; a full disk shows here at the latest.
    void FlushOutput() {
        // After a failure no further flush is tried.
        if (!m_outputFailed) {
            NoteOutputError(std::fflush(stdout) != 0 || std::ferror(stdout) != 0);
        }
    }

    // Takes the progress line off the terminal, so that a group or a message starts on a clean
    // line. Called with the mutex held.
    void ClearProgress() {
        if (m_progressShown) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
            m_progressShown = false;
        }
    }

    // Held by ShowProgress, OutputFailed and every hand-over, which guards the progress line, the
    // output state and the counters.
    std::mutex m_mutex;
    std::vector<std::string> m_folders;
    search::ResultTable& m_results;
    cli::OutputFormat m_format;
    // Null when quiet or when standard error is not a terminal, and set to null by ShowMessage.
    const search::ProgressCounters* m_progress;
    cli::GroupActions* m_actions;
    // Starts at the clock's epoch, so the first draw is never held back.
    std::chrono::steady_clock::time_point m_lastDrawn{};
    bool m_progressShown = false;
    std::string m_phase;
    std::string m_lastMessage;
    long long m_skipped = 0;  // files and folders named as skipped
    cli::GroupTally m_tally;
    bool m_outputFailed = false;
    int m_outputError = 0;
};

// An absolute path without empty or "." components and without a final separator.
std::string AbsoluteFolder(const std::string& folder) {
    // A relative folder is first joined to the current folder; of the list FolderLevels returns,
    // only the last entry is kept.
    return platform::FolderLevels(platform::IsAbsolute(folder)
                                      ? folder
                                      : platform::JoinPath(platform::CurrentFolder(), folder))
        .back();
}

// The order of the window's target list: the locale's collation, so that a folder comes before
// the folders inside it.
void SortLikeTargetList(std::vector<std::string>& folders) {
    if (folders.size() < 2) {
        return;  // Loading the locale's collation costs memory that one folder does not need.
    }
    // Takes the collation from the environment; strcoll then compares by it.
    std::setlocale(LC_COLLATE, "");
    std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
        const int order = std::strcoll(a.c_str(), b.c_str());
        // Texts the locale ranks as equal are ordered by their bytes, which keeps the ordering
        // strict and repeatable.
        return order != 0 ? order < 0 : a < b;
    });
}

// Every argument problem exits with status 2.
int UsageError(const std::string& problem) {
    std::fprintf(stderr, "dopplet-find: %s\nTry 'dopplet-find --help' for more information.\n",
                 problem.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    platform::UseOneMemoryArena();
    platform::RaiseOpenFileLimit();
    platform::PrepareStandardStreams();
    // Help, version and usage are handled before any folder is checked, so --help works even when
    // the folders given do not exist.
    const cli::FindArguments arguments =
        cli::ParseFindArguments(platform::CommandLineArguments(argc, argv));
    if (arguments.Request == cli::FindRequest::Help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (arguments.Request == cli::FindRequest::Version) {
        std::puts("dopplet-find " DOPPLET_VERSION);
        return 0;
    }
    if (arguments.Request == cli::FindRequest::Usage) {
        return UsageError(arguments.Problem);
    }
    const int mode = arguments.Mode;
    const search::ContentComparison comparison = arguments.Comparison;
    const cli::OutputFormat format = arguments.Format;
    const bool quiet = arguments.Quiet;
    std::vector<std::string> folders;
    // Made absolute before the checks, so the messages name absolute paths.
    for (const std::string& folder : arguments.Folders) {
        folders.push_back(AbsoluteFolder(folder));
    }
    if (!platform::StandardOutputIsOpen()) {
        // A file opened later would take the closed descriptor's number.
        std::fputs("dopplet-find: standard output is closed\n", stderr);
        return 2;
    }
    for (const std::string& folder : folders) {
        // Checked in the order given; the first missing folder or non-folder ends the run with
        // status 2 before any search starts.
        if (!platform::Exists(folder)) {
            return UsageError(folder + ": " +
                              std::make_error_code(std::errc::no_such_file_or_directory).message());
        }
        if (!platform::IsFolder(folder)) {
            return UsageError("not a folder: " + folder);
        }
    }
    // Sorted only after the checks, so the order given decides just which bad folder is reported.
    SortLikeTargetList(folders);

    // From here on, Ctrl+C is only noted; the wait loop polls WasInterrupted and asks the search
    // to stop.
    platform::CatchInterrupt();
    search::ResultTable results;
    search::ProgressCounters progress;
    std::optional<cli::GroupActions> actions;
    if (arguments.Action != cli::FindAction::None) {
        // Built only for --trash or --link. Otherwise the host gets a null pointer, which also
        // keeps refusals out of the exit status.
        actions.emplace(arguments, stderr);
    }
    PrintingHost host(folders, results, format,
                      !quiet && platform::StandardErrorIsTerminal() ? &progress : nullptr,
                      actions ? &*actions : nullptr);
    auto* job = new search::SFileSearch(host, results, progress);
    // The settings go in before Resume starts the work.
    job->SetMode(mode);
    job->SetContentComparison(comparison);
    job->SetFilter(arguments.Filter);
    job->SetResultDates(false);  // the window's date texts are never printed
#ifdef DOPPLET_DIGEST_CACHE
    std::shared_ptr<cache::DigestCache> digests;
    // The cache is used only for a content search with the default comparison, so --pairwise,
    // --mode stem or name, and --no-cache all run without it.
    if (arguments.UseCache && mode == search::kCompareContent &&
        comparison == search::ContentComparison::Classes) {
        digests = std::make_shared<cache::DigestCache>(
            arguments.CacheFile.empty() ? cache::DefaultCacheFile() : arguments.CacheFile);
        job->SetContentMemory(digests);
    }
#endif
    // Held by main, so it can wait for the end and request a stop apart from the job.
    const std::shared_ptr<search::SearchSignal> signal = job->Signal();
    // A false Resume is reported as out of memory and ends with status 2 without waiting.
    if (!job->Resume()) {
        std::fprintf(stderr, "%s\n%s\n", search::kMessageOutOfMemory, search::kMessageError);
        return 2;
    }
    // Wakes at least every 100 ms to check for Ctrl+C or failed output and to redraw. The loop
    // ends when the search signals its end, which it also does after a requested stop.
    while (!signal->WaitForEnd(std::chrono::milliseconds(100))) {
        if (platform::WasInterrupted() || host.OutputFailed()) {
            signal->RequestStop();
        }
        host.ShowProgress();
    }
    // Runs after the search has ended, so no hand-over writes while standard output closes; its
    // result shows again in ExitStatus.
    host.FinishOutput();
#ifdef DOPPLET_DIGEST_CACHE
    if (digests) {
        // WhileWriting tells apart a search that had the cache but could not save to it from one
        // that ran without it.
        if (const cache::Problem problem = digests->FirstProblem()) {
            std::fprintf(stderr, "dopplet-find: %s: %s (%s)\n",
                         problem.WhileWriting ? "the digest cache was not updated"
                                              : "searched without the digest cache",
                         cache::FaultText(problem.Kind).c_str(), digests->Path().c_str());
        }
    }
#endif
    // Printed after every group and message, so it is the last line but for the action summary.
    if (arguments.Summary) {
        std::fprintf(stderr, "dopplet-find: %s\n", host.Summary().c_str());
    }
    if (actions) {
        std::fprintf(stderr, "dopplet-find: %s\n", actions->SummaryLine().c_str());
    }
    // The cache problem and the summaries printed above do not change the exit status.
    return host.ExitStatus();
}
