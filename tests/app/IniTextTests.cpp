// Tests of the initialisation-file parser: sections, keys, the first key winning, damaged lines
// and the size limits.
#include "app/IniText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace lumidex::app {
namespace {

using namespace std::string_literals;

// Placeholders tell a missing section from a missing key, so a failed comparison shows which; only
// the first entry with the key is returned, matched case-sensitively.
std::string valueOf(const IniDocument& document, std::string_view section, std::string_view key)
{
    const IniSection* found = document.find(section);
    if (!found) {
        return "<no section>";
    }
    for (const IniEntry& entry : found->entries) {
        if (entry.key == key) {
            return entry.value;
        }
    }
    return "<no key>";
}

std::vector<std::string> sectionNames(const IniDocument& document)
{
    std::vector<std::string> names;
    // Names come in document order, each once: a repeated header adds to the section first opened
    // under that name.
    for (const IniSection& section : document.sections) {
        names.push_back(section.name);
    }
    return names;
}

bool mentions(const IniDocument& document, std::string_view words)
{
    return std::any_of(document.problems.begin(), document.problems.end(),
                       [&](const std::string& problem) { return problem.find(words) != std::string::npos; });
}

TEST(IniText, ReadsEverySectionAndTheFirstOccurrenceOfAKeyWins)
{
    // Covers trimming around keys, values and section names, splitting at the first '=', an empty
    // value, case-sensitive keys, words after a closing bracket, and a repeated [Messages] whose
    // new key joins the first section while its repeated MSG0001 is ignored.
    const IniDocument document = parseIni("; a comment\n"
                                          "[Messages]\n"
                                          "MSG0001=first\n"
                                          "MSG0001=second\n"
                                          "\n"
                                          "[MainWnd]\n"
                                          "  BtnOK  =  OK text  \n"
                                          "Path=a=b\n"
                                          "Empty=\n"
                                          "btnok=lower case is another key\n"
                                          "[Messages]\n"
                                          "MSG0001=third\n"
                                          "MSG0002=from the repeated section\n"
                                          "[  Spaced Name ] trailing words\n"
                                          "k=v");
    // The streamed message is built only when the expectation fails, that is when problems has an
    // element, so front() is reached only then.
    EXPECT_TRUE(document.problems.empty()) << document.problems.front();
    EXPECT_EQ(sectionNames(document), (std::vector<std::string> {"Messages", "MainWnd", "Spaced Name"}));
    EXPECT_EQ(valueOf(document, "Messages", "MSG0001"), "first");
    EXPECT_EQ(valueOf(document, "Messages", "MSG0002"), "from the repeated section");
    EXPECT_EQ(valueOf(document, "MainWnd", "BtnOK"), "OK text");
    EXPECT_EQ(valueOf(document, "MainWnd", "Path"), "a=b") << "split at the first '='";
    EXPECT_EQ(valueOf(document, "MainWnd", "Empty"), "");
    EXPECT_EQ(valueOf(document, "MainWnd", "btnok"), "lower case is another key");
    EXPECT_EQ(valueOf(document, "Spaced Name", "k"), "v");
    EXPECT_EQ(document.find("messages"), nullptr) << "section names are case-sensitive";

    const IniSection& messages = *document.find("Messages");
    ASSERT_EQ(messages.entries.size(), 2u);
    // Header and entry lines count from 0: "[Messages]" is the second line, so 1, and MSG0002 the
    // thirteenth, so 12; problem texts count from 1.
    EXPECT_EQ(messages.headerLine, 1u);
    EXPECT_EQ(messages.entries[0].line, 2u);
    EXPECT_EQ(messages.entries[1].line, 12u);
}

TEST(IniText, LineEndingsOfEveryKind)
{
    // The string literal suffix keeps the embedded NULs, and each NUL ends a line just as \r\n, \r
    // and \n do.
    const IniDocument document = parseIni("[A]\r\none=1\rtwo=2\nthree=3\r\n\0four=4\0"s);
    EXPECT_TRUE(document.problems.empty());
    EXPECT_EQ(valueOf(document, "A", "one"), "1");
    EXPECT_EQ(valueOf(document, "A", "two"), "2");
    EXPECT_EQ(valueOf(document, "A", "three"), "3");
    EXPECT_EQ(valueOf(document, "A", "four"), "4");

    const std::string text = "a\r\nb\rc\n\0d"s;
    std::string joined;
    std::vector<std::string> endings;
    // readLine moves position past each line's ending. "a\r\nb\rc\n\0d" yields a, b, c, an empty
    // line ended by NUL and a last d with no ending, and joining contents and endings gives the
    // text back.
    for (std::size_t position = 0; position < text.size();) {
        const TextLine line = readLine(text, position);
        joined += line.content;
        joined += line.ending;
        endings.emplace_back(line.ending);
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(endings, (std::vector<std::string> {"\r\n", "\r", "\n", "\0"s, ""}));
}

TEST(IniText, DamagedLinesAreSkippedAndNamed)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string problem;
        std::string section;
        std::string key;
        std::string expected;
    };
    // Each damaged line is skipped and named in problems while the parse goes on, so the valid k=v
    // after it is still read, except after a broken header, whose keys belong to no section.
    const Case cases[] = {
        {"key before any section", "orphan=1\n[A]\nk=v", "line 1: a key before the first section", "A", "k",
         "v"},
        {"line without '='", "[A]\njust words\nk=v", "line 2: neither a section header nor key=value", "A",
         "k", "v"},
        {"empty key", "[A]\n=value\nk=v", "line 2: neither", "A", "k", "v"},
        {"header cut short, as at the end of a truncated file", "[A]\nk=v\n[Mess",
         "line 3: a section header without", "A", "k", "v"},
        {"keys after a broken header do not join the section before it", "[A]\nk=v\n[B\nk2=x",
         "line 3: a section header without", "A", "k2", "<no key>"},
    };
    for (const Case& c : cases) {
        const IniDocument document = parseIni(c.text);
        EXPECT_TRUE(mentions(document, c.problem)) << c.what;
        EXPECT_EQ(valueOf(document, c.section, c.key), c.expected) << c.what;
    }
}

TEST(IniText, OverlongLinesAreCutAtTheLimit)
{
    const std::string phone = "\xF0\x9F\x93\xB1"; // two UTF-16 units
    // The line limit counts UTF-16 units, not bytes, and a cut never splits a character.
    const IniDocument document = parseIni("[A]\nk=" + std::string(1021, 'x') + "TAIL\n" +
                                          "p=" + std::string(1019, 'y') + phone + phone + "\nnext=kept");
    // "k=" and 1021 characters make the 1023 that one line holds.
    EXPECT_EQ(valueOf(document, "A", "k"), std::string(1021, 'x'));
    // "p=" and 1019 characters take 1021 units and one phone character makes 1023; the second
    // would make 1025, so it is dropped whole.
    EXPECT_EQ(valueOf(document, "A", "p"), std::string(1019, 'y') + phone) << "never half a character";
    EXPECT_EQ(valueOf(document, "A", "next"), "kept");
    EXPECT_TRUE(mentions(document, "line 2: longer than 1023 characters"));
    EXPECT_TRUE(mentions(document, "line 3: longer than 1023 characters"));
}

TEST(IniText, SectionLimits)
{
    // An overlong section name skips its section.
    const IniDocument longName =
        parseIni("[" + std::string(256, 'N') + "]\nk=lost\n[" + std::string(255, 'M') + "]\nk=kept");
    // The 256-character name is over the limit, so its section and its key are dropped; 255
    // characters is the longest name accepted.
    EXPECT_EQ(sectionNames(longName), std::vector<std::string> {std::string(255, 'M')});
    EXPECT_TRUE(mentions(longName, "line 1: a section name longer than 255 characters"));

    // One section holds 10240 units: each "key=value" with a terminator, plus one. 102 entries
    // of 100 units take 10200, the terminator makes 10201, which leaves 39.
    std::string text = "[Big]\n";
    for (int index = 0; index < 102; ++index) {
        // K000 to K101: a 4-character key, '=' and 94 value characters make 99 units, 100 with the
        // terminator.
        char key[8];
        std::snprintf(key, sizeof key, "K%03d", index);
        text += key + std::string("=") + std::string(94, 'v') + "\n";
    }
    // "k=" and 36 characters take 38 units, 39 with the terminator: exactly the room left, so all
    // 103 entries fit.
    const IniDocument fits = parseIni(text + "k=" + std::string(36, 'w') + "\n");
    EXPECT_TRUE(fits.problems.empty());
    EXPECT_EQ(fits.find("Big")->entries.size(), 103u);

    // One more character needs 40 units, so the section is full: that key and every later one in
    // [Big] are skipped, while [Next] is still read.
    const IniDocument overflows =
        parseIni(text + "k=" + std::string(37, 'w') + "\nsmall=1\nK000=duplicate\n[Next]\nn=1");
    EXPECT_EQ(overflows.find("Big")->entries.size(), 102u);
    EXPECT_EQ(valueOf(overflows, "Big", "small"), "<no key>") << "later keys are skipped too";
    EXPECT_EQ(valueOf(overflows, "Next", "n"), "1") << "other sections are not affected";
    EXPECT_TRUE(mentions(overflows, "section [Big] exceeds 10240 characters; key \"k\""));

    // All section names share 1024 units, each name with a terminator, plus one.
    std::string many;
    for (char letter = 'a'; letter <= 'd'; ++letter) {
        // Each name takes 254 characters plus a terminator, 255 units.
        many += "[" + std::string(254, letter) + "]\nk=" + std::string(1, letter) + "\n";
    }
    const IniDocument names =
        parseIni(many + "[ee]\nk=e\n[" + std::string(254, 'a') + "]\nmore=merged\n[f]\nk=f\n[g]\nk=g");
    // Four names take 4 * 255 + 1 = 1021 units; "ee" takes the last 3, so "f" and "g" are out.
    EXPECT_EQ(names.sections.size(), 5u);
    EXPECT_EQ(valueOf(names, "ee", "k"), "e");
    EXPECT_EQ(valueOf(names, std::string(254, 'a'), "more"), "merged") << "a known section still continues";
    // With the 1024 units used up, [f] and [g] are not created and their keys are lost.
    EXPECT_EQ(names.find("f"), nullptr);
    EXPECT_EQ(names.find("g"), nullptr);
    EXPECT_TRUE(mentions(names, "the section names exceed 1024 characters in all; section [f]"));
    // Only the first name over the limit is reported; [g] adds no problem.
    EXPECT_EQ(names.problems.size(), 1u) << "reported once";
}

TEST(IniText, ProblemsAreCountedBeyondTwenty)
{
    std::string text = "[A]\n";
    // Fifty lines without '=' give 50 problems; 20 are kept word for word and the remaining 30 are
    // summed up in one last entry, 21 in all.
    for (int index = 0; index < 50; ++index) {
        text += "no equals sign\n";
    }
    const IniDocument document = parseIni(text);
    ASSERT_EQ(document.problems.size(), 21u);
    EXPECT_EQ(document.problems.back(), "... and 30 more problems");
}

} // namespace
} // namespace lumidex::app
