/*
 * Checks func::LoadSettings, func::ReadSettingsFile and func::SaveSettings against an INI-style
 * file with CR LF lines in a temporary folder made fresh for each test. Most cases write a file,
 * load it, save what was loaded and compare the saved bytes exactly, so the tests fix section
 * order, key spelling, defaults, the renumbered no-delete and exclude lists, and which optional
 * keys are written at all. Damaged, binary, unreadable and raced files are covered through the
 * load state, the file kept aside under a .bad name, and what the new file holds. Some tests run
 * without privileges or under system-call tracing and report through a string or a trace result.
 */
#include "func/settings.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/temp_folder.h"
#include "support/traced_child.h"

namespace {

using Entries = std::vector<std::string>;
using functest::ReadBytes;
using functest::WriteFile;

// The exact bytes a save writes for default settings: only the form section, keys in this order,
// every line ending in CR LF and no list section.
constexpr const char* kDefaultForm =
    "[DOPPLETF]\r\n"
    "posX=0\r\n"
    "posY=0\r\n"
    "width=640\r\n"
    "height=480\r\n"
    "Priority=32\r\n"
    "Compare_Mode=0\r\n";

class SettingsFile : public ::testing::Test {
  protected:
    // Loads `text` as the settings file and saves what was loaded straight back.
    func::Settings LoadAndSave(const std::string& text) {
        // The text is written as given, so a test can feed damaged or oddly spelled files.
        WriteFile(m_path, text);
        const func::Settings settings = func::LoadSettings(m_path);
        // Saving over the same path lets the caller compare the rewritten file with what was read.
        const func::SaveResult result = func::SaveSettings(m_path, settings);
        EXPECT_FALSE(result.Error) << result.Message;
        return settings;
    }

    functest::TempFolder m_folder;
    // Built from m_folder, which is declared first and so exists by the time this member is
    // initialised.
    const std::string m_path = m_folder / "dopplet.INI";
};

TEST_F(SettingsFile, WithoutAFileLoadsTheDefaultsAndSavesTheFormSectionOnly) {
    const func::Settings settings = func::LoadSettings(m_path);
    EXPECT_EQ(settings.PosX, 0);
    EXPECT_EQ(settings.PosY, 0);
    EXPECT_EQ(settings.Width, 640);
    EXPECT_EQ(settings.Height, 480);
    EXPECT_EQ(settings.PriorityClass, 32);
    EXPECT_EQ(settings.CompareModeSetting, 0);
    EXPECT_TRUE(settings.NoDelList.empty());

    // With an empty list no list section is written, so the file equals kDefaultForm.
    ASSERT_FALSE(func::SaveSettings(m_path, settings).Error);
    EXPECT_EQ(ReadBytes(m_path), kDefaultForm);
}

TEST_F(SettingsFile, SavesTheLayoutExampleExactly) {
    func::Settings settings;
    settings.PosX = 194;
    settings.PosY = 111;
    settings.Width = 717;
    settings.Height = 505;
    // The list is given unsorted; the save sorts it and numbers entries from 00001 with five
    // digits.
    settings.NoDelList = {"/SRV/ARCHIVE", "/HOME/PROGRAM FILES"};
    ASSERT_FALSE(func::SaveSettings(m_path, settings).Error);
    EXPECT_EQ(ReadBytes(m_path),
              "[DOPPLETF]\r\n"
              "posX=194\r\n"
              "posY=111\r\n"
              "width=717\r\n"
              "height=505\r\n"
              "Priority=32\r\n"
              "Compare_Mode=0\r\n"
              "[DOPPLETD]\r\n"
              "NODEL00001=/HOME/PROGRAM FILES\r\n"
              "NODEL00002=/SRV/ARCHIVE\r\n");
    const func::Settings loaded = func::LoadSettings(m_path);
    EXPECT_EQ(loaded.PosX, 194);
    EXPECT_EQ(loaded.Height, 505);
    EXPECT_EQ(loaded.NoDelList, (Entries{"/HOME/PROGRAM FILES", "/SRV/ARCHIVE"}));
}

TEST_F(SettingsFile, ReadsEachNumberOrItsDefault) {
    struct Case {
        const char* line;
        // A pointer to member, so one loop can check any integer field.
        std::int32_t func::Settings::*field;
        std::int32_t expected;
        const char* savedLine;
    };
    // "0x100" is read as hexadecimal 256; "abc", an empty value and a bare "0x" all fall back to
    // the default; blanks around key and value are ignored, and the key matches whatever its case.
    const Case cases[] = {
        {"Priority=0x100", &func::Settings::PriorityClass, 256, "Priority=256"},
        {"width=abc", &func::Settings::Width, 640, "width=640"},
        {"Compare_Mode=7", &func::Settings::CompareModeSetting, 7, "Compare_Mode=7"},
        {"posX=-4", &func::Settings::PosX, -4, "posX=-4"},
        {"POSY = 12 ", &func::Settings::PosY, 12, "POSY=12"},
        {"height=", &func::Settings::Height, 480, "height=480"},
        {"height=0x", &func::Settings::Height, 480, "height=480"},
        {"width=1", &func::Settings::Width, 1, "width=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const func::Settings settings =
            LoadAndSave(std::string("[doppletf]\r\n") + c.line + "\r\n");
        EXPECT_EQ(settings.*c.field, c.expected);
        // The key keeps its place and the spelling of its name; the others follow in order.
        EXPECT_EQ(ReadBytes(m_path).find(std::string("\r\n") + c.savedLine + "\r\n"),
                  std::string("[doppletf]").size());
    }
}

TEST_F(SettingsFile, WritesTheKeepRuleAndTheLinkKindOnlyOnceChosen) {
    struct Case {
        const char* name;
        std::string file;  // "KEY" stands for the key's name
        std::int32_t set;  // -1: keep what was loaded
        std::int32_t loaded;
        bool written;
        const char* savedLine;
    };
    // The key is written only when the file had it or a value was set; a default value chosen
    // explicitly is still written, and an unknown value such as 9 is kept as loaded.
    const Case cases[] = {
        {"an older file", "[DOPPLETF]\r\nposX=1\r\n", -1, 0, false, ""},
        {"chosen now", "[DOPPLETF]\r\nposX=1\r\n", 1, 0, true, "KEY=1"},
        {"stored", "[DOPPLETF]\r\nKEY=3\r\n", -1, 3, true, "KEY=3"},
        {"set back to the default", "[DOPPLETF]\r\nKEY=1\r\n", 0, 1, true, "KEY=0"},
        {"a newer version's value", "[DOPPLETF]\r\nKEY=9\r\n", -1, 9, true, "KEY=9"},
    };
    const struct {
        std::string key;
        std::int32_t func::Settings::*field;
    } keys[] = {{"KeepRule", &func::Settings::KeepRuleSetting},
                {"LinkKind", &func::Settings::LinkKindSetting}};
    // Replaces every "KEY" with the key name; searching again from the start ends because neither
    // key name contains "KEY".
    const auto named = [](std::string text, const std::string& key) {
        for (std::size_t at = text.find("KEY"); at != std::string::npos; at = text.find("KEY")) {
            text.replace(at, 3, key);
        }
        return text;
    };
    for (const auto& [key, field] : keys) {
        for (const Case& c : cases) {
            SCOPED_TRACE(key + ": " + c.name);
            WriteFile(m_path, named(c.file, key));
            func::Settings settings = func::LoadSettings(m_path);
            EXPECT_EQ(settings.*field, c.loaded);
            if (c.set >= 0) {
                settings.*field = c.set;
            }
            ASSERT_FALSE(func::SaveSettings(m_path, settings).Error);
            const std::string saved = ReadBytes(m_path);
            // Here "written" means the key's name appears anywhere in the saved file.
            EXPECT_EQ(saved.find(key) != std::string::npos, c.written);
            if (c.written) {
                EXPECT_NE(saved.find("\r\n" + named(c.savedLine, key) + "\r\n"), std::string::npos);
            }
        }
    }
}

TEST_F(SettingsFile, WritesUseCacheOnlyOnceTurnedOff) {
    const struct {
        const char* name;
        std::string file;
        bool loaded;
        int set;                // -1: keep what was loaded
        const char* savedLine;  // nullptr: no such key
    } cases[] = {
        {"an older file: the cache is used", "[DOPPLETF]\r\nposX=1\r\n", true, -1, nullptr},
        {"turned off", "[DOPPLETF]\r\nposX=1\r\n", true, 0, "Use_Cache=0"},
        {"stored off", "[DOPPLETF]\r\nUse_Cache=0\r\n", false, -1, "Use_Cache=0"},
        {"turned on again", "[DOPPLETF]\r\nUse_Cache=0\r\n", false, 1, "Use_Cache=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(m_path, c.file);
        func::Settings settings = func::LoadSettings(m_path);
        EXPECT_EQ(settings.UseCache, c.loaded);
        if (c.set >= 0) {
            // Only 0 and 1 are used as set values here: 1 means on, 0 off.
            settings.UseCache = c.set == 1;
        }
        ASSERT_FALSE(func::SaveSettings(m_path, settings).Error);
        const std::string saved = ReadBytes(m_path);
        if (c.savedLine == nullptr) {
            EXPECT_EQ(saved.find("Use_Cache"), std::string::npos);
        } else {
            EXPECT_NE(saved.find(std::string("\r\n") + c.savedLine + "\r\n"), std::string::npos);
        }
    }
}

TEST_F(SettingsFile, WritesAnOddCompareModeBackUnchanged) {
    // The unknown mode 7 survives a load and save; the existing key stays first in the form
    // section and the missing keys follow in their default order.
    LoadAndSave("[DOPPLETF]\r\nCompare_Mode=7\r\n");
    EXPECT_EQ(ReadBytes(m_path),
              "[DOPPLETF]\r\n"
              "Compare_Mode=7\r\n"
              "posX=0\r\n"
              "posY=0\r\n"
              "width=640\r\n"
              "height=480\r\n"
              "Priority=32\r\n");
}

// Files that look damaged: every entry that can be read survives the next save, and the file
// that is written is plain text in one encoding.
TEST_F(SettingsFile, KeepsEveryReadableEntryOfAFileThatLooksDamaged) {
    const std::string list = "[DOPPLETD]\r\nNODEL00001=/A\r\nNODEL00002=/B\r\n";
    // Builds UTF-16 text with its byte order mark by pairing each ASCII byte with a zero byte, the
    // zero first for big-endian.
    const auto utf16 = [](const std::string& text, bool bigEndian) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char ch : text) {  // ASCII only
            bytes += bigEndian ? std::string{'\0', ch} : std::string{ch, '\0'};
        }
        return bytes;
    };
    struct Case {
        const char* name;
        std::string text;
    };
    // Every case must load /A and /B: an empty value is dropped, lower-case entries are
    // upper-cased, two list sections with differently cased names merge, bare CR ends a line, and
    // both UTF-16 byte orders are read.
    const Case cases[] = {
        {"an empty value in the list",
         "[DOPPLETD]\r\nNODEL00001=/a\r\nNODEL00002=\r\nNODEL00003=/b\r\n"},
        {"the list section twice",
         "[DOPPLETD]\r\nNODEL00001=/A\r\n[DOPPLETF]\r\n[dopplETD]\r\nNODEL00001=/B\r\n"},
        {"lines that end in CR alone",
         "[DOPPLETF]\rposX=0\r[DOPPLETD]\rNODEL00001=/A\rNODEL00002=/B\r"},
        {"UTF-16, little-endian", utf16(list, false)},
        {"UTF-16, big-endian", utf16(list, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const func::Settings settings = LoadAndSave(c.text);
        EXPECT_EQ(settings.NoDelList, (Entries{"/A", "/B"}));
        // Whatever came in, the saved file is the default form section followed by the list, in
        // plain CR LF text.
        EXPECT_EQ(ReadBytes(m_path),
                  std::string(kDefaultForm) + "[DOPPLETD]\r\nNODEL00001=/A\r\nNODEL00002=/B\r\n");
    }
}

TEST_F(SettingsFile, KeepsAFileThatIsNoSettingsFileAsideBeforeWritingANewOne) {
    // Thirty bytes including NUL bytes after a non-text header; although a list line follows, the
    // file is read as no settings file and nothing from it loads.
    const std::string binary(
        "\x7F"
        "ELF\0\0\x01[DOPPLETD]\r\nNODEL00001=/X\r\n",
        30);
    WriteFile(m_path, binary);
    // With ".bad" already taken the save chooses the next free name, ".bad2", and leaves the older
    // file alone.
    WriteFile(m_path + ".bad", "kept from before");
    const func::LoadedSettings loaded = func::ReadSettingsFile(m_path);
    EXPECT_EQ(loaded.State, func::SettingsFileState::NotSettings);
    EXPECT_TRUE(loaded.Values.NoDelList.empty());

    func::Settings settings;
    settings.NoDelList = {"/A"};
    const func::SaveResult result = func::SaveSettings(m_path, settings);
    ASSERT_FALSE(result.Error) << result.Message;
    // The save reports where it put the old file.
    EXPECT_EQ(result.KeptAside, m_path + ".bad2");
    EXPECT_EQ(ReadBytes(m_path + ".bad2"), binary);
    EXPECT_EQ(ReadBytes(m_path + ".bad"), "kept from before");
    EXPECT_EQ(ReadBytes(m_path), std::string(kDefaultForm) + "[DOPPLETD]\r\nNODEL00001=/A\r\n");
}

// NUL bytes stand in a file that a crash or a failing disk damaged: every entry that can still be
// read is loaded, the damaged file is kept aside whole, and the new file holds what was loaded.
TEST_F(SettingsFile, LoadsEveryReadableEntryOfADamagedFileAndKeepsTheFileAside) {
    const std::string zeros(4096, '\0');
    struct Case {
        const char* name;
        std::string text;
        Entries expected;
    };
    const Case cases[] = {
        {"zeros after the end",
         "[DOPPLETD]\r\nNODEL00001=/A\r\nNODEL00002=/B\r\n" + zeros,
         {"/A", "/B"}},
        {"zeros inside the list",
         "[DOPPLETD]\r\nNODEL00001=/A\r\nNODEL00002=/B" + zeros + "\r\nNODEL00003=/C\r\n",
         {"/A", "/B", "/C"}},
        // The rest of a line cut by the damage gives nothing; the lines after it count.
        {"zeros over part of two lines",
         "[DOPPLETD]\r\nNODEL00001=/A\r\nNODEL00002=/DA" + zeros + "TA\r\nNODEL00003=/C\r\n",
         {"/A", "/C", "/DA"}},
        {"a zero in place of a line break",
         "[DOPPLETD]\r\nNODEL00001=/A" + std::string(1, '\0') + "NODEL00002=/B\r\n",
         {"/A", "/B"}},
        {"zeros before the list", zeros + "\r\n[DOPPLETD]\r\nNODEL00001=/A\r\n", {"/A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        functest::TempFolder folder;
        const std::string path = folder / "dopplet.INI";
        // The form section comes first in every case, so PosX=7 shows that the part before the
        // damage loads too.
        WriteFile(path, "[DOPPLETF]\r\nposX=7\r\n" + c.text);
        const func::LoadedSettings loaded = func::ReadSettingsFile(path);
        // NUL bytes make the state NotSettings even though the readable entries load.
        EXPECT_EQ(loaded.State, func::SettingsFileState::NotSettings);
        EXPECT_EQ(loaded.Values.PosX, 7);
        EXPECT_EQ(loaded.Values.NoDelList, c.expected);

        const func::SaveResult result = func::SaveSettings(path, loaded.Values);
        ASSERT_FALSE(result.Error) << result.Message;
        // The damaged file goes to .bad byte for byte, and the new file reads back as Read with
        // the same list.
        EXPECT_EQ(result.KeptAside, path + ".bad");
        EXPECT_EQ(ReadBytes(path + ".bad"), "[DOPPLETF]\r\nposX=7\r\n" + c.text);
        EXPECT_EQ(func::ReadSettingsFile(path).State, func::SettingsFileState::Read);
        EXPECT_EQ(func::LoadSettings(path).NoDelList, c.expected);
    }
}

// Another program may take the name "<path>.bad" between the moment the save finds it free and
// the moment it moves the damaged file there: that file must not be replaced.
TEST_F(SettingsFile, KeepingADamagedFileAsideNeverReplacesAFileThatTookItsNameMeanwhile) {
    // The length of 28 keeps the two trailing NUL bytes in the string; they make the file count as
    // damaged.
    const std::string damaged("[DOPPLETD]\r\nNODEL00001=/X\r\n\0\0", 28);
    WriteFile(m_path, damaged);
    const std::string other = m_path + ".bad";
    // The save runs traced; at the entry of the first call that gives a name while .bad is still
    // free, the hook creates .bad, so the save must move the damaged file to .bad2 instead.
    const functest::TraceResult result = functest::RunTraced(
        [&] {
            func::Settings settings;
            settings.NoDelList = {"/X"};
            return func::SaveSettings(m_path, settings).Error ? 1 : 0;
        },
        [&](const functest::SystemCallStop& stop) {
            // Just before the save's first rename: the name is taken.
            if (stop.Entry && functest::GivesAName(stop.Number) && !platform::Exists(other)) {
                WriteFile(other, "another program's file");
            }
            return functest::TraceAction::Continue;
        });
    // Tracing may not be possible here; the test then skips with the reason.
    if (!result.Failure.empty()) {
        GTEST_SKIP() << result.Failure;
    }
    EXPECT_EQ(result.ExitCode, 0);
    // The other program's file keeps its bytes, and the damaged file lands in .bad2.
    EXPECT_EQ(ReadBytes(other), "another program's file");
    EXPECT_EQ(ReadBytes(m_path + ".bad2"), damaged);
    EXPECT_EQ(ReadBytes(m_path), std::string(kDefaultForm) + "[DOPPLETD]\r\nNODEL00001=/X\r\n");
}

TEST_F(SettingsFile, ReadsEveryKeyOfTheListInFileOrderAndRenumbersThem) {
    // Any key in the list section counts, not only NODEL ones; "/tmp" comes back upper-cased and
    // sorted after "/DATA".
    const func::Settings settings =
        LoadAndSave("[DOPPLETD]\r\nX=/tmp\r\nNODEL00001=/DATA\r\n[Other]\r\nk=v\r\n");
    EXPECT_EQ(settings.NoDelList, (Entries{"/DATA", "/TMP"}));
    // The unrelated section stays before the form section, and the list is renumbered from 00001.
    EXPECT_EQ(ReadBytes(m_path), "[Other]\r\nk=v\r\n" + std::string(kDefaultForm) +
                                     "[DOPPLETD]\r\nNODEL00001=/DATA\r\nNODEL00002=/TMP\r\n");
}

TEST_F(SettingsFile, WritesARepeatedEntryOnceAndAnEmptyListAsNoSection) {
    func::Settings settings;
    // The duplicate, the blank-only and the empty entry reduce to one /WORK.
    settings.NoDelList = {"/WORK", "/WORK", " ", ""};
    ASSERT_FALSE(func::SaveSettings(m_path, settings).Error);
    EXPECT_EQ(ReadBytes(m_path), std::string(kDefaultForm) + "[DOPPLETD]\r\nNODEL00001=/WORK\r\n");

    settings.NoDelList.clear();
    ASSERT_FALSE(func::SaveSettings(m_path, settings).Error);
    // An empty list removes the list section entirely.
    EXPECT_EQ(ReadBytes(m_path), kDefaultForm);
}

TEST_F(SettingsFile, KeepsBlanksAroundAnEntryInTheFileButNotAfterARestart) {
    func::Settings settings;
    settings.NoDelList = {" /X "};
    ASSERT_FALSE(func::SaveSettings(m_path, settings).Error);
    // Blanks are written as given but trimmed on the next load.
    EXPECT_EQ(ReadBytes(m_path), std::string(kDefaultForm) + "[DOPPLETD]\r\nNODEL00001= /X \r\n");
    EXPECT_EQ(func::LoadSettings(m_path).NoDelList, Entries{"/X"});
}

TEST_F(SettingsFile, StoresAnEntryWithLineBreaksAsOneEntryPerLine) {
    func::Settings settings;
    // Both CR LF and bare LF inside one entry split it into separate entries; the empty piece
    // after a trailing break is dropped.
    settings.NoDelList = {"/A", "/B\r\n/C\n", "/D"};
    ASSERT_FALSE(func::SaveSettings(m_path, settings).Error);
    EXPECT_EQ(ReadBytes(m_path), std::string(kDefaultForm) +
                                     "[DOPPLETD]\r\nNODEL00001=/A\r\nNODEL00002=/B\r\n"
                                     "NODEL00003=/C\r\nNODEL00004=/D\r\n");
}

TEST_F(SettingsFile, KeepsLongListsAndLongEntriesWhole) {
    func::Settings settings;
    // 2000 numbered entries plus one of 5001 bytes, so the list numbering reaches 02001 and a long
    // line is read back whole.
    for (int i = 0; i < 2000; ++i) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "/DATA/%05d", i);
        settings.NoDelList.push_back(entry);
    }
    const std::string longEntry = "/" + std::string(5000, 'L');
    settings.NoDelList.push_back(longEntry);
    ASSERT_FALSE(func::SaveSettings(m_path, settings).Error);

    const func::Settings loaded = func::LoadSettings(m_path);
    ASSERT_EQ(loaded.NoDelList.size(), 2001u);
    EXPECT_EQ(loaded.NoDelList.front(), "/DATA/00000");
    EXPECT_EQ(loaded.NoDelList[1999], "/DATA/01999");
    // EXPECT_TRUE with the size as its message avoids printing the 5001-byte string when the check
    // fails.
    EXPECT_TRUE(loaded.NoDelList.back() == longEntry) << loaded.NoDelList.back().size() << " bytes";
}

TEST_F(SettingsFile, MovesTheListSectionToTheEndAndMergesRepeatedListSections) {
    // Two list sections, the second with differently cased letters, merge into one written after
    // the form section; the form section keeps posX=3 first and adds the missing keys after it.
    LoadAndSave(
        "[DOPPLETD]\r\nNODEL00001=/A\r\n[DOPPLETF]\r\nposX=3\r\n[dopplETD]\r\nNODEL00001=/B\r\n");
    EXPECT_EQ(ReadBytes(m_path),
              "[DOPPLETF]\r\nposX=3\r\nposY=0\r\nwidth=640\r\nheight=480\r\nPriority=32\r\n"
              "Compare_Mode=0\r\n[DOPPLETD]\r\nNODEL00001=/A\r\nNODEL00002=/B\r\n");
}

TEST_F(SettingsFile, CreatesAMissingFolder) {
    const std::string path = m_folder / "config/Dopplet/dopplet.INI";
    // The save creates the missing parent folders before writing.
    ASSERT_FALSE(func::SaveSettings(path, func::Settings()).Error);
    EXPECT_EQ(ReadBytes(path), kDefaultForm);
}

TEST_F(SettingsFile, AFailedSaveReportsThePathAndLeavesTheOldFile) {
    const std::string folder = m_folder / "readonly";
    const std::string path = folder + "/dopplet.INI";
    WriteFile(path, "[DOPPLETF]\r\nposX=5\r\n");
    // With the folder at 0555 an unprivileged save can write no new file there; the save must
    // fail, name the path in its message and leave the old file as it was.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const std::string failure = functest::RunWithoutPrivileges([&]() -> std::string {
        func::Settings settings;
        settings.PosX = 9;
        settings.NoDelList = {"/A"};
        const func::SaveResult result = func::SaveSettings(path, settings);
        if (!result.Error) {
            return "the save did not fail";
        }
        if (result.Message != path + " に書き込めません") {
            return "message: " + result.Message;
        }
        return ReadBytes(path) == "[DOPPLETF]\r\nposX=5\r\n" ? "" : "the old file changed";
    });
    EXPECT_EQ(failure, "");
    // Only the old file remains, so the failed save left no temporary file behind.
    EXPECT_EQ(functest::NamesIn(folder), std::vector<std::string>{"dopplet.INI"});
}

TEST_F(SettingsFile, SaysThatAFileCannotBeReadAndReplacesItOnlyWhenTold) {
    WriteFile(m_path, "[Mine]\r\nkeep=1\r\n");
    // The folder is opened to 0777 so the unprivileged run can replace the file, and 0222 then
    // makes the file writable but unreadable.
    ASSERT_EQ(chmod(m_path.c_str(), 0600), 0);
    ASSERT_EQ(chmod(m_folder.Root().c_str(), 0777), 0);
    ASSERT_EQ(chmod(m_path.c_str(), 0222), 0);
    const std::string failure = functest::RunWithoutPrivileges([&]() -> std::string {
        const func::LoadedSettings loaded = func::ReadSettingsFile(m_path);
        // The unreadable state carries the permission error and default values.
        if (loaded.State != func::SettingsFileState::Unreadable ||
            loaded.Error != std::errc::permission_denied || loaded.Values.Width != 640) {
            return "not told as unreadable";
        }
        // A plain save refuses to overwrite a file it could not read; only UnreadableFile::Replace
        // lets it.
        if (!func::SaveSettings(m_path, func::Settings()).Error) {
            return "the unreadable file was replaced unasked";
        }
        const func::SaveResult replaced = func::SaveSettings(
            m_path, func::Settings(), platform::SystemCodePage(), func::UnreadableFile::Replace);
        return replaced.Error ? "not replaced when told: " + replaced.Message : "";
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(ReadBytes(m_path), kDefaultForm);
}

TEST_F(SettingsFile, TellsAMissingFileFromAReadOne) {
    EXPECT_EQ(func::ReadSettingsFile(m_path).State, func::SettingsFileState::Missing);
    WriteFile(m_path, "");
    // An empty file counts as read, not missing.
    EXPECT_EQ(func::ReadSettingsFile(m_path).State, func::SettingsFileState::Read);
}

TEST_F(SettingsFile, AFolderInPlaceOfTheFileGivesTheWriteError) {
    // Writing a file inside m_path makes the path a folder.
    WriteFile(m_path + "/inside", "x");
    const func::SaveResult result = func::SaveSettings(m_path, func::Settings());
    EXPECT_TRUE(result.Error);
    // A folder at the path fails the save with the same message as an unwritable folder.
    EXPECT_EQ(result.Message, m_path + " に書き込めません");
}

}  // namespace

namespace {

TEST_F(SettingsFile, ReadsEachFilterValueOrItsDefault) {
    using Filter = func::SearchFilterSettings;
    struct Case {
        const char* Lines;
        std::int64_t MinSize;
        std::int64_t MaxSize;
        bool EmptyFiles;
        bool HiddenFiles;
    };
    // Negative values, a unit suffix, text, and a number past the 64-bit range all fall back to 0
    // and kNoLimit, while Max_Size=0 is kept; among the shown values only 0 turns a flag off, and
    // "x" or 2 leave it on.
    const Case cases[] = {
        {"", 0, Filter::kNoLimit, true, true},
        {"Min_Size=1048576\r\nMax_Size=8589934592\r\n", 1048576, 8589934592, true, true},
        {"Min_Size= 10 \r\nMax_Size=0\r\n", 10, 0, true, true},
        {"Min_Size=-5\r\nMax_Size=-7\r\n", 0, Filter::kNoLimit, true, true},
        {"Min_Size=1M\r\nMax_Size=abc\r\n", 0, Filter::kNoLimit, true, true},
        {"Min_Size=99999999999999999999\r\n", 0, Filter::kNoLimit, true, true},
        {"Empty_Files=0\r\nHidden_Files=0\r\n", 0, Filter::kNoLimit, false, false},
        {"Empty_Files=x\r\nHidden_Files=2\r\n", 0, Filter::kNoLimit, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Lines);
        // Each case's lines go into a filter section of their own, with no other section in the
        // file.
        WriteFile(m_path, std::string("[DOPPLETS]\r\n") + c.Lines);
        const Filter filter = func::LoadSettings(m_path).Filter;
        EXPECT_EQ(filter.MinSize, c.MinSize);
        EXPECT_EQ(filter.MaxSize, c.MaxSize);
        EXPECT_EQ(filter.EmptyFiles, c.EmptyFiles);
        EXPECT_EQ(filter.HiddenFiles, c.HiddenFiles);
    }
}

TEST_F(SettingsFile, StoresOnlyTheFilterValuesThatDifferFromTheDefaults) {
    func::Settings settings;
    settings.Filter.MinSize = 1048576;
    settings.Filter.HiddenFiles = false;
    settings.Filter.ExcludeList = {"node_modules", "*.tmp", "", "*.tmp", ".git\nbuild"};
    ASSERT_FALSE(func::SaveSettings(m_path, settings).Error);
    // Only MinSize and HiddenFiles differ from the defaults, so only they are written; the exclude
    // list is deduplicated, split at line breaks, stripped of empties and sorted, so "*.tmp" comes
    // before ".git" because '*' sorts before '.'.
    EXPECT_EQ(ReadBytes(m_path), std::string(kDefaultForm) +
                                     "[DOPPLETS]\r\n"
                                     "Min_Size=1048576\r\n"
                                     "Hidden_Files=0\r\n"
                                     "[DOPPLETX]\r\n"
                                     "EXCLUDE00001=*.tmp\r\n"
                                     "EXCLUDE00002=.git\r\n"
                                     "EXCLUDE00003=build\r\n"
                                     "EXCLUDE00004=node_modules\r\n");
    const func::Settings loaded = func::LoadSettings(m_path);
    EXPECT_EQ(loaded.Filter.MinSize, 1048576);
    EXPECT_EQ(loaded.Filter.MaxSize, func::SearchFilterSettings::kNoLimit);
    EXPECT_TRUE(loaded.Filter.EmptyFiles);
    EXPECT_FALSE(loaded.Filter.HiddenFiles);
    EXPECT_EQ(loaded.Filter.ExcludeList, (Entries{"*.tmp", ".git", "build", "node_modules"}));

    // Back at the defaults, nothing of the filter stays in the file.
    ASSERT_FALSE(func::SaveSettings(m_path, func::Settings{}).Error);
    // Saved at the defaults, both filter sections disappear and the file equals kDefaultForm.
    EXPECT_EQ(ReadBytes(m_path), kDefaultForm);
}

TEST_F(SettingsFile, KeepsThePatternsCaseAndReadsEveryKeyOfTheirSection) {
    // Unlike the no-delete list, patterns keep their case; any key in the section counts, and an
    // empty value is dropped.
    WriteFile(m_path, "[DOPPLETX]\r\nX=Thumbs.db\r\nEXCLUDE00001=\r\nEXCLUDE00002=*.TMP\r\n");
    EXPECT_EQ(func::LoadSettings(m_path).Filter.ExcludeList, (Entries{"*.TMP", "Thumbs.db"}));
}

}  // namespace
