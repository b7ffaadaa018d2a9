#include "platform/file_compare.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/platform_fixture.h"

namespace platform {
namespace {

using platform_testing::TempFolder;
using platform_testing::WriteFile;

TEST(HaveSameBytes, TrueOnlyForTwoReadableFilesWithEqualBytes) {
    TempFolder folder;
    const std::string big(600 * 1024, 'x');    // more than one read
    const std::string whole(512 * 1024, 'x');  // reads that end right at the end of the file
    std::string bigLastDiffers = big;
    bigLastDiffers.back() = 'y';
    WriteFile(folder.Path("big"), big);
    WriteFile(folder.Path("big copy"), big);
    WriteFile(folder.Path("big last byte"), bigLastDiffers);
    WriteFile(folder.Path("whole"), whole);
    WriteFile(folder.Path("whole copy"), whole);
    WriteFile(folder.Path("short"), "abc");
    WriteFile(folder.Path("short copy"), "abc");
    WriteFile(folder.Path("longer"), "abcd");
    WriteFile(folder.Path("empty"), "");
    WriteFile(folder.Path("empty copy"), "");
    ASSERT_EQ(mkfifo((folder.Path("fifo")).c_str(), 0600), 0);

    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"big", "big copy", true},     {"big", "big last byte", false},
        {"whole", "whole copy", true}, {"whole", "big", false},
        {"short", "short copy", true}, {"short", "longer", false},
        {"longer", "short", false},    {"empty", "empty copy", true},
        {"short", "missing", false},   {"missing", "missing", false},
        {"short", ".", false},     // a folder
        {"fifo", "fifo", false},   // never opened, never blocks
        {"short", "short", true},  // one file against itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(HaveSameBytes(folder.Path(c.a), folder.Path(c.b)), c.same);
    }
}

// The compare reads the files as they were opened: one cut short since fails it, at the start,
// in the middle or at the very end.
TEST(HaveSameBytes, AnOpenFileCutShortSinceIsNotTheSame) {
    TempFolder folder;
    const std::string bytes(600 * 1024, 'x');
    WriteFile(folder.Path("a"), bytes);
    for (const off_t cut : {off_t{0}, off_t{300 * 1024}, static_cast<off_t>(bytes.size() - 1)}) {
        SCOPED_TRACE(cut);
        WriteFile(folder.Path("b"), bytes);
        const FileReader a(folder.Path("a"));
        const FileReader b(folder.Path("b"));
        ASSERT_TRUE(HaveSameBytes(a, b));
        ASSERT_EQ(truncate(folder.Path("b").c_str(), cut), 0);
        EXPECT_FALSE(HaveSameBytes(a, b));
        EXPECT_FALSE(HaveSameBytes(b, a));
    }
}

}  // namespace
}  // namespace platform
