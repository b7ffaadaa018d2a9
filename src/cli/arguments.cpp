/*
 * Parses dopplet-find's command line into FindArguments using a table of options, each bound to a
 * setter. ParseFindArguments walks the arguments from left to right and passes each one that
 * starts with a dash (other than "-", and only before "--") to ReadOptions. ReadOptions finds the
 * long or short entries in kOptions and hands the option's name and value to that entry's Set. The
 * setters write into one shared Reading. Reading also remembers the option, as typed, that chose
 * the format, the action and the first action-only tuning, so a conflict can name them. After the
 * loop come the rules that span several options: the size range, tuning without an action, and at
 * least one folder.
 */
#include "cli/arguments.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

namespace cli {

namespace {

// What has been read so far.
struct Reading {
    // Starts from FindArguments' defaults; each setter changes only the fields of its own option.
    FindArguments Parsed;
    std::string FormatOption;  // the option that chose the output format, as it was given
    std::string ActionOption;  // the option that chose the action, as it was given
    std::string ActionTuning;  // the first option that only an action heeds, as it was given
};

// Applies an option, given as `name`, with its value (empty for an option without one) to
// `reading`; returns the problem, or an empty text.
using Apply = std::string (*)(Reading& reading, const std::string& name, const std::string& value);

// One row of kOptions: the long name, matched exactly; the short letter; whether a value is
// consumed; and the setter, which receives the name as it was typed so that messages can quote it.
struct Option {
    std::string_view Long;  // "--mode"
    char Short;             // '0'; 0 for none
    bool TakesValue;
    Apply Set;
};

// Leaving Search ends the parse: ReadOptions and ParseFindArguments both return as soon as Request
// is Help or Version.
std::string SetRequest(Reading& reading, FindRequest request) {
    reading.Parsed.Request = request;
    return {};
}

// One output format per run: a second, different one is a problem.
std::string SetFormat(Reading& reading, const std::string& name, OutputFormat format) {
    // Repeating the same format passes. Because FormatOption is overwritten below, a later
    // conflict names the latest spelling: "-0 --null --json" gives "--null and --json cannot be
    // used together".
    if (!reading.FormatOption.empty() && reading.Parsed.Format != format) {
        return reading.FormatOption + " and " + name + " cannot be used together";
    }
    reading.FormatOption = name;
    reading.Parsed.Format = format;
    return {};
}

std::string SetMode(Reading& reading, const std::string&, const std::string& value) {
    // Values match exactly and in lower case, so "Content" is an unknown mode.
    if (value == "content") {
        reading.Parsed.Mode = search::kCompareContent;
    } else if (value == "stem") {
        reading.Parsed.Mode = search::kCompareStem;
    } else if (value == "name") {
        reading.Parsed.Mode = search::kCompareName;
    } else {
        return "unknown mode: " + value;
    }
    return {};
}

// One action per run.
std::string SetAction(Reading& reading, const std::string& name, FindAction action) {
    // Compares option names, not actions. So --trash given twice passes, and so does --link given
    // twice with different values, where the later value wins in Link.
    if (!reading.ActionOption.empty() && reading.ActionOption != name) {
        return reading.ActionOption + " and " + name + " cannot be used together";
    }
    reading.ActionOption = name;
    reading.Parsed.Action = action;
    return {};
}

// Keeps only the first action-only option met. For "--dry-run --keep oldest" without an action,
// the closing message names --dry-run.
std::string NoteTuning(Reading& reading, const std::string& name) {
    if (reading.ActionTuning.empty()) {
        reading.ActionTuning = name;
    }
    return {};
}

// --link both sets the kind and chooses the Link action, so "--trash --link hard" is refused by
// SetAction.
std::string SetLink(Reading& reading, const std::string& name, const std::string& value) {
    if (value == "hard") {
        reading.Parsed.Link = platform::LinkKind::Hard;
    } else if (value == "clone") {
        reading.Parsed.Link = platform::LinkKind::Clone;
    } else {
        return "unknown link kind: " + value + " (hard or clone)";
    }
    return SetAction(reading, name, FindAction::Link);
}

// A keep rule counts as tuning, so without --trash or --link it ends in a usage problem after the
// loop.
std::string SetKeep(Reading& reading, const std::string& name, const std::string& value) {
    if (value == "first") {
        reading.Parsed.Keep = func::KeepRule::FirstFound;
    } else if (value == "oldest") {
        reading.Parsed.Keep = func::KeepRule::Oldest;
    } else if (value == "newest") {
        reading.Parsed.Keep = func::KeepRule::Newest;
    } else if (value == "shortest") {
        reading.Parsed.Keep = func::KeepRule::ShortestPath;
    } else {
        return "unknown keep rule: " + value + " (first, oldest, newest or shortest)";
    }
    return NoteTuning(reading, name);
}

// On failure ParseSize returns before assigning, so the filter field keeps its earlier value.
std::string SetSize(std::int64_t& size, const std::string& name, const std::string& value) {
    return ParseSize(value, size) ? std::string() : "bad size for " + name + ": " + value;
}

// LongOption and ShortOption scan this table in order and return the first match. The lambdas
// capture nothing, so they convert to the Apply pointer, which lets the table be constexpr.
constexpr Option kOptions[] = {
    {"--help", 'h', false,
     [](Reading& r, const std::string&, const std::string&) {
         return SetRequest(r, FindRequest::Help);
     }},
    {"--version", 0, false,
     [](Reading& r, const std::string&, const std::string&) {
         return SetRequest(r, FindRequest::Version);
     }},
    {"--mode", 0, true, SetMode},
    {"--null", '0', false,
     [](Reading& r, const std::string& name, const std::string&) {
         return SetFormat(r, name, OutputFormat::Null);
     }},
    {"--json", 0, false,
     [](Reading& r, const std::string& name, const std::string&) {
         return SetFormat(r, name, OutputFormat::Json);
     }},
    {"--quiet", 'q', false,
     [](Reading& r, const std::string&, const std::string&) {
         r.Parsed.Quiet = true;
         return std::string();
     }},
    {"--summary", 0, false,
     [](Reading& r, const std::string&, const std::string&) {
         r.Parsed.Summary = true;
         return std::string();
     }},
    // The search filter.
    {"--min-size", 0, true,
     [](Reading& r, const std::string& name, const std::string& value) {
         return SetSize(r.Parsed.Filter.MinSize, name, value);
     }},
    {"--max-size", 0, true,
     [](Reading& r, const std::string& name, const std::string& value) {
         return SetSize(r.Parsed.Filter.MaxSize, name, value);
     }},
    {"--exclude", 0, true,
     [](Reading& r, const std::string& name, const std::string& value) {
         // Refuses "--exclude=" and an empty next argument; repeated patterns are appended in the
         // order given.
         if (value.empty()) {
             return name + " needs a pattern";
         }
         r.Parsed.Filter.Excluded.push_back(value);
         return std::string();
     }},
    {"--no-empty", 0, false,
     [](Reading& r, const std::string&, const std::string&) {
         r.Parsed.Filter.EmptyFiles = false;
         return std::string();
     }},
    {"--no-hidden", 0, false,
     [](Reading& r, const std::string&, const std::string&) {
         r.Parsed.Filter.HiddenFiles = false;
         return std::string();
     }},
    // What to do with the surplus copies.
    {"--trash", 0, false,
     [](Reading& r, const std::string& name, const std::string&) {
         return SetAction(r, name, FindAction::Trash);
     }},
    {"--link", 0, true, SetLink},
    {"--keep", 0, true, SetKeep},
    {"--protect", 0, true,
     [](Reading& r, const std::string& name, const std::string& value) {
         // Each --protect adds one text and counts as tuning, so it also needs an action.
         if (value.empty()) {
             return name + " needs a path";
         }
         r.Parsed.Protected.push_back(value);
         return NoteTuning(r, name);
     }},
    {"--dry-run", 'n', false,
     [](Reading& r, const std::string& name, const std::string&) {
         // A dry run only matters with an action, so it too is noted as tuning.
         r.Parsed.DryRun = true;
         return NoteTuning(r, name);
     }},
    // The digest cache.
    {"--no-cache", 0, false,
     [](Reading& r, const std::string&, const std::string&) {
         r.Parsed.UseCache = false;
         return std::string();
     }},
    {"--cache-file", 0, true,
     [](Reading& r, const std::string& name, const std::string& value) {
         if (value.empty()) {
             return name + " needs a path";
         }
         r.Parsed.CacheFile = value;
         return std::string();
     }},
    {"--pairwise", 0, false,
     [](Reading& r, const std::string&, const std::string&) {
         r.Parsed.Comparison = search::ContentComparison::Pairwise;
         return std::string();
     }},
};

// Compares the whole text before any '='. So "--mod" is unknown rather than taken as an
// abbreviation of --mode.
const Option* LongOption(std::string_view name) {
    for (const Option& option : kOptions) {
        if (option.Long == name) {
            return &option;
        }
    }
    return nullptr;
}

// Rows whose Short is 0 are skipped, so they are reachable only by their long name.
const Option* ShortOption(char letter) {
    for (const Option& option : kOptions) {
        if (option.Short != 0 && option.Short == letter) {
            return &option;
        }
    }
    return nullptr;
}

// A Usage result carries only the problem; every option read so far is dropped.
FindArguments UsageProblem(std::string problem) {
    FindArguments usage;
    usage.Request = FindRequest::Usage;
    usage.Problem = std::move(problem);
    return usage;
}

// Help and Version return a fresh FindArguments, so options read earlier are dropped and later
// ones are never read.
FindArguments Only(FindRequest request) {
    FindArguments only;
    only.Request = request;
    return only;
}

// Reads the options in arguments[at], and the value that follows it if one of them takes one;
// moves `at` to the last argument used. Returns the problem, or an empty text.
std::string ReadOptions(const std::vector<std::string>& arguments, std::size_t& at,
                        Reading& reading) {
    const std::string& arg = arguments[at];
    // The value of `option` given as `name`: `attached` if there is one, else the next argument.
    const auto apply = [&](const Option& option, const std::string& name,
                           std::optional<std::string> attached) -> std::string {
        // A value attached with '=' to an option that takes none is a problem, e.g. "--quiet=1".
        if (!option.TakesValue) {
            return attached ? name + " takes no value" : option.Set(reading, name, {});
        }
        if (!attached) {
            // Consuming the next argument advances `at`, so the caller's loop skips it. That
            // argument is taken as it is, even when it starts with a dash ("--exclude -x"). As the
            // last argument, "--mode" fails here.
            if (at + 1 >= arguments.size()) {
                return name + " needs a value";
            }
            attached = arguments[++at];
        }
        return option.Set(reading, name, *attached);
    };
    // Splits at the first '=': "--mode=stem" gives the name "--mode" and the value "stem";
    // "--mode=" gives an empty value, which SetMode refuses.
    if (arg.starts_with("--")) {
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const Option* option = LongOption(name);
        if (option == nullptr) {
            return "unknown option: " + name;
        }
        return apply(
            *option, name,
            equals == std::string::npos ? std::nullopt : std::optional(arg.substr(equals + 1)));
    }
    // Short options, one letter each; one that takes a value takes the rest of the argument.
    for (std::size_t i = 1; i < arg.size(); ++i) {
        // For "-q0": '-q' sets Quiet, then '-0' sets the Null format under the name "-0".
        const std::string name = std::string("-") + arg[i];
        const Option* option = ShortOption(arg[i]);
        if (option == nullptr) {
            return "unknown option: " + name;
        }
        // A letter that takes a value ends the group: the remaining letters, or else the next
        // argument, are its value.
        if (option->TakesValue) {
            return apply(*option, name,
                         i + 1 < arg.size() ? std::optional(arg.substr(i + 1)) : std::nullopt);
        }
        // Stops at a letter that asked for help or version, so in "-hq" the q is never read.
        if (std::string problem = apply(*option, name, std::nullopt);
            !problem.empty() || reading.Parsed.Request != FindRequest::Search) {
            return problem;
        }
    }
    return {};
}

}  // namespace

// Example: "4K" gives shift 10, the text "4" and size 4096. "K" alone leaves an empty text and
// fails. A sign, a space or a decimal point fails the digit test.
bool ParseSize(std::string_view text, std::int64_t& size) {
    int shift = 0;
    if (!text.empty()) {
        switch (text.back()) {
            case 'K':
            case 'k':
                shift = 10;
                break;
            case 'M':
            case 'm':
                shift = 20;
                break;
            case 'G':
            case 'g':
                shift = 30;
                break;
            default:
                break;
        }
    }
    if (shift != 0) {
        text.remove_suffix(1);
    }
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
        return false;
    }
    // Eighteen digits stay below 2^60; the suffix may still carry the size past 63 bits.
    const std::int64_t number = std::stoll(std::string(text));
    // Checking against max >> shift before shifting keeps the shift from overflowing: with G the
    // limit is 2^33 - 1, so 8589934591G passes and 8589934592G fails.
    if (number > (std::numeric_limits<std::int64_t>::max() >> shift)) {
        return false;
    }
    size = number << shift;
    return true;
}

// Arguments that are "-" or do not start with a dash are folders wherever they stand, so "a -q b"
// gives folders a and b with Quiet set.
FindArguments ParseFindArguments(const std::vector<std::string>& arguments) {
    Reading reading;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
            reading.Parsed.Folders.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (std::string problem = ReadOptions(arguments, i, reading); !problem.empty()) {
            return UsageProblem(std::move(problem));
        } else if (reading.Parsed.Request != FindRequest::Search) {
            return Only(reading.Parsed.Request);
        }
    }
    const search::SearchFilter& filter = reading.Parsed.Filter;
    // kNoLimit stands for no maximum, so the check applies only when --max-size was given; equal
    // sizes pass.
    if (filter.MaxSize != search::SearchFilter::kNoLimit && filter.MinSize > filter.MaxSize) {
        return UsageProblem("--min-size is larger than --max-size");
    }
    // Options that only tune an action never start one on their own, with folders or without.
    if (reading.Parsed.Action == FindAction::None && !reading.ActionTuning.empty()) {
        return UsageProblem(reading.ActionTuning + " needs --trash or --link");
    }
    // Checked last, so with no folders a bad size range or an orphan tuning option is reported
    // first.
    if (reading.Parsed.Folders.empty()) {
        return UsageProblem("no folder given");
    }
    return reading.Parsed;
}

}  // namespace cli
