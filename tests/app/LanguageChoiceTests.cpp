// Tests of saving the language choice into the text of config.ini, and of the language-name
// rules.
#include "app/LanguageChoice.h"

#include <gtest/gtest.h>

namespace lumidex::app {
namespace {

using namespace std::string_literals;

// Each case passes withDefaultLanguage the whole text of config.ini and expects only the Default
// line a reader would take to change. Comments, blank lines, other keys and line ends stay byte
// for byte; for example "[DefaultLanguage]\nX=1\n" gets Default=German right after its header,
// ahead of X=1.
TEST(LanguageChoice, ReplacesOnlyTheLineTheReaderTakes)
{
    struct Case
    {
        const char* what;
        std::string before;
        std::string after;
    };
    // The cases show that section and key names match case-sensitively, that only the first
    // Default is rewritten (dropping its spaces), that a Default in a repeated section still
    // counts, and that a missing section is appended with CRLF when the file uses CRLF.
    const Case cases[] = {
        {"empty file", "", "[DefaultLanguage]\nDefault=German\n"},
        {"value replaced, everything else kept",
         "; comment\n[DefaultLanguage]\nDefault=English\nOther=1\n\n[Languages]\nEnglish=English\n",
         "; comment\n[DefaultLanguage]\nDefault=German\nOther=1\n\n[Languages]\nEnglish=English\n"},
        {"the first of two Default lines", "[DefaultLanguage]\n  Default = English \nDefault=French\n",
         "[DefaultLanguage]\nDefault=German\nDefault=French\n"},
        {"Default in a repeated section",
         "[DefaultLanguage]\nX=1\n[Languages]\n[DefaultLanguage]\nDefault=English",
         "[DefaultLanguage]\nX=1\n[Languages]\n[DefaultLanguage]\nDefault=German"},
        {"section without the key gets it after its header", "[DefaultLanguage]\nX=1\n",
         "[DefaultLanguage]\nDefault=German\nX=1\n"},
        {"header as the last line without line end", "[Languages]\r\nEnglish=English\r\n[DefaultLanguage]",
         "[Languages]\r\nEnglish=English\r\n[DefaultLanguage]\r\nDefault=German"},
        {"missing section appended with the file's line ends", "[Languages]\r\nEnglish=English",
         "[Languages]\r\nEnglish=English\r\n[DefaultLanguage]\r\nDefault=German\r\n"},
        {"a differently cased section is another section", "[defaultlanguage]\nDefault=English\n",
         "[defaultlanguage]\nDefault=English\n[DefaultLanguage]\nDefault=German\n"},
        {"a differently cased key is another key", "[DefaultLanguage]\ndefault=English\n",
         "[DefaultLanguage]\nDefault=German\ndefault=English\n"},
    };
    for (const Case& c : cases) {
        // The language name is always German, so each case differs only in the text it starts
        // from.
        EXPECT_EQ(withDefaultLanguage(c.before, "German"), c.after) << c.what;
    }
}

// The length limit lies between 63 and 64 characters. Spaces inside a name, parentheses, '=' and
// multi-byte characters pass. Separators for folders, control characters, leading or trailing
// spaces, an invalid byte or an embedded NUL make a name unusable.
TEST(LanguageChoice, LanguageNames)
{
    for (const std::string& usable : {"English"s, "Deutsch (Schweiz)"s, "Espa\xC3\xB1ol"s,
                                      std::string(63, 'x'), "\xE4\xB8\xAD\xE6\x96\x87"s, "a=b"s}) {
        EXPECT_TRUE(isUsableLanguageName(usable)) << usable;
    }
    // The s suffix keeps every character of the literal, so "nul\0"s has size 4 and really holds
    // the NUL, while ""s is empty.
    for (const std::string& unusable :
         {""s, std::string(64, 'x'), "../English"s, "sub/English"s, "..\\English"s,
          "German\n[DefaultLanguage]"s, "tab\there"s, " German"s, "German "s, "bad\xFF"s, "nul\0"s}) {
        EXPECT_FALSE(isUsableLanguageName(unusable)) << unusable;
    }
}

} // namespace
} // namespace lumidex::app
