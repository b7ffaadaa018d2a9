// dopplet-find's filter options, read from its command line.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "platform/codepage.h"
#include "search/search_filter.h"

namespace {

using cli::FindRequest;

// ParseSize takes plain decimal digits with at most one suffix, K or k, M or G, each a further
// factor of 1024. It rejects everything else, and any value past 63 bits. 8589934591 is 2^33 - 1,
// so 8589934591G is 2^63 - 2^30 and fits, while 8589934592G is exactly 2^63. 9999999999999999999
// is already past 2^63 - 1 without a suffix.
TEST(FindFilterArguments, ReadsSizesInUnitsOf1024) {
    struct Case {
        const char* Text;
        bool Valid;
        std::int64_t Size;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"1048576", true, 1048576},
        {"1K", true, 1024},
        {"1k", true, 1024},
        {"1M", true, 1048576},
        {"3G", true, 3LL << 30},
        {"007", true, 7},
        {"999999999999999999", true, 999999999999999999},
        {"8589934591G", true, 8589934591LL << 30},  // the largest that 63 bits hold
        {"8589934592G", false, 0},
        {"9999999999999999999", false, 0},
        {"", false, 0},
        {"M", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {"1.5M", false, 0},
        {"1MB", false, 0},
        {"1T", false, 0},
        {" 1", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // Starting from -5 means a parser that returned true without writing the result fails the
        // check below. After a rejected text, the value is not checked at all.
        std::int64_t size = -5;
        EXPECT_EQ(cli::ParseSize(c.Text, size), c.Valid);
        if (c.Valid) {
            EXPECT_EQ(size, c.Size);
        }
    }
}

// Both spellings of a valued option are accepted: --name value and --name=value. Repeated
// --exclude options collect in order. Everything after -- counts as a folder even when it looks
// like an option, as the second folder shows.
TEST(FindFilterArguments, FillsTheFilter) {
    const cli::FindArguments parsed = cli::ParseFindArguments(
        {"--min-size", "1M", "--max-size=2G", "--exclude", "*.tmp", "--exclude=.git", "--no-empty",
         "--no-hidden", "dir", "--", "--exclude"});
    // ASSERT stops the test on a failed parse and prints the parser's problem text, since the
    // filter fields below would mean nothing then.
    ASSERT_EQ(parsed.Request, FindRequest::Search) << parsed.Problem;
    EXPECT_EQ(parsed.Filter.MinSize, 1 << 20);
    EXPECT_EQ(parsed.Filter.MaxSize, 2LL << 30);
    EXPECT_EQ(parsed.Filter.Excluded, (std::vector<std::string>{"*.tmp", ".git"}));
    EXPECT_FALSE(parsed.Filter.EmptyFiles);
    EXPECT_FALSE(parsed.Filter.HiddenFiles);
    EXPECT_EQ(parsed.Folders, (std::vector<std::string>{"dir", "--exclude"}));
}

// With only a folder given, the filter keeps every size, excludes no names and keeps both empty
// and hidden files.
TEST(FindFilterArguments, LeavesTheDefaultFilterWithoutOptions) {
    const cli::FindArguments parsed = cli::ParseFindArguments({"dir"});
    EXPECT_EQ(parsed.Filter.MinSize, 0);
    EXPECT_EQ(parsed.Filter.MaxSize, search::SearchFilter::kNoLimit);
    EXPECT_TRUE(parsed.Filter.Excluded.empty());
    EXPECT_TRUE(parsed.Filter.EmptyFiles);
    EXPECT_TRUE(parsed.Filter.HiddenFiles);
}

// Each bad command line must end in a usage request with exactly this problem text. An empty value
// after = is reported as a bad size with nothing after the colon, but --exclude has its own
// message for it. An unknown option is named without its =value part.
TEST(FindFilterArguments, NamesBadValues) {
    struct Case {
        std::vector<std::string> Arguments;
        const char* Problem;
    };
    const Case cases[] = {
        {{"dir", "--min-size"}, "--min-size needs a value"},
        {{"dir", "--exclude"}, "--exclude needs a value"},
        {{"--max-size", "lots", "dir"}, "bad size for --max-size: lots"},
        {{"--min-size=", "dir"}, "bad size for --min-size: "},
        {{"--exclude=", "dir"}, "--exclude needs a pattern"},
        {{"--min-size", "2M", "--max-size", "1M", "dir"}, "--min-size is larger than --max-size"},
        // Sizes that cannot both hold are named before a missing folder, so that adding the
        // folder does not bring up a second problem.
        {{"--min-size", "2M", "--max-size", "1M"}, "--min-size is larger than --max-size"},
        {{"--min-sizes=1", "dir"}, "unknown option: --min-sizes"},
        {{"--no-empty=yes", "dir"}, "--no-empty takes no value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Problem);
        const cli::FindArguments parsed = cli::ParseFindArguments(c.Arguments);
        EXPECT_EQ(parsed.Request, FindRequest::Usage);
        EXPECT_EQ(parsed.Problem, c.Problem);
    }
}

// A pattern ending in a separator leaves out folders only, whether it ends in / or in the system's
// separator; without that ending it also hits files. A / inside a pattern matches the system's
// separator in the path, as the last case shows. A pattern that is only a separator matches no
// folder here.
TEST(FindFilterArguments, APatternEndingWithASeparatorLeavesOutFoldersOnly) {
    // Paths are built with platform::kSeparator so the cases hold whichever separator the system
    // uses.
    const std::string sep(1, platform::kSeparator);
    const std::string modules = sep + "a" + sep + "node_modules";
    const std::string build = sep + "a" + sep + "build";
    struct Case {
        const char* What;
        std::string Pattern;
        std::string Name;
        std::string Path;
        bool Folder;
        bool LeftOut;
    };
    const Case cases[] = {
        {"a folder's name", "node_modules/", "node_modules", modules, true, true},
        {"a file's name", "node_modules/", "node_modules", modules, false, false},
        {"the name alone still", "node_modules", "node_modules", modules, false, true},
        {"a folder's path", "*/build/", "build", build, true, true},
        {"a file's path", "*/build/", "build", build, false, false},
        {"another folder", "node_modules/", "build", build, true, false},
        {"the separator alone", "/", "build", build, true, false},
        {"the system's separator", "node_modules" + sep, "node_modules", modules, true, true},
        {"a path with /", "*/a/build", "build", build, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        search::SearchFilter filter;
        filter.Excluded = {c.Pattern};
        EXPECT_EQ(filter.LeavesOutName(c.Name, c.Path, c.Folder), c.LeftOut);
    }
}

}  // namespace
