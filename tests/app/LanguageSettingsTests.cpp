// Tests of LanguageSettings on program folders written by the tests: config.ini and the language
// files in every encoding and state of damage, and switching the language.
#include "app/LanguageChoice.h"
#include "app/LanguageSettings.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/ProgramPaths.h"
#include "platform/TextEncoding.h"
#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace lumidex::app {
namespace {

using fixtures::readFile;
using fixtures::TempFolder;
using fixtures::writeFile;
using platform::ByteOrder;
using platform::utf8ToUtf16;
using namespace std::string_literals;

// A typical config.ini with a comment line, the choice, a blank line and two list entries. Tests
// compare the file with it byte for byte, to prove a save changes nothing but the Default line.
const std::string standardConfig = "; the chosen language and the menu\n"
                                   "[DefaultLanguage]\n"
                                   "Default=English\n"
                                   "\n"
                                   "[Languages]\n"
                                   "English=English\n"
                                   "German=Deutsch\n";

// Both files have the same keys but different texts, so MSG0401 tells which language is loaded.
const std::string englishFile =
    "[Messages]\nMSG0401=Error\nMSG1209=Lumidex\n[MainWnd]\nTxtIosDevice1=Recover\n";
const std::string germanFile =
    "[Messages]\nMSG0401=Fehler\nMSG1209=Lumidex\n[MainWnd]\nTxtIosDevice1=Wiederherstellen\n";

// A program folder with config.ini and a Languages folder, and the diagnostics of its loads.
class ProgramFolder
{
public:
    // Writes config.ini in the temporary folder with exactly the given bytes, which may be in any
    // encoding.
    void config(std::string_view bytes) const { writeFile(configPath(), bytes); }
    void language(const std::string& name, std::string_view bytes) const
    {
        writeFile(m_folder / ("Languages/" + name + ".ini"), bytes);
    }
    std::string configPath() const { return m_folder / "config.ini"; }
    const std::string& path() const { return m_folder.path(); }
    std::string diagnostics() const { return m_diagnostics.str(); }
    // Checks for a substring, so each case needs to name only the telling part of a diagnostic.
    bool told(std::string_view words) const { return diagnostics().find(words) != std::string::npos; }

    // Each call builds a fresh LanguageSettings from the folder as it is on disk now. Every load
    // writes to the same stream, so diagnostics() holds the text of all loads so far.
    std::unique_ptr<LanguageSettings> load()
    {
        return std::make_unique<LanguageSettings>(m_folder.path(), m_diagnostics);
    }

    // Tests compare the result with an exact list of names, so any extra file left behind by a
    // save makes them fail.
    std::vector<std::string> entryNames(const std::string& folder) const
    {
        std::vector<platform::FolderEntry> entries;
        platform::listFolder(folder, entries);
        std::vector<std::string> names;
        for (const platform::FolderEntry& entry : entries) {
            names.push_back(entry.name);
        }
        return names;
    }

private:
    TempFolder m_folder;
    // Shared by every load() of this object; it is never cleared.
    std::ostringstream m_diagnostics;
};

// The list keeps file order and drops the second English entry, because the first one wins. The
// display name with a multi-byte character passes through unchanged.
TEST(LanguageSettings, LoadsTheChosenLanguageFileAndTheLanguageList)
{
    ProgramFolder program;
    program.config("[DefaultLanguage]\nDefault=German\n[Languages]\nEnglish=English\nGerman=Deutsch\n"
                   "French=Fran\xC3\xA7"
                   "ais\nEnglish=Again\n");
    program.language("English", englishFile);
    program.language("German", germanFile);
    const auto settings = program.load();

    EXPECT_EQ(settings->configPath(), platform::joinPath(program.path(), "config.ini"));
    // languagesFolder ends in a slash while configPath does not.
    EXPECT_EQ(settings->languagesFolder(), platform::joinPath(program.path(), "Languages") + "/");
    EXPECT_EQ(settings->currentLanguage(), "German");
    EXPECT_EQ(settings->languageList(),
              (std::vector<LanguageEntry> {{"English", "English"},
                                           {"German", "Deutsch"},
                                           {"French",
                                            "Fran\xC3\xA7"
                                            "ais"}}));
    EXPECT_EQ(settings->message("MSG0401"), "Fehler");
    // An unknown key gives an empty text, and an unknown section gives an empty section.
    EXPECT_EQ(settings->message("MSG0999"), "") << "no built-in text";
    EXPECT_EQ(settings->section("MainWnd").text("TxtIosDevice1"), "Wiederherstellen");
    EXPECT_TRUE(settings->section("PageScan").empty());
    EXPECT_EQ(settings->section("MainWnd").entries().size(), 1u);
    EXPECT_EQ(program.diagnostics(), "");
}

// Repeated [Messages] sections are merged. MSG0201 keeps "first" though later lines repeat it,
// while MSG0202 from the later section is still added. A section named with a space is read like
// any other.
TEST(LanguageSettings, EverySectionIsReadAndTheFirstKeyWins)
{
    ProgramFolder program;
    program.config(standardConfig);
    program.language("English",
                     "[Messages]\nMSG0201=first\nMSG0201=second\n[MainWnd]\nA=1\n[PageScan]\nB=2\n"
                     "[Custom Section]\nC=3\n[Messages]\nMSG0201=third\nMSG0202=later\n");
    const auto settings = program.load();
    EXPECT_EQ(settings->message("MSG0201"), "first");
    EXPECT_EQ(settings->message("MSG0202"), "later");
    EXPECT_EQ(settings->section("MainWnd").text("A"), "1");
    EXPECT_EQ(settings->section("PageScan").text("B"), "2");
    EXPECT_EQ(settings->section("Custom Section").text("C"), "3");
}

// A damaged config still leaves a working language. The choice falls back to English unless a
// valid Default was read before the damage, and the list holds only the entries read. Each case
// names the telling part of its diagnostic.
TEST(LanguageSettings, ABadConfigGivesEnglishAndSaysWhy)
{
    struct Case
    {
        const char* what;
        std::optional<std::string> config; // nothing: no config.ini at all
        std::string told;
        std::string language;
        std::size_t languages;
    };
    // In "cut after the choice" German survives though [Languages] never completes, so the list is
    // empty. In the last four cases the single list entry is still read, while the refused choice
    // falls back to English.
    const Case cases[] = {
        {"missing", std::nullopt,
         "config.ini: cannot be read (No such file or directory); the language is English", "English", 0},
        {"empty", "", "config.ini: is empty; the language is English and the language menu is empty",
         "English", 0},
        {"cut inside the first header", "[DefaultLang", "a section header without \"]\"", "English", 0},
        {"cut after the choice", "[DefaultLanguage]\nDefault=German\n[Langu", "has no [Languages] section",
         "German", 0},
        {"no Default key", "[DefaultLanguage]\nDefualt=German\n[Languages]\nEnglish=English",
         "names no language ([DefaultLanguage] has no Default); the language is English", "English", 1},
        {"empty choice", "[DefaultLanguage]\nDefault=\n[Languages]\nEnglish=English",
         "\"\" cannot name a language file; the language is English", "English", 1},
        {"a path instead of a name",
         "[DefaultLanguage]\nDefault=../../etc/passwd\n[Languages]\nEnglish=English",
         "line 2: \"../../etc/passwd\" cannot name a language file", "English", 1},
        {"a name over 63 characters",
         "[DefaultLanguage]\nDefault=" + std::string(64, 'G') + "\n[Languages]\nE=E",
         "cannot name a language file; the language is English", "English", 1},
    };
    for (const Case& c : cases) {
        // A fresh folder per case, so no files or diagnostics carry over from the previous one.
        ProgramFolder program;
        if (c.config) {
            program.config(*c.config);
        }
        program.language("English", englishFile);
        program.language("German", germanFile);
        const auto settings = program.load();
        EXPECT_EQ(settings->currentLanguage(), c.language) << c.what;
        EXPECT_FALSE(settings->message("MSG0401").empty()) << c.what;
        EXPECT_EQ(settings->languageList().size(), c.languages) << c.what;
        EXPECT_TRUE(program.told(c.told)) << c.what << ": " << program.diagnostics();
    }
}

TEST(LanguageSettings, LanguageListEntriesThatCannotBeUsedAreLeftOut)
{
    ProgramFolder program;
    program.config("[DefaultLanguage]\nDefault=English\n[Languages]\n"
                   "Long=" +
                   std::string(122, 'L') + "\n" +             // 127 characters in all: kept
                   "Longer=" + std::string(121, 'L') + "\n" + // 128: left out
                   "../Escape=Escape\n"
                   "German=Deutsch\n");
    program.language("English", englishFile);
    const auto settings = program.load();
    ASSERT_EQ(settings->languageList().size(), 2u);
    EXPECT_EQ(settings->languageList()[0].name, "Long");
    EXPECT_EQ(settings->languageList()[1].name, "German");
    EXPECT_TRUE(program.told("line 5: a language entry longer than 127 characters"));
    EXPECT_TRUE(program.told("line 6: \"../Escape\" cannot name a language file"));
}

// The chosen language always stays German. Whatever parsed before the damage is kept, so MSG0401
// stays "Fehler" when the file breaks after it. Otherwise every message is empty and windows keep
// their layout texts.
TEST(LanguageSettings, AMissingOrDamagedLanguageFileLeavesLayoutTextsAndEmptyMessages)
{
    struct Case
    {
        const char* what;
        std::optional<std::string> file; // nothing: no file; a folder instead when `folder` is set
        std::string message;             // MSG0401 afterwards
        std::string told;
        bool folder = false;
    };
    // In the last case the file is 26 bytes (the section and MSG0401 lines) longer than
    // maximumSettingsFileBytes. Only the start is read, and it still holds MSG0401. The diagnostic
    // names 4194304 bytes, so the constant must have that value.
    const Case cases[] = {
        {"missing", std::nullopt, "",
         "German.ini: cannot be read (No such file or directory); windows keep their layout texts and every "
         "message "
         "is empty"},
        {"empty", "", "", "German.ini: is empty"},
        {"no sections", "MSG0401=Fehler\n", "", "holds no section"},
        {"no Messages section", "[MainWnd]\nTxtIosDevice1=x\n", "", "has no [Messages] section"},
        {"cut inside a header", "[Messages]\nMSG0401=Fehler\n[Mai", "Fehler",
         "line 3: a section header without"},
        {"cut inside a character", "[Messages]\nMSG0401=Fehler\nMSG0402=Best\xC3", "Fehler",
         "ends in the middle of a character"},
        {"zero-filled end after a crash", "[Messages]\nMSG0401=Fehler\n" + std::string(64, '\0'), "Fehler",
         "holds NUL bytes"},
        {"a folder in its place", std::nullopt, "", "German.ini: cannot be read (Is a directory)", true},
        {"larger than is ever read",
         "[Messages]\nMSG0401=Fehler\n" + std::string(maximumSettingsFileBytes, '\n'), "Fehler",
         "larger than 4194304 bytes; only its start is read"},
    };
    for (const Case& c : cases) {
        ProgramFolder program;
        program.config("[DefaultLanguage]\nDefault=German\n[Languages]\nGerman=Deutsch\n");
        if (c.file) {
            program.language("German", *c.file);
        } else if (c.folder) {
            // A folder named German.ini makes the read fail as a directory rather than as a
            // missing file.
            platform::createFolderWithParents(program.path() + "/Languages/German.ini");
        }
        const auto settings = program.load();
        EXPECT_EQ(settings->currentLanguage(), "German") << c.what;
        EXPECT_EQ(settings->message("MSG0401"), c.message) << c.what;
        EXPECT_TRUE(program.told(c.told)) << c.what << ": " << program.diagnostics();
    }
}

// The same text, with CRLF line ends, must read the same from every encoding, including the
// single-byte ANSI form. UTF-16 without a byte-order mark is still read, but the load reports it.
TEST(LanguageSettings, ReadsEveryEncoding)
{
    const std::string text = "[Messages]\r\nMSG0401=\xC3\x9C"
                             "bersicht \xE2\x82\xAC\r\n[MainWnd]\r\nBtn=Los\r\n";
    struct Case
    {
        const char* what;
        std::string bytes;
        std::string told;
    };
    const Case cases[] = {
        {"UTF-8", text, ""},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + text, ""},
        {"UTF-16 LE with byte-order mark", "\xFF\xFE" + utf8ToUtf16(text, ByteOrder::LittleEndian), ""},
        {"UTF-16 BE with byte-order mark", "\xFE\xFF" + utf8ToUtf16(text, ByteOrder::BigEndian), ""},
        {"UTF-16 LE without byte-order mark", utf8ToUtf16(text, ByteOrder::LittleEndian),
         "is UTF-16 without byte-order mark"},
        {"UTF-16 BE without byte-order mark", utf8ToUtf16(text, ByteOrder::BigEndian),
         "is UTF-16 without byte-order mark"},
        {"ANSI (Windows-1252)",
         "[Messages]\r\nMSG0401=\xDC"
         "bersicht \x80\r\n[MainWnd]\r\nBtn=Los\r\n",
         ""},
    };
    for (const Case& c : cases) {
        ProgramFolder program;
        program.config(standardConfig);
        program.language("English", c.bytes);
        const auto settings = program.load();
        EXPECT_EQ(settings->message("MSG0401"),
                  "\xC3\x9C"
                  "bersicht \xE2\x82\xAC")
            << c.what;
        EXPECT_EQ(settings->section("MainWnd").text("Btn"), "Los") << c.what;
        // An empty told means the load must write nothing at all.
        if (c.told.empty()) {
            EXPECT_EQ(program.diagnostics(), "") << c.what;
        } else {
            EXPECT_TRUE(program.told(c.told)) << c.what << ": " << program.diagnostics();
        }
    }
}

// Switching reloads the texts at once and rewrites only the Default line. Both language files and
// config.ini are compared byte for byte, and both folders are listed, so a changed file or a
// leftover temporary file fails the test.
TEST(LanguageSettings, SetLanguageSwitchesTextsAndSavesOnlyTheChoice)
{
    ProgramFolder program;
    program.config(standardConfig);
    program.language("English", englishFile);
    program.language("German", germanFile);
    const auto settings = program.load();
    ASSERT_EQ(settings->message("MSG0401"), "Error");

    EXPECT_EQ(settings->setLanguage("German"), 0);
    EXPECT_EQ(settings->currentLanguage(), "German");
    EXPECT_EQ(settings->message("MSG0401"), "Fehler");
    EXPECT_EQ(settings->section("MainWnd").text("TxtIosDevice1"), "Wiederherstellen");
    std::string expected = standardConfig;
    // 15 is the length of "Default=English".
    expected.replace(expected.find("Default=English"), 15, "Default=German");
    EXPECT_EQ(readFile(program.configPath()), expected);
    EXPECT_EQ(readFile(program.path() + "/Languages/English.ini"), englishFile);
    EXPECT_EQ(readFile(program.path() + "/Languages/German.ini"), germanFile);
    EXPECT_EQ(program.entryNames(program.path()), (std::vector<std::string> {"Languages", "config.ini"}));
    EXPECT_EQ(program.entryNames(program.path() + "/Languages"),
              (std::vector<std::string> {"English.ini", "German.ini"}));

    // A second load from the same folder reads the saved choice.
    EXPECT_EQ(program.load()->currentLanguage(), "German") << "the choice holds at the next start";

    EXPECT_EQ(settings->setLanguage("English"), 0);
    EXPECT_EQ(settings->message("MSG0401"), "Error");
    // Switching back restores the original bytes exactly.
    EXPECT_EQ(readFile(program.configPath()), standardConfig);
    EXPECT_EQ(program.diagnostics(), "");
}

// There is no config.ini here. setLanguage still returns 0 though Klingon.ini is missing, because
// the missing file only empties the messages. The save creates config.ini with just the new
// section.
TEST(LanguageSettings, SetLanguageToALanguageWithoutFileEmptiesTheMessages)
{
    ProgramFolder program;
    program.language("English", englishFile);
    const auto settings = program.load();
    EXPECT_EQ(settings->setLanguage("Klingon"), 0);
    EXPECT_EQ(settings->currentLanguage(), "Klingon");
    EXPECT_EQ(settings->message("MSG0401"), "");
    EXPECT_TRUE(program.told("Klingon.ini: cannot be read"));
    EXPECT_EQ(readFile(program.configPath()), "[DefaultLanguage]\nDefault=Klingon\n")
        << "config.ini is created";
}

// The save writes back in the encoding it read, with two exceptions in the last cases. UTF-16 LE
// without a mark gains one. ANSI text becomes UTF-8 with a mark, its non-ASCII byte converted to
// UTF-8.
TEST(LanguageSettings, SetLanguageKeepsTheEncodingOfConfigIni)
{
    const std::string before = "[DefaultLanguage]\r\nDefault=English\r\n[Languages]\r\nGerman=Deutsch\r\n";
    const std::string after = "[DefaultLanguage]\r\nDefault=German\r\n[Languages]\r\nGerman=Deutsch\r\n";
    const auto le = [](const std::string& text) { return utf8ToUtf16(text, ByteOrder::LittleEndian); };
    const auto be = [](const std::string& text) { return utf8ToUtf16(text, ByteOrder::BigEndian); };
    struct Case
    {
        const char* what;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"UTF-8", before, after},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + before, "\xEF\xBB\xBF" + after},
        {"UTF-16 LE", "\xFF\xFE" + le(before), "\xFF\xFE" + le(after)},
        {"UTF-16 BE", "\xFE\xFF" + be(before), "\xFE\xFF" + be(after)},
        {"UTF-16 LE without byte-order mark gains one", le(before), "\xFF\xFE" + le(after)},
        {"ANSI becomes UTF-8 with byte-order mark",
         before +
             "; Fran\xE7"
             "ais\r\n",
         "\xEF\xBB\xBF" + after +
             "; Fran\xC3\xA7"
             "ais\r\n"},
    };
    for (const Case& c : cases) {
        ProgramFolder program;
        program.config(c.before);
        program.language("German", germanFile);
        const auto settings = program.load();
        EXPECT_EQ(settings->setLanguage("German"), 0) << c.what;
        EXPECT_EQ(readFile(program.configPath()), c.after) << c.what;
        EXPECT_EQ(program.load()->currentLanguage(), "German") << c.what;
    }
}

// Each refused name returns 87 and leaves the language and the file as they were. A name with a
// newline cannot inject a section.
TEST(LanguageSettings, SetLanguageNeverDamagesConfigIni)
{
    // A name that cannot be a language file changes nothing.
    ProgramFolder program;
    program.config(standardConfig);
    program.language("English", englishFile);
    const auto settings = program.load();
    for (const std::string& name : {""s, "../German"s, "German\n[Evil]"s, std::string(64, 'x')}) {
        EXPECT_EQ(settings->setLanguage(name), 87) << name;
        EXPECT_EQ(settings->currentLanguage(), "English");
        EXPECT_EQ(readFile(program.configPath()), standardConfig);
    }
    EXPECT_TRUE(program.told("cannot name a language file; the language stays"));

    // Bytes that cannot be read as text are not written back over.
    ProgramFolder damaged;
    // After the UTF-8 byte-order mark, the comment holds bytes that are not valid UTF-8. The save
    // returns EILSEQ and leaves the file untouched, while the texts switch all the same.
    const std::string damagedConfig = "\xEF\xBB\xBF[DefaultLanguage]\nDefault=English\n; \xFF\xFE broken\n";
    damaged.config(damagedConfig);
    damaged.language("German", germanFile);
    const auto damagedSettings = damaged.load();
    EXPECT_EQ(damagedSettings->setLanguage("German"), EILSEQ);
    EXPECT_EQ(damagedSettings->message("MSG0401"), "Fehler") << "switched for this run all the same";
    EXPECT_EQ(readFile(damaged.configPath()), damagedConfig);
    EXPECT_TRUE(damaged.told("the language choice cannot be saved"));
}

// Only the folder is made read-only; config.ini itself stays writable. The expected EACCES can
// therefore only come from the folder, so the save needs to write in the folder, not just in the
// file.
TEST(LanguageSettings, SetLanguageInAReadOnlyFolderSwitchesForThisRunOnly)
{
    ProgramFolder program;
    program.config(standardConfig);
    program.language("German", germanFile);
    ::chmod(program.path().c_str(), 0555);
    ::chmod((program.path() + "/Languages").c_str(), 0755);
    ::chmod(program.configPath().c_str(), 0666);
    // Codes: 0 as expected, 1 the choice was reported saved, 2 the texts did not switch.
    const int outcome = fixtures::runUnprivileged([&] {
        std::ostringstream diagnostics;
        LanguageSettings settings(program.path(), diagnostics);
        // Any result other than EACCES means the choice was reported saved or failed some other
        // way; both give outcome 1.
        if (settings.setLanguage("German") != EACCES) {
            return 1;
        }
        return settings.message("MSG0401") == "Fehler" ? 0 : 2;
    });
    EXPECT_EQ(outcome, 0);
    // The unchanged content and the folder listing show that nothing was written and no file was
    // left behind.
    EXPECT_EQ(readFile(program.configPath()), standardConfig);
    EXPECT_EQ(program.entryNames(program.path()), (std::vector<std::string> {"Languages", "config.ini"}));
}

// Two readers fetch a message and a section over and over while the main thread switches languages
// 20 times. A message other than the two known texts, or a section lacking its key, counts as a
// mixed read. A torn read is only caught if one happens during the run.
TEST(LanguageSettings, ReadersOnOtherThreadsMeetWholeLanguages)
{
    ProgramFolder program;
    program.config(standardConfig);
    program.language("English", englishFile);
    program.language("German", germanFile);
    const auto settings = program.load();
    std::atomic<bool> done {false};
    std::atomic<int> mixed {0};
    std::vector<std::thread> readers;
    for (int index = 0; index < 2; ++index) {
        readers.emplace_back([&] {
            while (!done) {
                const std::string message = settings->message("MSG0401");
                // The section is fetched once and then read, so it must stay whole even if a
                // switch falls in between.
                const TextSection section = settings->section("MainWnd");
                if (message != "Error" && message != "Fehler") {
                    ++mixed;
                }
                if (section.text("TxtIosDevice1").empty()) {
                    ++mixed;
                }
            }
        });
    }
    for (int round = 0; round < 20; ++round) {
        // Even rounds pick German and odd ones English, so round 19 leaves English. The return
        // codes are not checked here.
        settings->setLanguage(round % 2 == 0 ? "German" : "English");
    }
    // Readers poll the atomic flag and stop once the switching has ended; the join makes mixed
    // final before it is checked.
    done = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(mixed, 0);
}

// The shipped config.ini is the user's first one: copied into the settings folder on the first
// start, which from then on is the only file the choice is saved to.
TEST(LanguageSettings, TheFirstStartCopiesTheShippedConfigAndOnlyTheCopyIsWritten)
{
    ProgramFolder shipped;
    shipped.config(standardConfig);
    shipped.language("English", englishFile);
    shipped.language("German", germanFile);
    TempFolder user;
    const std::string settingsFolder = user / "config/lumidex";
    platform::createFolderWithParents(settingsFolder);
    std::ostringstream diagnostics;
    {
        // The program folder supplies the texts and the separate settings folder holds config.ini.
        // On this first load the shipped file is copied there byte for byte, and the save changes
        // only that copy.
        LanguageSettings settings(shipped.path(), settingsFolder, diagnostics);
        EXPECT_EQ(settings.configPath(), settingsFolder + "/config.ini");
        EXPECT_EQ(settings.dataFolder(), shipped.path() + "/");
        EXPECT_EQ(readFile(settings.configPath()), standardConfig);
        EXPECT_EQ(settings.setLanguage("German"), 0);
    }
    EXPECT_EQ(readFile(shipped.configPath()), standardConfig) << "the shipped file is never written";
    // Reloading finds German, so the copy from the earlier run was read, not copied again from the
    // shipped file.
    LanguageSettings again(shipped.path(), settingsFolder, diagnostics);
    EXPECT_EQ(again.currentLanguage(), "German") << "the user's copy is not made anew";
    EXPECT_EQ(again.message("MSG0401"), "Fehler");
    EXPECT_EQ(diagnostics.str(), "");
}

// What a damaged copy of the user's lacks comes from the shipped file; nothing breaks.
TEST(LanguageSettings, ADamagedUserConfigFallsBackOnTheShippedOne)
{
    ProgramFolder shipped;
    shipped.config("[DefaultLanguage]\nDefault=German\n[Languages]\nEnglish=English\nGerman=Deutsch\n");
    shipped.language("German", germanFile);
    TempFolder user;
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* said;
        std::vector<LanguageEntry> list;
    };
    // Each case overwrites the user's copy. An empty or binary copy falls back wholly on the
    // shipped file. A copy with usable parts keeps them, using its own list and taking the shipped
    // choice when it has none or a refused one.
    const Case cases[] = {
        {"empty",
         "",
         "is empty; the shipped settings are used",
         {{"English", "English"}, {"German", "Deutsch"}}},
        {"binary", std::string("\0\x01\xFF\xFE\x80", 5), "", {{"English", "English"}, {"German", "Deutsch"}}},
        {"no list, a bad choice",
         "[DefaultLanguage]\nDefault=../x\n",
         "the shipped choice is used",
         {{"English", "English"}, {"German", "Deutsch"}}},
        {"its own list",
         "[Languages]\nGerman=Deutsch\n",
         "the shipped choice is used",
         {{"German", "Deutsch"}}},
    };
    for (const Case& c : cases) {
        // The same user folder is reused, so each case writes over the copy of the case before it.
        writeFile(user / "config.ini", c.bytes);
        std::ostringstream diagnostics;
        LanguageSettings settings(shipped.path(), user.path(), diagnostics);
        EXPECT_EQ(settings.currentLanguage(), "German") << c.what;
        EXPECT_EQ(settings.languageList(), c.list) << c.what;
        EXPECT_NE(diagnostics.str().find(c.said), std::string::npos) << c.what << "\n" << diagnostics.str();
    }
}

TEST(LanguageSettings, WithoutASettingsFolderTheShippedFileIsReadAndNeverWritten)
{
    ProgramFolder shipped;
    shipped.config(standardConfig);
    shipped.language("German", germanFile);
    std::ostringstream diagnostics;
    // An empty settings folder gives an empty configPath. setLanguage then switches for this run
    // and returns ENOENT, and the shipped file stays untouched.
    LanguageSettings settings(shipped.path(), "", diagnostics);
    EXPECT_EQ(settings.configPath(), "");
    EXPECT_EQ(settings.languageList().size(), 2U);
    EXPECT_EQ(settings.setLanguage("German"), ENOENT);
    EXPECT_EQ(settings.message("MSG0401"), "Fehler") << "switched for this run";
    EXPECT_EQ(readFile(shipped.configPath()), standardConfig);
    EXPECT_NE(diagnostics.str().find("no settings folder"), std::string::npos) << diagnostics.str();
}

// XDG_CONFIG_HOME points at a temporary folder only around the first call and is restored at once.
// A second call returns the same object, and its config.ini lies under lumidex in that folder.
TEST(LanguageSettings, TheProcessWideSettingsLiveInTheUsersSettingsFolder)
{
    TempFolder user;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> old = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", user.path().c_str(), 1);
    LanguageSettings& settings = getLanguageSettings();
    // Unsets the variable when it had no value before, so later tests see the environment as it
    // was.
    old ? ::setenv("XDG_CONFIG_HOME", old->c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(&settings, &getLanguageSettings());
    EXPECT_EQ(settings.configPath(), user / "lumidex/config.ini");
    EXPECT_EQ(settings.dataFolder(), platform::programDataFolder());
}

} // namespace
} // namespace lumidex::app
