// Tests of the helpers every reader shares: column conversion, date text, text order, note
// clean-up and contact-name matching.
#include "records/ColumnValues.h"
#include "records/ContactMatching.h"
#include "records/DateText.h"
#include "records/NoteText.h"
#include "records/SubstringSearch.h"
#include "records/TextOrder.h"
#include "tests/fixtures/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <random>

namespace lumidex {
namespace {

using fixtures::ScopedTimeZone;

TEST(ColumnValues, IntegersStopAtTheFirstNonDigitAndSaturate)
{
    struct Case
    {
        const char* text;
        std::int32_t expected;
    };
    // Parsing skips leading spaces, takes an optional sign and stops at the first non-digit. So
    // "12.7" gives 12, "-3.9" gives -3 and "1.0e+20" gives 1. Null and empty text give 0, and
    // values outside the 32-bit range clamp to its bounds.
    const Case cases[] = {
        {nullptr, 0},
        {"", 0},
        {"42", 42},
        {"12.7", 12},
        {"0.4", 0},
        {"-3.9", -3},
        {"  +17x", 17},
        {"abc", 0},
        {"1.0e+20", 1},
        {"2147483647", 2147483647},
        {"2147483648", std::numeric_limits<std::int32_t>::max()},
        {"-99999999999999999999999", std::numeric_limits<std::int32_t>::min()},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(columnInteger(item.text), item.expected) << (item.text ? item.text : "NULL");
    }
    // The 64-bit form follows the same rules: 9223372036854775808 is one past the maximum and
    // clamps to it.
    EXPECT_EQ(columnInteger64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(columnInteger64("9223372036854775808"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(columnInteger64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(columnInteger64("-99999999999999999999"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(columnInteger64("729000000.123"), 729000000);
}

TEST(ColumnValues, TextIsRepairedUtf8AndLengthsCountUtf16Units)
{
    EXPECT_EQ(columnText(nullptr), "");
    EXPECT_EQ(columnText("Zoë"), "Zoë");
    // A byte that is not valid UTF-8 is replaced by the encoded replacement character, and the
    // bytes around it are kept.
    EXPECT_EQ(columnText("a\xFF"
                         "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(utf16Length("1234"), 4u);
    // "Zoë" takes four bytes but three UTF-16 units; a character outside the basic plane takes two
    // units.
    EXPECT_EQ(utf16Length("Zoë"), 3u);
    EXPECT_EQ(utf16Length("\xF0\x9F\x98\x80"), 2u) << "an emoji is a surrogate pair";
}

TEST(DateText, AppleSecondsBecomeLocalDateText)
{
    {
        // Apple seconds count from 2001-01-01 00:00:00 UTC, so 0 gives that moment in UTC.
        const ScopedTimeZone utc("UTC0");
        EXPECT_EQ(localDateTextFromAppleSeconds(0), "2001-01-01 00:00:00");
        EXPECT_EQ(localDateTextFromAppleSeconds(731000000), "2024-03-01 15:33:20");
        // The Apple epoch lies 978307200 Unix seconds after the Unix epoch, so -978307201 is one
        // second before 1970.
        EXPECT_EQ(localDateTextFromAppleSeconds(-978307201), "1969-12-31 23:59:59");
    }
    // This is a POSIX zone string: UTC+1, with summer time at UTC+2 from the last Sunday of March
    // to the last Sunday of October.
    const ScopedTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    // The same 0 seconds shows as 01:00 because January is UTC+1.
    EXPECT_EQ(localDateTextFromAppleSeconds(0), "2001-01-01 01:00:00");
    EXPECT_EQ(localDateTextFromAppleSeconds(741000000), "2024-06-25 11:20:00") << "summer time applies";
}

TEST(DateText, SqlUtcTextBecomesLocalTextOfThatMoment)
{
    const ScopedTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    // The text is read as UTC and shown in local time: plus one hour in January, plus two hours in
    // June.
    EXPECT_EQ(localDateTextOfSqlColumn("2024-01-15 09:30:00"), "2024-01-15 10:30:00");
    EXPECT_EQ(localDateTextOfSqlColumn("2024-06-25 09:20:00"), "2024-06-25 11:20:00")
        << "summer time applies";
    // 00:59:59 UTC is the last winter second, 01:59:59 local; at 01:00:00 UTC the clocks jump, so
    // local time shows 03:00:00.
    EXPECT_EQ(localDateTextOfSqlColumn("2024-03-31 00:59:59"), "2024-03-31 01:59:59");
    EXPECT_EQ(localDateTextOfSqlColumn("2024-03-31 01:00:00"), "2024-03-31 03:00:00") << "the switch itself";
    // 23:30 UTC on 9999-12-31 is 00:30 on 10000-01-01 in Berlin, which has no four-digit year, so
    // the text is empty.
    EXPECT_EQ(localDateTextOfSqlColumn("9999-12-31 23:30:00"), "") << "local year 10000 has no text";
    // A null value, empty text, a negative year or a date without a time all give empty text.
    for (const char* bad : {static_cast<const char*>(nullptr), "", "-1168-02-16 14:13:12", "2024-01-15"}) {
        EXPECT_EQ(localDateTextOfSqlColumn(bad), "");
    }
}

TEST(DateText, UnrepresentableTimesGiveEmptyText)
{
    const ScopedTimeZone utc("UTC0");
    // The last value is the first second of the year 10000 in Apple seconds, one past the largest
    // time that still has text, as the check after the loop shows.
    for (const std::int64_t seconds :
         {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
          std::int64_t {1000000000000000}, std::int64_t {-70000000000},
          std::int64_t {253402300800 - 978307200}}) {
        EXPECT_EQ(localDateTextFromAppleSeconds(seconds), "") << seconds;
    }
    EXPECT_EQ(localDateTextFromAppleSeconds(253402300799 - 978307200), "9999-12-31 23:59:59");
}

TEST(TextOrder, FoldsAsciiToLowerCaseAndFollowsUtf16Order)
{
    EXPECT_EQ(compareIgnoringCase("anna", "ANNA"), 0);
    EXPECT_LT(compareIgnoringCase("Ann", "anna"), 0);
    // '_' lies between 'A' and 'a' in byte order, so only after folding to lower case does "_x"
    // sort first.
    EXPECT_LT(compareIgnoringCase("_x", "Ax"), 0) << "letters fold to lower case, which sorts after '_'";
    // Digits compare character by character, not as numbers, so "10:00" sorts before "9:00"
    // because '1' is less than '9'.
    EXPECT_LT(compareIgnoringCase("2024-01-01 10:00:00", "2024-01-01 9:00:00"), 0);
    // In UTF-16, the emoji is a surrogate pair in the range D800 to DFFF, which is below U+FF21,
    // even though its code point is higher; byte order would put it last.
    EXPECT_LT(compareIgnoringCase("\xF0\x9F\x98\x80", "\xEF\xBC\xA1"), 0) << "surrogates sort before U+FF21";
    EXPECT_LT(compareIgnoringCase("\xE4\xB8\x80", "\xF0\x9F\x98\x80"), 0) << "U+4E00 before surrogates";
    EXPECT_GT(compareIgnoringCase("b", ""), 0);
}

TEST(TextOrder, PackedOrderAgreesWithTheComparison)
{
    // A fixed seed keeps the 2000 random keys the same from run to run.
    std::mt19937 random(7);
    const std::vector<std::string> pieces = {"2024-01-06 10:4",  "0", "9", "a", "B", "é", "\xEF\xBC\xA1",
                                             "\xF0\x9F\x98\x80", "",  "_", "zz"};
    std::vector<std::string> keys;
    for (int index = 0; index < 2000; ++index) {
        std::string key;
        // Each key joins 0 to 4 pieces, which gives empty keys, duplicates and keys that are
        // prefixes of others.
        const int parts = static_cast<int>(random() % 5);
        for (int part = 0; part < parts; ++part) {
            key += pieces[random() % pieces.size()];
        }
        keys.push_back(key);
    }
    // The order is checked on the random keys and again on keys already sorted by
    // lessIgnoringCase.
    for (const bool presorted : {false, true}) {
        if (presorted) {
            std::sort(keys.begin(), keys.end(), lessIgnoringCase);
        }
        // orderIgnoringCase returns positions into keys, and the lambda supplies the text for each
        // position.
        const std::vector<std::size_t> order = orderIgnoringCase(
            keys.size(), [&keys](std::size_t position) -> std::string_view { return keys[position]; });
        ASSERT_EQ(order.size(), keys.size());
        // The seen flags require every position to appear exactly once; with the size check, the
        // order must be a permutation.
        std::vector<bool> seen(keys.size());
        for (std::size_t index = 0; index < order.size(); ++index) {
            ASSERT_FALSE(seen[order[index]]);
            seen[order[index]] = true;
            if (index > 0) {
                ASSERT_LE(compareIgnoringCase(keys[order[index - 1]], keys[order[index]]), 0)
                    << keys[order[index - 1]] << " | " << keys[order[index]];
            }
        }
    }
}

TEST(NoteText, ReplacesEntitiesThenTagsInOrder)
{
    struct Case
    {
        const char* stored;
        const char* cleaned;
    };
    // Each replacement makes one left-to-right pass in a fixed order, so "&amp;lt;" ends as "&lt;"
    // because the "&lt;" pass has already run. Only lower-case "<div>", "</div>" and "<br>" are
    // replaced; "<p>", "<br/>" and upper-case tags stay.
    const Case cases[] = {
        {"a<div>b</div><br>c", "a\nb\nc"},
        {"Fish &amp; Chips", "Fish & Chips"},
        {"&amp;lt;", "&lt;"},
        {"&#39;x&#39; &quot;y&quot; &lt;b&gt;&nbsp;", "'x' \"y\" <b> "},
        {"<DIV>kept</DIV><p>kept</p><br/>", "<DIV>kept</DIV><p>kept</p><br/>"},
        {"&lt;div&gt;", "\n"}, // entities are decoded before the tags are replaced
        {"", ""},
        {"&amp;amp;", "&amp;"},
        {"&&lt;;", "&<;"},
        {"<b</div>r>", "\n"},     // removing "</div>" joins a "<br>"
        {"<di</div>v>", "<div>"}, // but never a "<div>", whose turn came before
        {"<</div>/div>", "</div>"},
        {"&lt;br&gt;&lt;/div&gt;", "\n"},
    };
    // The returning form and the in-place form must give the same text for every case.
    for (const Case& item : cases) {
        EXPECT_EQ(cleanNoteText(item.stored), item.cleaned) << item.stored;
        std::string inPlace = item.stored;
        cleanNoteTextInPlace(inPlace);
        EXPECT_EQ(inPlace, item.cleaned) << item.stored;
    }
}

// The clean-up runs its nine replacements in three passes; on texts made of the pieces that can
// start, end or join them it gives what the nine replacements in order give.
TEST(NoteText, GivesWhatTheNineReplacementsInOrderGive)
{
    // inOrder is the reference: nine replacements in a fixed order, each applied over the whole
    // text before the next starts.
    const auto inOrder = [](std::string text) {
        const std::pair<std::string_view, std::string_view> replacements[] = {
            {"&#39;", "'"}, {"&quot;", "\""}, {"&lt;", "<"},  {"&gt;", ">"},  {"&nbsp;", " "},
            {"&amp;", "&"}, {"<div>", "\n"},  {"</div>", ""}, {"<br>", "\n"},
        };
        for (const auto& [from, to] : replacements) {
            for (std::size_t found = text.find(from); found != std::string::npos;
                 found = text.find(from, found + to.size())) {
                text.replace(found, from.size(), to);
            }
        }
        return text;
    };
    // Besides whole entities and tags, the pieces hold tag halves such as "</div", "<b" and "r>",
    // so removals can join new tags, plus a two-byte character.
    const std::string_view pieces[] = {"&",     "&amp;", "&lt;", "&gt;", "&quot;", "&#39;",  "&nbsp;",
                                       "<",     ">",     ";",    "/",    "<div>",  "</div>", "<br>",
                                       "</div", "<b",    "r>",   "di",   "v>",     "x",      "\xC3\xA9"};
    std::mt19937 random(2026);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    // Texts are 0 to 9 pieces long, so the empty text is also tried.
    std::uniform_int_distribution<int> count(0, 9);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int index = count(random); index > 0; --index) {
            text += pieces[piece(random)];
        }
        // ASSERT stops at the first text on which the two results differ and prints it.
        ASSERT_EQ(cleanNoteText(text), inOrder(text)) << text;
    }
}

TEST(SubstringSearch, FindsTheFirstTextContainingThePiece)
{
    const std::vector<std::string_view> texts = {"", "abcd efgh", "xxabcdefghxx", "Zoë 0770", "abcd"};
    FirstContainingSearch search(texts);
    struct Case
    {
        std::string_view piece;
        std::size_t expected;
    };
    // The result is the index of the first text holding the piece as one run of bytes, or none; an
    // empty piece also gives none.
    const Case cases[] = {
        {"abcd", 1},
        {"abcdefgh", 2}, // both halves are in text 1, but not together
        {"cd ef", 1},
        {"ë 07", 3}, // multi-byte characters are plain bytes here
        {"bc", 1},   // shorter than the indexed sequences
        {"abcd efgh!", FirstContainingSearch::none},
        {"qqqq", FirstContainingSearch::none},
        {"", FirstContainingSearch::none},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(search.firstContaining(item.piece), item.expected) << item.piece;
    }
}

// This builds a contact with only a name and phone text set; the other fields keep their defaults.
ContactRecord contact(const std::string& name, const std::string& phone)
{
    ContactRecord record;
    record.name = name;
    record.phone = phone;
    return record;
}

TEST(ContactMatching, FirstContactWhosePhoneTextContainsTheHandle)
{
    // AnnLee's phone text holds two spaced and local forms, Bob's is the bare number and Carol's
    // holds the number plus "555"; Dora has no phone text.
    const std::vector<ContactRecord> contacts = {
        contact("AnnLee", "+44 7700 900123 07700900123"),
        contact("Bob", "+447700900123"),
        contact("Carol", "+447700900123 555"),
        contact("Dora", ""),
    };
    ContactNameMatcher matcher(contacts);
    // AnnLee's spaced form does not hold the unbroken characters, so Bob is the first match, ahead
    // of Carol.
    EXPECT_EQ(matcher.nameFor("+447700900123"), "Bob") << "exact characters, the first in list order";
    EXPECT_EQ(matcher.nameFor("07700900123"), "AnnLee");
    EXPECT_EQ(matcher.nameFor("+44(7700)900123"), "") << "no normalisation";
    // "555" appears only in Carol's phone text.
    EXPECT_EQ(matcher.nameFor("555"), "Carol");
    EXPECT_EQ(matcher.nameFor("anna@example.com"), "");
    // Every text contains the empty string, yet an empty handle gives no name.
    EXPECT_EQ(matcher.nameFor(""), "") << "an empty handle names nobody";
    EXPECT_EQ(matcher.nameFor("+447700900123"), "Bob") << "a remembered answer is the same answer";
}

TEST(ContactMatching, RememberedAnswersEqualTheNestedWalk)
{
    std::mt19937 random(20240302);
    // Digits 0 to 3 only make short handles match often, so first-match order matters.
    const auto digits = [&random](int count) {
        std::string text;
        for (int index = 0; index < count; ++index) {
            text += static_cast<char>('0' + random() % 4);
        }
        return text;
    };
    std::vector<ContactRecord> contacts;
    for (int index = 0; index < 300; ++index) {
        // Every seventh contact has an empty phone, which the reference walk below skips.
        contacts.push_back(contact("Person" + std::to_string(index), index % 7 == 0 ? "" : digits(12)));
    }
    ContactNameMatcher matcher(contacts);
    for (int index = 0; index < 3000; ++index) {
        // Handles are 1 to 6 digits long, so the same handle is often asked more than once and
        // remembered answers get checked.
        const std::string handle = digits(1 + random() % 6);
        std::string expected;
        // The reference walks the contacts in list order and takes the first non-empty phone text
        // that contains the handle.
        for (const ContactRecord& candidate : contacts) {
            if (!candidate.phone.empty() && candidate.phone.find(handle) != std::string::npos) {
                expected = candidate.name;
                break;
            }
        }
        ASSERT_EQ(matcher.nameFor(handle), expected) << handle;
    }
}

} // namespace
} // namespace lumidex
