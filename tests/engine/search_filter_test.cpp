// The search filters: which files and folders the walk leaves out, in every compare mode.

#include "search/search_filter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "search/search.h"
#include "support/recording_host.h"
#include "support/temp_tree.h"

namespace {

using search::SearchFilter;
using testing_support::AsSets;
using testing_support::RecordingHost;
using testing_support::TempTree;
using Groups = std::set<std::set<std::string>>;

// A default filter with both size limits set; kNoLimit stands for an open maximum.
SearchFilter Sizes(std::int64_t min, std::int64_t max) {
    SearchFilter filter;
    filter.MinSize = min;
    filter.MaxSize = max;
    return filter;
}

SearchFilter Excluding(std::vector<std::string> patterns) {
    SearchFilter filter;
    filter.Excluded = std::move(patterns);
    return filter;
}

// Turns off one bool member of a default filter, chosen by member pointer: EmptyFiles or
// HiddenFiles.
SearchFilter Without(bool SearchFilter::*kind) {
    SearchFilter filter;
    filter.*kind = false;
    return filter;
}

// Each case is treated as a file and counts as left out if either the name test or the size test
// says so. Both limits are inclusive: 10 passes a minimum of 10 and a maximum of 10. Hiddenness is
// judged by the name's leading dot, not by hidden folders higher up. Patterns are case-sensitive,
// with *, ? and sets, and a plain name must match the whole name. /a/cache hits only that full
// path, * runs across folders, and an empty pattern hits nothing.
TEST(SearchFilter, DecidesByNamePathAndSize) {
    struct Case {
        const char* What;
        SearchFilter Filter;
        const char* Name;
        const char* Path;
        std::int64_t Size;
        bool LeftOut;
    };
    const Case cases[] = {
        {"the default", {}, ".hidden", "/a/.hidden", 0, false},
        {"below the minimum", Sizes(10, SearchFilter::kNoLimit), "f", "/f", 9, true},
        {"at the minimum", Sizes(10, SearchFilter::kNoLimit), "f", "/f", 10, false},
        {"at the maximum", Sizes(0, 10), "f", "/f", 10, false},
        {"above the maximum", Sizes(0, 10), "f", "/f", 11, true},
        {"an empty file", Without(&SearchFilter::EmptyFiles), "f", "/f", 0, true},
        {"a file of one byte", Without(&SearchFilter::EmptyFiles), "f", "/f", 1, false},
        {"a hidden name", Without(&SearchFilter::HiddenFiles), ".f", "/a/.f", 5, true},
        {"a hidden folder above", Without(&SearchFilter::HiddenFiles), "f", "/.a/f", 5, false},
        {"a star pattern", Excluding({"*.tmp"}), "x.tmp", "/a/x.tmp", 5, true},
        {"a star pattern, other ending", Excluding({"*.tmp"}), "x.tmpl", "/a/x.tmpl", 5, false},
        {"a plain name", Excluding({"node_modules"}), "node_modules", "/a/node_modules", 5, true},
        {"a plain name is whole", Excluding({"node_modules"}), "node_modules2", "/a/node_modules2",
         5, false},
        {"case counts", Excluding({"*.TMP"}), "x.tmp", "/a/x.tmp", 5, false},
        {"a question mark", Excluding({"?.o"}), "x.o", "/x.o", 5, true},
        {"a set", Excluding({"[ab].o"}), "c.o", "/c.o", 5, false},
        {"a dot pattern", Excluding({".git"}), ".git", "/a/.git", 5, true},
        {"any of several", Excluding({"a", "b", "c"}), "b", "/b", 5, true},
        {"a path pattern", Excluding({"/a/cache"}), "cache", "/a/cache", 5, true},
        {"a path pattern elsewhere", Excluding({"/a/cache"}), "cache", "/b/cache", 5, false},
        {"a star crosses folders", Excluding({"*/build/*.o"}), "x.o", "/a/build/sub/x.o", 5, true},
        {"an empty pattern", Excluding({""}), "f", "/f", 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(c.Filter.LeavesOutName(c.Name, c.Path, false) || c.Filter.LeavesOutSize(c.Size),
                  c.LeftOut);
    }
}

// Each name below stands twice, in "one" and in "two", with the same contents; a file that the
// filter leaves out costs its pair the group.
class FilteredTree {
  public:
    // Sizes per name: small 10 bytes, large 3000, empty 0, .dot 11, x.tmp 9, node_modules/m 8 and
    // .git/g 12. Each size limit below therefore selects a known set; a minimum of 11, for
    // example, keeps large, .dot and .git/g.
    FilteredTree() {
        for (const char* half : {"one/", "two/"}) {
            const std::string h = half;
            m_tree.File(h + "small", "0123456789");
            m_tree.File(h + "large", std::string(3000, 'l'));
            m_tree.File(h + "empty", "");
            m_tree.File(h + ".dot", "hidden file");
            m_tree.File(h + "x.tmp", "temporary");
            m_tree.File(h + "node_modules/m", "a module");
            m_tree.File(h + ".git/g", "a git object");
        }
    }

    // The groups that the names in `names` form.
    Groups GroupsOf(const std::vector<std::string>& names) const {
        // Each name yields the pair of its two copies, under one and under two, as full paths.
        Groups groups;
        for (const std::string& name : names) {
            groups.insert({m_tree.Path("one/" + name), m_tree.Path("two/" + name)});
        }
        return groups;
    }

    // Runs a whole search over the tree's root with this filter and mode and returns the groups
    // found.
    Groups Search(const SearchFilter& filter, int mode) const {
        RecordingHost host({m_tree.Root()});
        testing_support::RunSearch(host, {.Mode = mode, .Filter = filter});
        return AsSets(host.Groups);
    }

  private:
    TempTree m_tree;
};

// The walk applies the filter, so every compare mode must lose the same pairs. Unlike the direct
// check above, turning hidden files off also loses .git/g, since the hidden folder .git is left
// out with its contents. Likewise, the name patterns node_modules and .git drop the files inside
// those folders. A folder pattern leaves the file called large alone, and a path pattern that hits
// only two/large costs its pair the group.
TEST(SearchFilter, LeavesFilesOutOfTheWalkInEveryCompareMode) {
    struct Case {
        const char* What;
        SearchFilter Filter;
        std::vector<std::string> Grouped;
    };
    const std::vector<std::string> every = {"small", "large",          "empty", ".dot",
                                            "x.tmp", "node_modules/m", ".git/g"};
    const Case cases[] = {
        {"nothing left out", {}, every},
        {"a minimum", Sizes(11, SearchFilter::kNoLimit), {"large", ".dot", ".git/g"}},
        {"a minimum met exactly", Sizes(3000, SearchFilter::kNoLimit), {"large"}},
        {"a maximum", Sizes(0, 10), {"small", "empty", "x.tmp", "node_modules/m"}},
        {"a maximum met exactly", Sizes(0, 0), {"empty"}},
        {"both limits", Sizes(10, 11), {"small", ".dot"}},
        {"no empty files",
         Without(&SearchFilter::EmptyFiles),
         {"small", "large", ".dot", "x.tmp", "node_modules/m", ".git/g"}},
        {"no hidden files",
         Without(&SearchFilter::HiddenFiles),
         {"small", "large", "empty", "x.tmp", "node_modules/m"}},
        {"name patterns",
         Excluding({"*.tmp", "node_modules", ".git"}),
         {"small", "large", "empty", ".dot"}},
        {"folder patterns leave files alone",
         Excluding({"node_modules/", "large/"}),
         {"small", "large", "empty", ".dot", "x.tmp", ".git/g"}},
        {"a path pattern takes one of a pair",
         Excluding({"*/two/large"}),
         {"small", "empty", ".dot", "x.tmp", "node_modules/m", ".git/g"}},
    };
    for (const int mode : {search::kCompareContent, search::kCompareStem, search::kCompareName}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.What) + " in mode " + std::to_string(mode));
            FilteredTree tree;
            EXPECT_EQ(tree.Search(c.Filter, mode), tree.GroupsOf(c.Grouped));
        }
    }
}

// The locked files and the closed folder have mode 0. Blind has read but no search permission, so
// its entry can be listed but not looked at. Without the filter these four paths are named as
// skipped. With it, closed and f.tmp go by name and the two 5-byte locked files by the 10-byte
// minimum, and nothing may be named as skipped.
TEST(SearchFilter, NeverOpensNorNamesWhatItLeavesOut) {
    TempTree tree;
    tree.File("locked/a", "12345");
    tree.File("locked/b", "12345");
    tree.File("closed/c", "1");
    tree.File("blind/f.tmp", "1");  // listed, but cannot be looked at
    tree.File("open/d", "123456789012");
    tree.File("open/e", "123456789012");
    chmod(tree.Path("locked/a").c_str(), 0);
    chmod(tree.Path("locked/b").c_str(), 0);
    chmod(tree.Path("closed").c_str(), 0);
    chmod(tree.Path("blind").c_str(), 0444);
    // The checks run inside the lambda, which returns the first failure as text, or an empty
    // string when all hold.
    const std::string failure = testing_support::RunWithoutPrivileges([&]() -> std::string {
        // Unfiltered, the locked files, the closed folder and the blind entry are named.
        RecordingHost unfiltered({tree.Root()});
        testing_support::RunSearch(unfiltered);
        if (unfiltered.Skipped.size() != 4) {
            return "the unreadable paths were not named without the filter";
        }
        SearchFilter filter = Excluding({"closed", "*.tmp"});
        filter.MinSize = 10;
        RecordingHost filtered({tree.Root()});
        testing_support::RunSearch(filtered, {.Filter = filter});
        if (AsSets(filtered.Groups) != Groups{{tree.Path("open/d"), tree.Path("open/e")}}) {
            return "the readable files were not grouped";
        }
        if (!filtered.Skipped.empty()) {
            return "a file or folder left out was opened or named as skipped: " +
                   filtered.Skipped.front().Path;
        }
        return {};
    });
    // Permissions are put back after the run, whatever it returned, before the result is checked.
    chmod(tree.Path("locked/a").c_str(), 0644);
    chmod(tree.Path("locked/b").c_str(), 0644);
    chmod(tree.Path("closed").c_str(), 0755);
    chmod(tree.Path("blind").c_str(), 0755);
    EXPECT_EQ(failure, "");
}

// A target is walked even when the filter would leave it out: .config is hidden and named by a
// pattern, yet its plain-named files a and b still group.
TEST(SearchFilter, AlwaysWalksTheTargetsThemselves) {
    TempTree tree;
    tree.File(".config/a", "same");
    tree.File(".config/b", "same");
    SearchFilter filter = Without(&SearchFilter::HiddenFiles);
    filter.Excluded = {".config"};
    RecordingHost host({tree.Path(".config")});
    testing_support::RunSearch(host, {.Filter = filter});
    EXPECT_EQ(AsSets(host.Groups), (Groups{{tree.Path(".config/a"), tree.Path(".config/b")}}));
}

}  // namespace
