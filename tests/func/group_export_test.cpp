/*
 * Tests exporting result groups as CSV or as JSON lines, choosing the format from a typed
 * extension, and saving the export. The fixture builds three groups, the middle one holding only a
 * free slot. It pins the local time zone so CSV dates are stable, and restores the old setting
 * afterwards.
 */
#include "func/group_export.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "search/group_json.h"
#include "support/temp_folder.h"

namespace {

search::ResultMember Member(const std::string& folder, const std::string& name, std::int64_t size,
                            std::int64_t modified) {
    search::ResultMember member;
    member.Folder = folder;
    member.Name = name;
    // The window's text of the date, which the export does not copy.
    member.Date = "2000/1/1 0:0:0";
    member.Stamp.Size = size;
    // Five nanoseconds past the second: the CSV drops them and the JSON mtime keeps them.
    member.Stamp.Modified = {modified, 5};
    return member;
}

class GroupExport : public ::testing::Test {
  protected:
    GroupExport() {
        // The dates are written in local time: Japan's, nine hours ahead of UTC.
        if (const char* zone = std::getenv("TZ")) {
            m_zone = zone;
        }
        setenv("TZ", "JST-9", 1);
        tzset();
        m_first.Members = {Member("/写真/", "a \"b\".jpg", 1234, 1704132245),
                           search::ResultMember{}, Member("/x,y/", "a.jpg", 1234, 1704207600)};
        // A group with only a free member writes no row and takes no group number, so m_second's
        // rows are numbered 2.
        m_empty.Members = {search::ResultMember{}};
        m_second.Members = {Member("/bad\xff/", "n", 7, 1700000000),
                            Member("/ok/", "n", 7, 1700000000)};
    }

    ~GroupExport() override {
        if (m_zone) {
            setenv("TZ", m_zone->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    std::vector<const search::ResultGroup*> Groups() const {
        return {&m_first, &m_empty, &m_second};
    }

    search::ResultGroup m_first;
    search::ResultGroup m_empty;
    search::ResultGroup m_second;
    std::optional<std::string> m_zone;
};

TEST_F(GroupExport, WritesCsvForASpreadsheet) {
    // 1704132245 is 2024-01-01 18:04:05 UTC, written nine hours later as 2024-01-02 03:04:05.
    // Quotes inside a path are doubled, and m_first's free slot is skipped.
    EXPECT_EQ(func::FormatGroupExport(Groups(), func::ExportFormat::Csv),
              "\xEF\xBB\xBF"
              "グループ,パス,サイズ,日付\r\n"
              "1,\"/写真/a \"\"b\"\".jpg\",1234,\"2024-01-02 03:04:05\"\r\n"
              "1,\"/x,y/a.jpg\",1234,\"2024-01-03 00:00:00\"\r\n"
              "2,\"/bad\xEF\xBF\xBD/n\",7,\"2023-11-15 07:13:20\"\r\n"
              "2,\"/ok/n\",7,\"2023-11-15 07:13:20\"\r\n");
}

TEST(GroupExportFormat, TheTypedExtensionOutweighsTheChosenFilter) {
    using func::ExportFormat;
    const struct {
        const char* Path;
        ExportFormat Chosen;
        ExportFormat Expected;
    } cases[] = {
        {"/tmp/plain.csv", ExportFormat::JsonLines, ExportFormat::Csv},
        {"/tmp/PLAIN.CSV", ExportFormat::JsonLines, ExportFormat::Csv},
        {"/tmp/groups.jsonl", ExportFormat::Csv, ExportFormat::JsonLines},
        {"/tmp/groups.json", ExportFormat::Csv, ExportFormat::JsonLines},
        {"/tmp/groups.ndjson", ExportFormat::Csv, ExportFormat::JsonLines},
        {"/tmp/groups.txt", ExportFormat::JsonLines, ExportFormat::JsonLines},
        {"/tmp/groups", ExportFormat::Csv, ExportFormat::Csv},
        {"/tmp/x.csv/groups", ExportFormat::JsonLines, ExportFormat::JsonLines},
        {"/tmp/.csv", ExportFormat::JsonLines, ExportFormat::Csv},
    };
    // Only the last component's extension counts, compared without case. .csv picks CSV, and
    // .jsonl, .json and .ndjson pick JSON lines. Anything else, or no extension, keeps the chosen
    // filter.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(func::ExportFormatFor(c.Path, c.Chosen), c.Expected);
    }
}

TEST_F(GroupExport, WritesTheJsonLinesOfTheFinder) {
    // dopplet-find --json writes GroupJsonLine per group.
    EXPECT_EQ(func::FormatGroupExport(Groups(), func::ExportFormat::JsonLines),
              search::GroupJsonLine(m_first) + search::GroupJsonLine(m_second));
    EXPECT_EQ(search::GroupJsonLine(m_second),
              "{\"files\":[{\"path\":\"/bad\\udcff/n\",\"size\":7,"
              "\"mtime\":\"2023-11-14T22:13:20.000000005Z\"},"
              "{\"path\":\"/ok/n\",\"size\":7,\"mtime\":\"2023-11-14T22:13:20.000000005Z\"}]}\n");
}

TEST_F(GroupExport, SavesTheFileAndLeavesAnOldOneWhenTheWriteFails) {
    functest::TempFolder folder;
    const std::string path = folder / "groups.csv";
    // Saving uses the format it is given, not the one the .csv name would choose, and false means
    // success.
    ASSERT_FALSE(func::SaveGroupExport(path, Groups(), func::ExportFormat::JsonLines));
    EXPECT_EQ(functest::ReadBytes(path),
              func::FormatGroupExport(Groups(), func::ExportFormat::JsonLines));

    const std::string locked = folder / "locked";
    functest::WriteFile(locked + "/groups.csv", "old");
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    // Runs without privileges so that the 0555 folder really refuses writes. The save must report
    // failure and leave the old file as it was.
    const std::string failure = functest::RunWithoutPrivileges([&]() -> std::string {
        if (!func::SaveGroupExport(locked + "/groups.csv", Groups(), func::ExportFormat::Csv)) {
            return "the save did not fail";
        }
        return functest::ReadBytes(locked + "/groups.csv") == "old" ? "" : "the old file changed";
    });
    EXPECT_EQ(failure, "");
}

}  // namespace
