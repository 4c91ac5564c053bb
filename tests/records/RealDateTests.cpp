// Dates that the WhatsApp reader and the older notes reader convert themselves, from the text
// that SQLite gives a column. SQLite writes a real number of 1e15 and more, or below 1e-4, in
// exponent form ("1.0e+20"); read by its leading digits that was the date of its first digit
// (2001-01-01 00:00:01), a wrong date for a moment far outside the calendar, and an infinity
// ("Inf") was the first moment of 2001. Such numbers are now read whole. Found while fuzzing
// the readers with huge values.
#include "platform/ResultCodes.h"
#include "records/DateText.h"
#include "records/NoteReader.h"
#include "records/WhatsAppReader.h"
#include "tests/fixtures/NotesDatabases.h"
#include "tests/fixtures/TempFolder.h"
#include "tests/fixtures/WhatsAppDatabase.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>

namespace lumidex {
namespace {

using namespace fixtures;

struct RealDateCase
{
    SqlValue secondsSince2001;
    const char* dateText;
};

const RealDateCase realDateCases[] = {
    {600000000.5, "2020-01-06 10:40:00"},
    {1.0e20, ""},                                  // SQLite's text: "1.0e+20"
    {-1.0e20, ""},                                 // "-1.0e+20"
    {1.0e19, ""},                                  // "1.0e+19", just above the 64-bit integers
    {2.5e-5, "2001-01-01 00:00:00"},               // "2.5e-05": a fraction of the first second
    {std::numeric_limits<double>::infinity(), ""}, // "Inf"
    {std::int64_t {5}, "2001-01-01 00:00:05"},     // integers keep the leading-digit reading
    {std::string("12 apples"), "2001-01-01 00:00:12"},
};

TEST(RealDates, RealNumbersInExponentFormAreReadWhole)
{
    for (std::size_t index = 0; index < std::size(realDateCases); ++index) {
        const RealDateCase& item = realDateCases[index];
        SCOPED_TRACE(testing::Message() << "date case " << index);
        TempFolder folder;

        ChatStorage storage;
        storage.sessions = {{.pk = 1, .partnerName = "Bob", .contactJid = "447700900222@s.whatsapp.net"}};
        storage.messages = {{.pk = 10, .chatSession = 1, .date = item.secondsSince2001, .text = "x"}};
        writeChatStorage(folder / "ChatStorage.sqlite", storage);
        WhatsAppChatMap chats;
        EXPECT_EQ(readWhatsAppChats(folder / "ChatStorage.sqlite", chats), result::Success);
        ASSERT_EQ(chats.size(), 1u);
        EXPECT_EQ(chats.at(1).front().dateText, item.dateText) << "WhatsApp message";

        writeNotesDatabase(folder / "notes.sqlite", {{.creationDate = item.secondsSince2001, .title = "x"}});
        std::vector<NoteRecord> notes;
        EXPECT_EQ(readNotes(folder / "notes.sqlite", notes), result::Success);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes.front().dateText, item.dateText) << "note";
    }
}

TEST(RealDates, OnlyNumbersOfTheExponentFormAreReadAsRealNumbers)
{
    EXPECT_EQ(localDateTextOfColumn("1.0e+20"), "");
    EXPECT_EQ(localDateTextOfColumn("6.0e+08"), "2020-01-06 10:40:00");
    EXPECT_EQ(localDateTextOfColumn("0x1E"), "2001-01-01 00:00:00") << "hexadecimal is no real number";
    EXPECT_EQ(localDateTextOfColumn("not a number"), "2001-01-01 00:00:00");
    EXPECT_EQ(localDateTextOfColumn("9e999"), "");
    EXPECT_EQ(localDateTextOfColumn("-Inf"), "");
    EXPECT_EQ(localDateTextOfColumn(nullptr), "");
}

} // namespace
} // namespace lumidex
