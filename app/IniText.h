// Reading initialisation files ("config.ini" and the language files): sections of key=value
// lines, held to the size limits that such files have always had to respect.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumidex::app {

// Size limits, counted in UTF-16 code units like the wide-text buffers they come from.
struct IniLimits
{
    std::size_t sectionName = 255;   // one section name
    std::size_t line = 1023;         // one line
    std::size_t sectionText = 10240; // one section: each "key=value" and a terminator, plus one
    std::size_t sectionNames = 1024; // every section name and a terminator, plus one
};

struct IniEntry
{
    std::string key;
    std::string value;
    std::size_t line = 0; // index of its line in the text, from 0
};

struct IniSection
{
    std::string name;
    std::size_t headerLine = 0;    // index of the line of its first header
    std::vector<IniEntry> entries; // in file order, each key once
};

struct IniDocument
{
    std::vector<IniSection> sections;  // in the order of their first header
    std::vector<std::string> problems; // what was wrong with the text, one sentence each

    // The section of that exact name, or nullptr.
    const IniSection* find(std::string_view name) const;
};

struct TextLine
{
    std::string_view content;
    std::string_view ending; // "\r\n", "\n", "\r", a NUL byte, or empty for the last line
};

// Reads the line that starts at `position` of a text and moves `position` past its ending; call
// it while `position` is below the text's size. A NUL byte ends a line too: a file whose end was
// zero-filled by a crash then reads as blank lines. The lines' contents and endings, joined,
// give the text back.
TextLine readLine(std::string_view text, std::size_t& position);

// Parses UTF-8 text. Blank lines and lines starting with ';' are skipped. "[name]" starts a
// section (text after the "]" is ignored); a name seen before continues that section, so a
// repeated section adds its keys. Other lines are split at their first "="; blanks around the
// key and the value are dropped, and the first occurrence of a key in a section wins. Section
// names and keys are case-sensitive.
// Never fails. What breaks the rules is skipped and named in `problems` (at most 20, then a
// count): a line over the limit is cut to it; a header without "]" or with an overlong name
// skips the lines up to the next header; a new section whose name no longer fits the names
// limit is skipped, and so is every later new section; in a section whose text limit is
// reached, the key that does not fit and every later new key are skipped; a line that is
// neither a header nor key=value, and a key before the first header, are skipped.
IniDocument parseIni(std::string_view text, const IniLimits& limits = {});

} // namespace lumidex::app
