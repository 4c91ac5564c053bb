// Loading config.ini and the language files. Every problem is told to the diagnostics stream with
// the file it concerns and what the program does instead; none of them stops the program.
#include "app/LanguageSettings.h"

#include "app/IniText.h"
#include "app/LanguageChoice.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/ProgramPaths.h"
#include "platform/ResultCodes.h"
#include "platform/Text.h"
#include "platform/TextEncoding.h"

#include <cerrno>
#include <iostream>
#include <optional>
#include <system_error>
#include <utility>

namespace lumidex::app {

namespace {

// Used by the constructor when no config file gives a usable choice. Its file is then loaded like
// any other, so a missing "English.ini" still leaves every text empty.
constexpr std::string_view fallbackLanguage = "English";
constexpr std::string_view languagesSection = "Languages";
constexpr std::string_view messagesSection = "Messages";
// Counted in UTF-16 units over the key, the "=" and the value together, as offeredLanguages
// measures it. For example, a 7-unit name with a 120-unit label makes 128, and the entry is
// dropped.
constexpr std::size_t maximumLanguageEntryLength = 127;

// Each problem becomes one line of the form "lumidex: <path>: <problem>". The '\n' does not flush
// the stream, unlike std::endl.
void tell(std::ostream& diagnostics, const std::string& path, std::string_view problem)
{
    diagnostics << "lumidex: " << path << ": " << problem << '\n';
}

// Reads and parses one settings or language file. `consequence` says what the program does
// when the file is unusable. Returns nothing when the file cannot be read or is empty.
std::optional<IniDocument> readIniFile(const std::string& path, std::ostream& diagnostics,
                                       std::string_view consequence)
{
    std::string bytes;
    const std::int32_t error = platform::readFileBytes(path, maximumSettingsFileBytes, bytes);
    // EFBIG does not end the read: the code goes on with whatever `bytes` now holds, which the
    // message calls the file's start. Any other error returns nothing.
    if (error == EFBIG) {
        tell(diagnostics, path,
             "larger than " + std::to_string(maximumSettingsFileBytes) + " bytes; only its start is read");
    } else if (error != 0) {
        tell(diagnostics, path,
             "cannot be read (" + std::generic_category().message(error) + "); " + std::string(consequence));
        return std::nullopt;
    }
    // A file holding only blank lines or comments is not empty here. It gets past this check,
    // parses, and is reported by the section check below instead.
    if (bytes.empty()) {
        tell(diagnostics, path, "is empty; " + std::string(consequence));
        return std::nullopt;
    }
    const platform::DecodedText decoded = platform::decodeText(bytes);
    // The warnings from here on only report. None of them keeps the decoded text from being
    // parsed.
    if (decoded.encoding == platform::TextEncoding::Utf16LittleEndianWithoutBom ||
        decoded.encoding == platform::TextEncoding::Utf16BigEndianWithoutBom) {
        tell(diagnostics, path,
             "is UTF-16 without byte-order mark; read as UTF-16 in the byte order its zero bytes "
             "suggest (save it with a byte-order mark)");
    }
    if (decoded.endsInsideCharacter) {
        tell(diagnostics, path, "ends in the middle of a character; the file looks cut short");
    }
    if (decoded.text.find('\0') != std::string::npos) {
        tell(diagnostics, path, "holds NUL bytes, as a damaged file does; they are read as line ends");
    }
    if (decoded.hadUndecodableBytes) {
        tell(diagnostics, path, "holds bytes that are no valid text; they read as U+FFFD");
    }
    // Parse problems are told one by one but never reject the document.
    IniDocument document = parseIni(decoded.text);
    for (const std::string& problem : document.problems) {
        tell(diagnostics, path, problem);
    }
    // A document without sections is still returned rather than nothing. Lookups in it find
    // nothing, so the callers then also tell their own missing entries.
    if (document.sections.empty()) {
        tell(diagnostics, path, "holds no section; " + std::string(consequence));
    }
    return document;
}

// The choice that `config` names, if it names a usable one; `instead` says what the program then
// does.
std::optional<std::string> chosenLanguage(const IniDocument& config, const std::string& path,
                                          std::string_view instead, std::ostream& diagnostics)
{
    // Only the first entry keyed "Default" in the section that find returns is looked at. An
    // unusable value there ends the search; it does not fall through to a later "Default" line.
    const IniSection* section = config.find(defaultLanguageSection);
    if (section) {
        for (const IniEntry& entry : section->entries) {
            if (entry.key != defaultLanguageKey) {
                continue;
            }
            if (isUsableLanguageName(entry.value)) {
                return entry.value;
            }
            // entry.line is shown plus one, as a line number counted from 1.
            tell(diagnostics, path,
                 "line " + std::to_string(entry.line + 1) + ": \"" + entry.value +
                     "\" cannot name a language file; " + std::string(instead));
            return std::nullopt;
        }
    }
    // Reached both when the section is missing and when it has no "Default" entry.
    tell(diagnostics, path, "names no language ([DefaultLanguage] has no Default); " + std::string(instead));
    return std::nullopt;
}

// The [Languages] entries of `config`; nothing when it has no such section.
std::optional<std::vector<LanguageEntry>> offeredLanguages(const IniDocument& config, const std::string& path,
                                                           std::string_view instead,
                                                           std::ostream& diagnostics)
{
    const IniSection* section = config.find(languagesSection);
    if (!section) {
        tell(diagnostics, path, "has no [Languages] section; " + std::string(instead));
        return std::nullopt;
    }
    std::vector<LanguageEntry> languages;
    for (const IniEntry& entry : section->entries) {
        const std::string where = "line " + std::to_string(entry.line + 1) + ": ";
        // The length check comes before the name check, so an over-long entry is reported only for
        // its length.
        if (platform::utf16Length(entry.key) + 1 + platform::utf16Length(entry.value) >
            maximumLanguageEntryLength) {
            tell(diagnostics, path,
                 where + "a language entry longer than " + std::to_string(maximumLanguageEntryLength) +
                     " characters; it is left out of the language menu");
        } else if (!isUsableLanguageName(entry.key)) {
            tell(diagnostics, path,
                 where + "\"" + entry.key +
                     "\" cannot name a language file; it is left out of the language menu");
        } else {
            languages.push_back({entry.key, entry.value});
        }
    }
    // A [Languages] section that exists but is empty, or whose entries were all rejected, still
    // yields a list. The constructor takes that list as final, so the shipped list is not
    // consulted.
    return languages;
}

// Makes the user's config.ini from the shipped one; a failure is told and leaves the shipped one
// in use.
void copyShippedConfig(const std::string& shippedPath, const std::string& configPath,
                       std::ostream& diagnostics)
{
    // The bytes are copied without decoding, so the user's copy keeps the shipped file's encoding.
    // A shipped file over the size limit gives EFBIG, and nothing is written.
    std::string bytes;
    std::int32_t error = platform::readFileBytes(shippedPath, maximumSettingsFileBytes, bytes);
    if (error == 0) {
        error = platform::replaceFileAtomically(configPath, bytes);
    }
    if (error != 0) {
        tell(diagnostics, configPath,
             "cannot be made from " + shippedPath + " (" + std::generic_category().message(error) +
                 "); the shipped settings are used");
    }
}

// An empty folder stays empty, so no separator is added to it. A folder already ending in the
// separator is kept as it is; any other folder gains one.
std::string withTrailingSeparator(std::string_view folder)
{
    std::string text(folder);
    if (!text.empty() && text.back() != platform::pathSeparator) {
        text += platform::pathSeparator;
    }
    return text;
}

} // namespace

LanguageSettings::LanguageSettings(std::string_view dataFolder, std::string_view settingsFolder,
                                   std::ostream& diagnostics)
    : m_diagnostics(diagnostics)
    , m_dataFolder(withTrailingSeparator(dataFolder))
    , m_settingsFolder(settingsFolder)
    , m_configPath(settingsFolder.empty() ? std::string() : platform::joinPath(settingsFolder, "config.ini"))
    , m_languagesFolder(platform::joinPath(dataFolder, "Languages") + platform::pathSeparator)
{
    // The comparison is textual. It is false when settings and data share one folder (the
    // two-argument constructor), so the shipped file is then the user's own and is never copied
    // onto itself.
    const std::string shippedPath = platform::joinPath(dataFolder, "config.ini");
    const bool userCopy = !m_configPath.empty() && m_configPath != shippedPath;
    // The copy is made only when the user's file does not exist. An existing but unreadable or
    // damaged file is left in place, and the shipped one fills in for it.
    if (userCopy && !platform::entryExists(m_configPath)) {
        copyShippedConfig(shippedPath, m_configPath, m_diagnostics);
    }
    // The user's file first; the shipped one fills in what it lacks.
    std::vector<std::pair<std::string, std::optional<IniDocument>>> configs;
    // Three cases result: no settings folder reads only the shipped file; one shared folder reads
    // only that one file, with English as the consequence; distinct folders read the user's file
    // and then the shipped one.
    if (!m_configPath.empty()) {
        configs.emplace_back(m_configPath,
                             readIniFile(m_configPath, m_diagnostics,
                                         userCopy ? "the shipped settings are used"
                                                  : "the language is English and the language "
                                                    "menu is empty"));
    }
    if (m_configPath.empty() || userCopy) {
        configs.emplace_back(shippedPath,
                             readIniFile(shippedPath, m_diagnostics,
                                         "the language is English and the language menu is empty"));
    }
    std::optional<std::string> choice;
    std::optional<std::vector<LanguageEntry>> offered;
    // The choice and the list are each taken from the first readable file that yields them,
    // independently. An unreadable file is skipped entirely. `last` picks the message, so only the
    // final file tells the final consequence.
    for (std::size_t index = 0; index < configs.size(); ++index) {
        const auto& [path, config] = configs[index];
        if (!config) {
            continue;
        }
        const bool last = index + 1 == configs.size();
        if (!choice) {
            choice =
                chosenLanguage(*config, path, last ? "the language is English" : "the shipped choice is used",
                               m_diagnostics);
        }
        if (!offered) {
            offered = offeredLanguages(*config, path,
                                       last ? "the language menu is empty" : "the shipped list is used",
                                       m_diagnostics);
        }
    }
    m_currentLanguage = choice.value_or(std::string(fallbackLanguage));
    m_languageList = offered.value_or(std::vector<LanguageEntry>());
    // Runs without the lock. The object is not yet reachable from another thread while its
    // constructor runs.
    m_sections = loadLanguageFile(m_currentLanguage);
}

std::map<std::string, TextSection, std::less<>>
LanguageSettings::loadLanguageFile(const std::string& language) const
{
    // Every name reaching here has passed isUsableLanguageName or is the fallback. It therefore
    // holds no path separator, and the file lies directly in the languages folder.
    const std::string path = m_languagesFolder + language + ".ini";
    const std::optional<IniDocument> document =
        readIniFile(path, m_diagnostics, "windows keep their layout texts and every message is empty");
    // std::map::emplace keeps the first of equal keys, so a section name that repeats keeps only
    // its first occurrence's entries.
    std::map<std::string, TextSection, std::less<>> sections;
    if (!document) {
        return sections;
    }
    for (const IniSection& section : document->sections) {
        TextSection::Entries entries;
        for (const IniEntry& entry : section.entries) {
            entries.emplace(entry.key, entry.value);
        }
        sections.emplace(section.name, TextSection(std::move(entries)));
    }
    // Skipped for a file with no sections, which readIniFile has already reported.
    if (!document->sections.empty() && !sections.contains(messagesSection)) {
        tell(m_diagnostics, path, "has no [Messages] section; every message is empty");
    }
    return sections;
}

std::string LanguageSettings::currentLanguage() const
{
    const std::lock_guard lock(m_mutex);
    return m_currentLanguage;
}

TextSection LanguageSettings::section(std::string_view name) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_sections.find(name);
    // A copy is returned, so the caller's texts stay valid after a later setLanguage replaces
    // m_sections.
    return found == m_sections.end() ? TextSection() : found->second;
}

std::string LanguageSettings::message(std::string_view key) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_sections.find(messagesSection);
    // Looked up on every call, so a message read after a switch comes from the new language's
    // file.
    return found == m_sections.end() ? std::string() : found->second.text(key);
}

std::string LanguageSettings::configName() const
{
    return m_configPath.empty() ? std::string("config.ini (no settings folder)") : m_configPath;
}

std::int32_t LanguageSettings::setLanguage(std::string_view name)
{
    // The name may hold anything, so it is made valid UTF-8 before it goes into the message.
    // Nothing is saved, loaded or switched.
    if (!isUsableLanguageName(name)) {
        tell(m_diagnostics, configName(),
             "\"" + platform::toValidUtf8(name) + "\" cannot name a language file; the language stays");
        return result::Missing;
    }
    // Saving comes first, and its failure does not stop the switch. The choice is written even
    // when the language file then turns out missing, and the texts become empty.
    const std::int32_t saveError = m_configPath.empty() ? ENOENT : saveLanguageChoice(m_configPath, name);
    if (saveError != 0) {
        tell(m_diagnostics, configName(),
             "the language choice cannot be saved (" + std::generic_category().message(saveError) +
                 "); it holds until the program ends");
    }
    // The file is read outside the lock, so readers wait only for the swap below, not for file
    // input.
    std::map<std::string, TextSection, std::less<>> sections = loadLanguageFile(std::string(name));
    std::function<void(const std::string&)> changed;
    {
        const std::lock_guard lock(m_mutex);
        m_currentLanguage = std::string(name);
        m_sections = std::move(sections);
        // The handler is copied under the lock, so a concurrent setChangeHandler cannot replace it
        // while it is being called.
        changed = m_changed;
    }
    if (changed) {
        // Outside the lock: the handler may read the new texts.
        changed(std::string(name));
    }
    return saveError;
}

void LanguageSettings::setChangeHandler(std::function<void(const std::string& language)> handler)
{
    const std::lock_guard lock(m_mutex);
    m_changed = std::move(handler);
}

namespace {

// Runs only once, through the static reference in getLanguageSettings. The settings folder's note
// goes to standard error before any config file is read.
LanguageSettings& makeLanguageSettings()
{
    const platform::ClaimedFolder settings = platform::claimSettingsFolder();
    if (!settings.note.empty()) {
        std::cerr << "lumidex: " << settings.note << '\n';
    }
    static LanguageSettings texts(platform::programDataFolder(), settings.path, std::cerr);
    return texts;
}

} // namespace

LanguageSettings& getLanguageSettings()
{
    // The C++ standard makes the initialisation of a function-local static happen once, even when
    // several threads call this first at the same time.
    static LanguageSettings& settings = makeLanguageSettings();
    return settings;
}

} // namespace lumidex::app
