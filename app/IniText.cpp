// Line-by-line parser of initialisation files. Limits are checked while reading, so that a huge
// or damaged file costs no more memory than the texts that are kept.
#include "app/IniText.h"

#include "platform/Text.h"

#include <unordered_set>

namespace lumidex::app {

namespace {

using platform::utf16Length;

// Beyond 20 problems the rest are only counted and summed up in one closing line, so `problems`
// holds at most 21 entries.
constexpr std::size_t maximumProblems = 20;

// Only spaces and tabs are blanks here; line endings never reach this.
std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// What the parser knows of one section beyond its entries.
struct SectionBudget
{
    // Each entry adds its key, one for "=", its value and one more: key "Title" and value "Hello"
    // add 5+1+5+1 = 12, leaving 13 used.
    std::size_t textUsed = 1; // the terminator of the whole section
    bool full = false;
    // The first entry of a key wins; a later one of the same key is dropped silently.
    std::unordered_set<std::string> keys;
};

class Parser
{
public:
    explicit Parser(const IniLimits& limits)
        : m_limits(limits)
    { }

    IniDocument parse(std::string_view text)
    {
        std::size_t position = 0;
        // Empty text gives an empty document; a last line ending adds no further line, since the
        // loop stops when `position` reaches the end.
        for (std::size_t index = 0; position < text.size(); ++index) {
            parseLine(index, readLine(text, position).content);
        }
        if (m_droppedProblems > 0) {
            m_document.problems.push_back("... and " + std::to_string(m_droppedProblems) + " more problems");
        }
        return std::move(m_document);
    }

private:
    enum class Target
    {
        BeforeFirstSection,
        // Skipped drops a section's entries without reporting them; BeforeFirstSection reports
        // each one.
        Section,
        Skipped
    };

    void report(std::size_t lineIndex, const std::string& problem)
    {
        if (m_document.problems.size() < maximumProblems) {
            m_document.problems.push_back("line " + std::to_string(lineIndex + 1) + ": " + problem);
        } else {
            ++m_droppedProblems;
        }
    }

    void parseLine(std::size_t index, std::string_view line)
    {
        // Comment lines start with ";" after trimming. Lengths are counted in UTF-16 units, and a
        // cut line is trimmed again.
        line = trimBlanks(line);
        if (line.empty() || line.front() == ';') {
            return;
        }
        if (utf16Length(line) > m_limits.line) {
            report(index,
                   "longer than " + std::to_string(m_limits.line) + " characters; the rest is cut off");
            line = trimBlanks(platform::utf16Prefix(line, m_limits.line));
        }
        if (line.front() == '[') {
            startSection(index, line);
        } else {
            addEntry(index, line);
        }
    }

    void startSection(std::size_t index, std::string_view header)
    {
        // Text after the first "]" is ignored: "[Main] x" opens section "Main".
        const auto close = header.find(']');
        if (close == std::string_view::npos) {
            report(index, "a section header without \"]\"; the lines up to the next section are skipped");
            m_target = Target::Skipped;
            return;
        }
        const std::string_view name = trimBlanks(header.substr(1, close - 1));
        const std::size_t nameUnits = utf16Length(name);
        if (nameUnits > m_limits.sectionName) {
            report(index,
                   "a section name longer than " + std::to_string(m_limits.sectionName) +
                       " characters; the section is skipped");
            m_target = Target::Skipped;
            return;
        }
        // A repeated header reopens the earlier section, whose entries then continue there, and
        // costs no name budget.
        for (std::size_t section = 0; section < m_document.sections.size(); ++section) {
            if (m_document.sections[section].name == name) {
                m_target = Target::Section;
                m_current = section;
                return;
            }
        }
        // Each new name costs its units plus one. Once over, every later new section is skipped,
        // reported once, but names already kept still reopen above.
        if (m_namesFull || m_namesUsed + nameUnits + 1 > m_limits.sectionNames) {
            if (!m_namesFull) {
                report(index,
                       "the section names exceed " + std::to_string(m_limits.sectionNames) +
                           " characters in all; section [" + std::string(name) +
                           "] and every later new section are skipped");
            }
            m_namesFull = true;
            m_target = Target::Skipped;
            return;
        }
        m_namesUsed += nameUnits + 1;
        m_document.sections.push_back({std::string(name), index, {}});
        m_budgets.emplace_back();
        m_target = Target::Section;
        m_current = m_document.sections.size() - 1;
    }

    void addEntry(std::size_t index, std::string_view line)
    {
        const auto equals = line.find('=');
        // The key ends at the first "=", so "a=b=c" gives key "a" and value "b=c"; a line without
        // "=" or with an empty key is reported even inside a skipped section.
        const std::string_view key =
            equals == std::string_view::npos ? "" : trimBlanks(line.substr(0, equals));
        if (key.empty()) {
            report(index, "neither a section header nor key=value; skipped");
            return;
        }
        if (m_target == Target::BeforeFirstSection) {
            report(index, "a key before the first section; skipped");
            return;
        }
        if (m_target == Target::Skipped) {
            return;
        }
        SectionBudget& budget = m_budgets[m_current];
        // Checked before the size, so a duplicate key costs nothing.
        if (budget.full || budget.keys.contains(std::string(key))) {
            return;
        }
        const std::string_view value = trimBlanks(line.substr(equals + 1));
        const std::size_t units = utf16Length(key) + 1 + utf16Length(value) + 1;
        IniSection& section = m_document.sections[m_current];
        // Reported once: `full` then skips this section's later new keys silently, while its other
        // sections go on.
        if (budget.textUsed + units > m_limits.sectionText) {
            report(index,
                   "section [" + section.name + "] exceeds " + std::to_string(m_limits.sectionText) +
                       " characters; key \"" + std::string(key) + "\" and every later new key are skipped");
            budget.full = true;
            return;
        }
        budget.textUsed += units;
        budget.keys.emplace(key);
        section.entries.push_back({std::string(key), std::string(value), index});
    }

    const IniLimits& m_limits;
    IniDocument m_document;
    std::vector<SectionBudget> m_budgets; // one per section of the document
    Target m_target = Target::BeforeFirstSection;
    std::size_t m_current = 0;
    std::size_t m_namesUsed = 1; // the terminator of the whole list
    bool m_namesFull = false;
    std::size_t m_droppedProblems = 0;
};

} // namespace

// Names are unique, since the parser reopens a repeated section instead of adding it.
const IniSection* IniDocument::find(std::string_view name) const
{
    for (const IniSection& section : sections) {
        if (section.name == name) {
            return &section;
        }
    }
    return nullptr;
}

TextLine readLine(std::string_view text, std::size_t& position)
{
    const std::size_t start = position;
    // Lines end at "\r\n", "\r", "\n" or a NUL byte; "\r\n" is one ending of two bytes.
    const std::size_t end = text.find_first_of(std::string_view("\r\n\0", 3), start);
    if (end == std::string_view::npos) {
        position = text.size();
        // A last line without an ending returns an empty ending.
        return {text.substr(start), {}};
    }
    // compare clamps at the end of the text, so a final "\r" counts as a one-byte ending. Trace:
    // in "a\r\nb" the first call returns "a" and moves `position` to 3.
    const std::size_t endingLength = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    position = end + endingLength;
    return {text.substr(start, end - start), text.substr(end, endingLength)};
}

IniDocument parseIni(std::string_view text, const IniLimits& limits)
{
    return Parser(limits).parse(text);
}

} // namespace lumidex::app
