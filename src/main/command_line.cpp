/*
 * Reads the window program's command line. WithoutToolkitOptions drops the options that Qt takes
 * for itself, and ParseWindowArguments reads the arguments left to right, stopping at the first
 * help, version or bad argument. Each folder it keeps becomes an absolute path.
 */
#include "main/command_line.h"

#include <algorithm>
#include <string_view>

#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/system_paths.h"

const char kWindowUsage[] =
    "Usage: dopplet [FOLDER...]\n"
    "\n"
    "Opens the window of Dopplet, which finds files that are the same in the folders you\n"
    "choose and all their subfolders. Each FOLDER is added to the search targets, once, and\n"
    "the search targets page is shown.\n"
    "\n"
    "  --version   show the version\n"
    "  -h, --help  show this text\n"
    "\n"
    "Qt's own options, such as -platform, are taken as well. dopplet-find runs the same\n"
    "search without a window.\n";

namespace {

// Builds a result that carries only the request and, for Usage, the problem; its folder list stays
// empty.
WindowArguments Only(WindowRequest request, std::string problem = {}) {
    WindowArguments only;
    only.Request = request;
    only.Problem = std::move(problem);
    return only;
}

// A relative folder is first joined to the current folder. The last entry that FolderLevels gives
// is then taken as the folder in its normalized form.
std::string AbsoluteFolder(const std::string& folder) {
    return platform::FolderLevels(platform::IsAbsolute(folder)
                                      ? folder
                                      : platform::JoinPath(platform::CurrentFolder(), folder))
        .back();
}

// The options that Qt's application and its platforms take, "-name" or "--name"; the first ones
// are followed by a value, which may also be given as "-name=value".
constexpr std::string_view kToolkitOptionsWithValue[] = {"platform",        "platformpluginpath",
                                                         "platformtheme",   "plugin",
                                                         "qwindowgeometry", "geometry",
                                                         "qwindowtitle",    "title",
                                                         "qwindowicon",     "icon",
                                                         "display",         "name",
                                                         "session",         "style",
                                                         "stylesheet",      "qmljsdebugger",
                                                         "graphicssystem"};
constexpr std::string_view kToolkitFlags[] = {"reverse", "widgetcount", "testability",
                                              "nograb",  "dograb",      "sync"};

}  // namespace

std::vector<std::string> WithoutToolkitOptions(const std::vector<std::string>& arguments) {
    std::vector<std::string> left;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& arg = arguments[index];
        // Everything from "--" on is kept, the marker included, so that ParseWindowArguments still
        // sees it and reads what follows as folders.
        if (arg == "--") {
            left.insert(left.end(), arguments.begin() + static_cast<std::ptrdiff_t>(index),
                        arguments.end());
            break;
        }
        std::string_view name = arg;
        if (!name.starts_with('-')) {
            left.push_back(arg);
            continue;
        }
        // "-style" and "--style" name the same option. A lone "-" becomes an empty name, which
        // matches nothing and is kept.
        name.remove_prefix(name.starts_with("--") ? 2 : 1);
        const std::size_t equals = name.find('=');
        const std::string_view bare = name.substr(0, equals);
        const auto named = [bare](std::string_view option) { return option == bare; };
        if (std::ranges::any_of(kToolkitOptionsWithValue, named)) {
            // Without "=", the value is the next argument: "-platform offscreen" drops both words.
            // An option at the very end with no value moves the index past the end, which ends the
            // loop.
            if (equals == std::string_view::npos) {
                ++index;  // its value
            }
        } else if (equals != std::string_view::npos || !std::ranges::any_of(kToolkitFlags, named)) {
            left.push_back(arg);
        }
    }
    return left;
}

WindowArguments ParseWindowArguments(const std::vector<std::string>& arguments) {
    WindowArguments parsed;
    bool optionsEnded = false;
    for (const std::string& arg : arguments) {
        if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            return Only(WindowRequest::Help);
        }
        if (!optionsEnded && arg == "--version") {
            return Only(WindowRequest::Version);
        }
        // After "--", even "--help" or "-x" is read as a folder name.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.starts_with("-") && arg != "-") {
            return Only(WindowRequest::Usage, "unknown option: " + arg);
        } else if (arg.empty() || !platform::IsFolder(arg)) {
            return Only(WindowRequest::Usage, "not a folder: " + arg);
        } else {
            parsed.Folders.push_back(AbsoluteFolder(arg));
        }
    }
    return parsed;
}
