// Name matching: which names form groups in the two name modes.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

#include "search/phase.h"
#include "search/search.h"
#include "support/case_names.h"
#include "support/recording_host.h"
#include "support/temp_tree.h"

namespace {

using testing_support::AsSets;
using testing_support::FindGroups;
using testing_support::RecordingHost;
using testing_support::RunSearch;
using testing_support::TempTree;
using Groups = std::set<std::set<std::string>>;

// One name-matching case. Each file gets its own contents, so any group found can come only from
// names.
struct Case {
    const char* what;
    int mode;
    std::vector<std::string> files;  // relative paths; contents differ from file to file
    Groups expected;                 // relative paths
};

// Shown where a case is listed or fails.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what;
}

class NamePass : public testing::TestWithParam<Case> {};

// The expected relative paths become the tree's full paths, and both sides are compared as sets of
// sets, so neither the order of groups nor of their members counts.
TEST_P(NamePass, GroupsEqualNames) {
    const Case& c = GetParam();
    TempTree tree;
    int n = 0;
    for (const std::string& file : c.files) {
        tree.File(file, "contents " + std::to_string(n++));
    }
    Groups expected;
    for (const auto& group : c.expected) {
        std::set<std::string> paths;
        for (const std::string& file : group) {
            paths.insert(tree.Path(file));
        }
        expected.insert(paths);
    }
    EXPECT_EQ(AsSets(FindGroups({tree.Root()}, c.mode)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NamePass,
    testing::Values(
        Case{"letter case of ASCII names does not count",
             search::kCompareName,
             {"x/README.txt", "y/readme.TXT"},
             {{"x/README.txt", "y/readme.TXT"}}},
        Case{"extensions count in mode 2", search::kCompareName, {"x/a.txt", "y/a.doc"}, {}},
        Case{"extensions do not count in mode 1",
             search::kCompareStem,
             {"x/a.txt", "y/a.doc"},
             {{"x/a.txt", "y/a.doc"}}},
        Case{"only the last extension goes",
             search::kCompareStem,
             {"x/report.doc", "y/report.txt", "z/report.doc.bak"},
             {{"x/report.doc", "y/report.txt"}}},
        Case{"full-width letters keep their case",
             search::kCompareName,
             {"x/\xEF\xBC\xA1", "y/\xEF\xBD\x81"},
             {}},
        Case{"names that are all extension are empty in mode 1",
             search::kCompareStem,
             {"x/.profile", "y/.bashrc"},
             {{"x/.profile", "y/.bashrc"}}},
        Case{"three contents, one name",
             search::kCompareName,
             {"a/n", "b/n", "c/n"},
             {{"a/n", "b/n", "c/n"}}},
        Case{"two runs of names",
             search::kCompareName,
             {"a/n", "b/n", "a/m", "b/m", "c/o"},
             {{"a/n", "b/n"}, {"a/m", "b/m"}}},
        Case{"every name unique", search::kCompareName, {"a/1", "a/2", "a/3"}, {}},
        Case{"a dot in a folder name is no extension",
             search::kCompareStem,
             {"d.old/readme", "e/readme"},
             {{"d.old/readme", "e/readme"}}}),
    testing_support::NamedAfterDescription());

// Two names of one file, alike in name, are still one file: with no second file of that name no
// group forms, and the search ends with the finished message.
TEST(NamePassJob, HardLinksWithOneNameNeverFormAGroup) {
    TempTree tree;
    tree.File("a/name", "x");
    tree.Folder("b");
    tree.HardLink("a/name", "b/name");
    RecordingHost host({tree.Root()});
    RunSearch(host, {.Mode = search::kCompareName});
    EXPECT_TRUE(host.Groups.empty());
    EXPECT_EQ(host.Messages, std::vector<std::string>{search::kMessageFinished});
}

// Each name of a hard-linked file counts as its own entry once another file shares that name, so
// a/f and b/f join c/f in a group of three. In the stem mode, f.txt and f.doc of one file join
// c/f.jpg the same way but form nothing beside g alone. A file named both f and g stands in the f
// group and in the g group.
TEST(NamePassJob, EveryNameOfALinkedFileStandsInItsOwnNamesGroup) {
    struct LinkCase {
        const char* What;
        int Mode;
        std::vector<std::pair<std::string, std::string>> Links;  // existing name, new name
        std::vector<std::string> Others;                         // files of their own
        Groups Expected;
    };
    const LinkCase cases[] = {
        {"two names and another file",
         search::kCompareName,
         {{"a/f", "b/f"}},
         {"c/f"},
         {{"a/f", "b/f", "c/f"}}},
        {"the same in the stem mode",
         search::kCompareStem,
         {{"a/f.txt", "b/f.doc"}},
         {"c/f.jpg"},
         {{"a/f.txt", "b/f.doc", "c/f.jpg"}}},
        {"names of one file alone", search::kCompareStem, {{"a/f.txt", "b/f.doc"}}, {"c/g"}, {}},
        {"each name in its own group",
         search::kCompareName,
         {{"a/f", "a/g"}},
         {"b/f", "b/g"},
         {{"a/f", "b/f"}, {"a/g", "b/g"}}},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.What);
        TempTree tree;
        int n = 0;
        for (const auto& [name, link] : c.Links) {
            // Linked files and the others share one counter, so no two files get equal contents.
            tree.File(name, "linked " + std::to_string(n++));
            // The link's folder is its first path part and is made before linking; this relies on
            // the paths here being one folder deep.
            tree.Folder(link.substr(0, link.find('/')));
            tree.HardLink(name, link);
        }
        for (const std::string& other : c.Others) {
            tree.File(other, "other " + std::to_string(n++));
        }
        Groups expected;
        for (const std::set<std::string>& group : c.Expected) {
            std::set<std::string> paths;
            for (const std::string& name : group) {
                paths.insert(tree.Path(name));
            }
            expected.insert(paths);
        }
        EXPECT_EQ(AsSets(FindGroups({tree.Root()}, c.Mode)), expected);
    }
}

// File i holds i bytes, so the 35 files, from empty to 34 bytes, share a name and nothing else.
// All must land in one group. The 35 distinct sizes show that each member keeps its own stamp
// instead of sharing another member's.
TEST(NamePassJob, GroupOfManyNamesKeepsAllMembersAndTheirOwnSizes) {
    TempTree tree;
    for (int i = 0; i < 35; ++i) {
        tree.File("d" + std::to_string(i) + "/same.txt",
                  std::string(static_cast<std::size_t>(i), 'x'));
    }
    RecordingHost host({tree.Root()});
    RunSearch(host, {.Mode = search::kCompareName});
    ASSERT_EQ(host.Groups.size(), 1u);
    EXPECT_EQ(host.Groups[0].size(), 35u);
    std::set<std::int64_t> sizes;
    for (const search::ResultMember& member : host.Results.Group(0).Members) {
        sizes.insert(member.Stamp.Size);
    }
    EXPECT_EQ(sizes.size(), 35u);
}

TEST(NamePassJob, ShowsEveryTenthRequestOfTheNamePass) {
    TempTree tree;
    // Twelve differently named files in one folder, so the name pass makes its references but
    // forms no group.
    for (int i = 0; i < 12; ++i) {
        tree.File("d/f" + std::to_string(i), "");
    }
    RecordingHost host({tree.Root()});
    RunSearch(host, {.Mode = search::kCompareName});
    // The walk makes requests 1 to 13; the pass's references 14 to 25, of which the 20th shows.
    ASSERT_EQ(host.Statuses.size(), 2u);
    EXPECT_EQ(host.Statuses[0].Phase, search::kPhaseName);
    EXPECT_EQ(host.Statuses[0].PhaseText, "名前比較中");
    EXPECT_EQ(host.Statuses[1].Phase, search::kPhaseEnded);
}

}  // namespace
