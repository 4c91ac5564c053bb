// The user-interface language: "config.ini" in the settings folder names the chosen language and
// the languages on offer, and the chosen language's file in the "Languages" folder of the
// program's data gives every window its control texts and the program its messages. The program
// ships a default config.ini in its data folder; the user's copy is made from it on first start.
// No text is built into the program.
#pragma once

#include "app/TextSection.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace lumidex::app {

// One entry of the language menu: the file name (without ".ini") and the text shown for it.
struct LanguageEntry
{
    std::string name;
    std::string label;

    bool operator==(const LanguageEntry&) const = default;
};

// Thread-safe: the GUI thread may switch the language while a worker reads a message.
class LanguageSettings
{
public:
    // Reads "config.ini" in `settingsFolder` (first copied there from `dataFolder` when missing)
    // and the chosen language file from the "Languages" folder of `dataFolder`. What the user's
    // config.ini lacks (the choice, the list) is taken from the shipped one. An empty settings
    // folder reads the shipped file and saves nothing. Missing or damaged files never fail: they
    // give English, an empty language list or no texts, and `diagnostics` (standard error in the
    // program) is told what is wrong.
    LanguageSettings(std::string_view dataFolder, std::string_view settingsFolder, std::ostream& diagnostics);
    // Data and settings in one folder, as in a test's folder.
    LanguageSettings(std::string_view folder, std::ostream& diagnostics)
        : LanguageSettings(folder, folder, diagnostics)
    { }
    LanguageSettings(const LanguageSettings&) = delete;
    LanguageSettings& operator=(const LanguageSettings&) = delete;

    // The user's config.ini; empty without a settings folder.
    const std::string& configPath() const { return m_configPath; }
    // The folder of config.ini, where the program keeps its other settings too; may be empty.
    const std::string& settingsFolder() const { return m_settingsFolder; }
    // The program's read-only data (languages, templates, help), ending in a separator.
    const std::string& dataFolder() const { return m_dataFolder; }
    const std::string& languagesFolder() const { return m_languagesFolder; } // ends in a separator

    // "Default" of [DefaultLanguage] in config.ini; "English" when that names no usable language.
    std::string currentLanguage() const;

    // The entries of [Languages] in config.ini, in file order, as read at start: name before the
    // first "=", label after it. Entries over 127 characters, and names that cannot be a language
    // file's, are left out.
    const std::vector<LanguageEntry>& languageList() const { return m_languageList; }

    // A copy of one section of the current language file; empty when the file has none.
    TextSection section(std::string_view name) const;

    // The text of a message key of section "Messages"; empty when there is none.
    std::string message(std::string_view key) const;

    // Chooses the language `name`: saves it as the choice in the user's config.ini (only that
    // file is ever written, and atomically), then loads its language file in place of the
    // current texts. Returns 0, or the error that kept the choice from being saved (ENOENT
    // without a settings folder; the language is switched all the same, for this run). A name that cannot be
    // a language file's name (empty, longer than 63 characters, with a path separator, a control character or
    // outer blanks) changes nothing and returns 87.
    std::int32_t setLanguage(std::string_view name);

    // Called with the new language's name after each switch, on the thread that switched; an
    // empty handler ends the calls. One handler at a time: the program's Qt translation.
    void setChangeHandler(std::function<void(const std::string& language)> handler);

private:
    // The user's config.ini as messages name it.
    std::string configName() const;
    std::map<std::string, TextSection, std::less<>> loadLanguageFile(const std::string& language) const;

    std::ostream& m_diagnostics;
    std::string m_dataFolder;
    std::string m_settingsFolder;
    std::string m_configPath;
    std::string m_languagesFolder;
    std::vector<LanguageEntry> m_languageList;

    mutable std::mutex m_mutex; // guards the three members below
    std::string m_currentLanguage;
    std::map<std::string, TextSection, std::less<>> m_sections;
    std::function<void(const std::string& language)> m_changed;
};

// The process-wide settings of the program's data and settings folders (platform/ProgramPaths.h),
// created and loaded on first use, telling standard error what is wrong with their files.
LanguageSettings& getLanguageSettings();

} // namespace lumidex::app
