// The chosen language as "config.ini" keeps it: key "Default" of section [DefaultLanguage].
// Which names can be a language, and saving a new choice without disturbing the rest of the
// file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumidex::app {

inline constexpr std::string_view defaultLanguageSection = "DefaultLanguage";
inline constexpr std::string_view defaultLanguageKey = "Default";

// Settings and language files are small; anything beyond this is not read into memory.
inline constexpr std::size_t maximumSettingsFileBytes = 4 * 1024 * 1024;

// Whether `name` can name a language file in the languages folder: not empty, at most 63
// characters (UTF-16 units), no path separator, no control character, no blank at either end
// (the reader would drop it).
bool isUsableLanguageName(std::string_view name);

// The text of config.ini with `language` as its choice. The "Default" line that the reader
// takes is replaced; without one, the line goes right after the first [DefaultLanguage] header;
// without that section, the section is added at the end. Every other line stays as it was, and
// new lines end like the file's first line.
std::string withDefaultLanguage(std::string_view configText, std::string_view language);

// Saves `language` as the choice in the config file at `configPath`, creating the file when it
// is missing. The file keeps its encoding (UTF-8 with or without byte-order mark, or UTF-16 with
// one, also when it had lost its mark); a file in the ANSI code page becomes UTF-8 with a
// byte-order mark, which can hold every name. The file is replaced atomically, and only when it
// was read whole and without loss. Returns 0 or the system's error code: EFBIG for a file too
// large to be read, EILSEQ for one with bytes that are no text or a cut last character.
std::int32_t saveLanguageChoice(const std::string& configPath, std::string_view language);

} // namespace lumidex::app
