/*
 * Checks the search engine's helper functions one by one with fixed inputs. Covered are how the
 * target list loses repeats and how folder bases, name keys and name parts are cut from paths
 * under the UTF-8 and Shift_JIS code pages. Also covered are the block signature, the size and
 * name orders of file entries, the result date format and the phase labels. Paths are written with
 * / and turned into the system's separator by P, so the expected values hold on either kind of
 * system.
 */
#include "search/Search_func.h"
#include "search/name_keys.h"
#include "search/phase.h"
#include "search/result_table.h"
#include "search/target_walk.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/test_files.h"

namespace {

using platform::CodePage;
using search::FileEntry;

const CodePage kUtf8(CodePage::Kind::Utf8);
const CodePage kSjis(CodePage::Kind::ShiftJis);

// A path written with "/", spelled with the system's separator.
std::string P(const char* path) {
    return testing_support::WithSystemSeparators(path);
}

// A row that repeats an earlier one exactly becomes an empty string instead of being removed, so
// the list keeps its length and positions. Paths are not resolved, so a subfolder or a .. path
// stays. The third /a is matched against the first row, not the emptied second.
TEST(PrepareTargets, LeavesOutOnlyRowsThatRepeatAnEarlierOne) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        std::vector<std::string> expected;
    } cases[] = {
        {"the same folder twice", {"/a", "/a"}, {"/a", ""}},
        {"a subfolder is left to the walk", {"/a", "/a/b"}, {"/a", "/a/b"}},
        {"a path through .. is left to the walk", {"/r/A", "/r/A/../AB"}, {"/r/A", "/r/A/../AB"}},
        {"an empty row", {"", "/a"}, {"", "/a"}},
        {"a repeat after an emptied row", {"/a", "/a", "/a"}, {"/a", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(search::PrepareTargets(c.rows), c.expected);
    }
}

// 1500 distinct rows, /t/10000 to /t/11499, must all come back unchanged.
TEST(PrepareTargets, KeepsEveryRowOfAListLongerThan1024) {
    std::vector<std::string> rows;
    for (int i = 0; i < 1500; ++i) {
        rows.push_back("/t/" + std::to_string(10000 + i));
    }
    EXPECT_EQ(search::PrepareTargets(rows), rows);
}

TEST(FolderBase, AddsASeparatorUnlessThereIsOne) {
    // Under Shift_JIS that last 0x5C byte belongs to the two-byte character, so it does not count
    // as a trailing separator and one is still added. A path already ending in a separator stays
    // as it is.
    EXPECT_EQ(search::FolderBase(P("/\x95\x5C"), kSjis), P("/\x95\x5C/"));  // 表 ends in 0x5C
    EXPECT_EQ(search::FolderBase(P("/"), kUtf8), P("/"));
    EXPECT_EQ(search::FolderBase(P("/d"), kUtf8), P("/d/"));
    EXPECT_EQ(search::FolderBase(P("/d/"), kUtf8), P("/d/"));
}

// The key is the full path with the last extension of the file name cut: a dot in a folder name
// never counts, and a.tar.gz loses only .gz. For .profile, which is all extension, only the folder
// and its separator remain.
TEST(NameKey, CutsTheExtensionOfTheFileNameOnly) {
    struct Case {
        const CodePage& codePage;
        std::string path;
        std::string expected;
    } cases[] = {
        {kUtf8, P("/d/report.doc"), P("/d/report")},
        {kUtf8, P("/d.old/readme"), P("/d.old/readme")},
        {kUtf8, P("/d/a.tar.gz"), P("/d/a.tar")},
        {kUtf8, P("/d/.profile"), P("/d/")},
        {kUtf8, P("/d/noext"), P("/d/noext")},
        {kSjis, P("/\x95\x5C/a.txt"), P("/\x95\x5C/a")},
        {kSjis, P("/d.x/\x95\x5C"), P("/d.x/\x95\x5C")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(search::NameKeyOf(c.path, c.codePage), c.expected);
    }
}

// The part includes the separator itself; a path without one gives an empty string.
TEST(NamePart, StartsAtTheLastSeparator) {
    EXPECT_EQ(search::NamePartOf(P("/d/e/f.txt"), kUtf8), P("/f.txt"));
    EXPECT_EQ(search::NamePartOf(P("/d/"), kUtf8), P("/"));
    EXPECT_EQ(search::NamePartOf("nothing", kUtf8), "");
}

TEST(BlockSignature, WeighsTheFirst256Bytes) {
    std::array<unsigned char, 8192> block{};
    EXPECT_EQ(search::BlockSignature(block.data()), 0);
    block[0] = 'a';
    block[1] = 'b';
    block[2] = 'c';
    EXPECT_EQ(search::BlockSignature(block.data()), 3537);
    block[300] = 0xFF;  // beyond the first 256 bytes
    EXPECT_EQ(search::BlockSignature(block.data()), 3537);
    block.fill(0xFF);  // 255 * 16 * 136 = 554880 = 0x87780: low 16 bits 0x7780
    EXPECT_EQ(search::BlockSignature(block.data()), 0x7780);
    block.fill(0);
    block[2] = 0xFF;
    block[18] = 0xFF;
    block[34] = 0xFF;
    block[50] = 0xFF;
    block[66] = 0xFF;
    block[82] = 0xFF;
    block[98] = 0xFF;
    block[114] = 0xFF;
    block[130] = 0xFF;  // 9 * 255 * 16 = 36720 = 0x8F70: negative as a signed 16-bit value
    EXPECT_EQ(search::BlockSignature(block.data()), 36720 - 65536);
}

// Builds an entry of the given size and group; the name comes from a static string, so it lives as
// long as every entry built here.
FileEntry Entry(std::int64_t size, std::int32_t group) {
    FileEntry entry;
    static const std::string name = P("/x");
    entry.Name = name;
    entry.Size = size;
    entry.Group = group;
    return entry;
}

// Larger sizes sort first, equal sizes by higher group first, and a size of -1 after every real
// size, 0 included. 5 << 32 has all-zero low 32 bits, so it would sort below 1 if only the low
// word were compared.
TEST(SizeOrder, LargestFirstThenHighestGroupAndSentinelsLast) {
    EXPECT_LT(search::SizeOrder(Entry(30, 0), Entry(20, 0)), 0);
    EXPECT_GT(search::SizeOrder(Entry(0, 0), Entry(20, 0)), 0);
    EXPECT_LT(search::SizeOrder(Entry(20, 5), Entry(20, 2)), 0);
    EXPECT_EQ(search::SizeOrder(Entry(20, 2), Entry(20, 2)), 0);
    EXPECT_LT(search::SizeOrder(Entry(0, 0), Entry(-1, 0)), 0);
    EXPECT_LT(search::SizeOrder(Entry(std::int64_t{5} << 32, 0), Entry(1, 0)), 0);
}

// A default-built entry is the sentinel. It sorts after an entry with an empty name, which sorts
// after any named one, and two sentinels compare equal.
TEST(NameOrder, SentinelsAndEmptyPathsGoLast) {
    FileEntry sentinel;
    FileEntry unnamed = Entry(1, 0);
    unnamed.Name = {};
    FileEntry b = Entry(1, 0);
    const std::string nameB = P("/b");
    b.Name = nameB;
    FileEntry a = Entry(1, 0);
    const std::string nameA = P("/A");
    a.Name = nameA;
    EXPECT_LT(search::NameOrder(a, b, search::kCompareName, kUtf8), 0);
    EXPECT_LT(search::NameOrder(b, unnamed, search::kCompareName, kUtf8), 0);
    EXPECT_LT(search::NameOrder(unnamed, sentinel, search::kCompareName, kUtf8), 0);
    EXPECT_EQ(search::NameOrder(sentinel, sentinel, search::kCompareName, kUtf8), 0);
}

// The fields are year, month, day, hour, minute and second, each printed without padding, so a
// one-digit field stays one digit.
TEST(FormatResultDate, HasNoLeadingZeros) {
    EXPECT_EQ(search::FormatResultDate({2002, 3, 5, 9, 7, 3}), "2002/3/5 9:7:3");
    EXPECT_EQ(search::FormatResultDate({2026, 12, 31, 23, 59, 58}), "2026/12/31 23:59:58");
}

// Only the walk, content and name phases have a label; the pre-filter and ended phases give an
// empty string.
TEST(PhaseText, NamesThePhases) {
    EXPECT_EQ(search::PhaseText(search::kPhaseWalk), "名前確認中");
    EXPECT_EQ(search::PhaseText(search::kPhaseContent), "内容確認中");
    EXPECT_EQ(search::PhaseText(search::kPhaseName), "名前比較中");
    EXPECT_EQ(search::PhaseText(search::kPhasePreFilter), "");
    EXPECT_EQ(search::PhaseText(search::kPhaseEnded), "");
}

}  // namespace
