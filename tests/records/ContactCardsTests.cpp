// Tests of the full contact cards: every name part, labelled values and postal addresses from
// the address book, birthdays stored as seconds, thumbnails from the images database (present,
// absent, not an image, too large), and address books of older layouts.
#include "platform/ResultCodes.h"
#include "records/ContactCards.h"
#include "records/ContactReader.h"
#include "records/ReadControl.h"
#include "tests/fixtures/AddressBookDatabase.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>

namespace lumidex {
namespace {

using namespace fixtures;

constexpr std::int64_t iPhoneLabel = 4;
constexpr std::int64_t boatLabel = 5;
constexpr std::int64_t homePageLabel = 6;

// A JPEG's and a PNG's first bytes, with a zero byte early on as real files have.
const std::string jpegBytes = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + "jpeg body";
const std::string pngBytes = std::string("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16) + "png body";

AddressBookPerson fullPerson()
{
    return {.first = "Anna",
            .last = "Berg",
            .organization = "Berg & Söhne",
            .note = "Line one\nLine two",
            .rowId = std::int64_t {7},
            .middle = "Maria",
            .prefix = "Dr.",
            .suffix = "Jr.",
            .nickname = "Anni",
            .department = "Sales",
            .jobTitle = "Head",
            .birthday = "-488116800", // 1985-07-14 12:00 UTC
            .values = {
                {.property = phoneProperty, .label = mobileLabel, .value = "+49 151 1234567"},
                {.property = phoneProperty, .label = iPhoneLabel, .value = "+49 151 7654321"},
                {.property = phoneProperty, .label = boatLabel, .value = "+49 40 555"},
                {.property = phoneProperty, .label = boatLabel, .value = "+49 40 555"},
                {.property = phoneProperty, .value = "0800 1"},
                {.property = emailProperty, .label = homeLabel, .value = "anna@example.org"},
                {.property = emailProperty, .label = workLabel, .value = "a.berg@example.com"},
                {.property = urlProperty, .label = homePageLabel, .value = "https://berg.example"},
                {.property = addressProperty,
                 .label = homeLabel,
                 .parts = {{"Street", "Hafenweg 3"},
                           {"City", "Hamburg"},
                           {"ZIP", "20457"},
                           {"Country", "Germany"},
                           {"CountryCode", "de"}}},
                {.property = addressProperty, .label = workLabel},
            }};
}

void writeFullAddressBook(const std::string& path)
{
    SqliteWriter writer(path);
    createAddressBookSchema(writer, AddressBookLayout::Newer);
    addMultiValueLabel(writer, iPhoneLabel, "iPhone");
    addMultiValueLabel(writer, boatLabel, "Boat");
    addMultiValueLabel(writer, homePageLabel, "_$!<HomePage>!$_");
    addAddressBookPerson(writer, AddressBookLayout::Newer, fullPerson());
    addAddressBookPerson(writer, AddressBookLayout::Newer,
                         {.first = "Ben", .phone = "555", .rowId = std::int64_t {9}});
    addAddressBookPerson(writer, AddressBookLayout::Newer,
                         {.first = "Cleo", .phone = "556", .rowId = std::int64_t {11}});
    writer.commit();
}

std::vector<ContactCard> readCards(const TempFolder& folder, const std::unordered_set<std::int64_t>& ids,
                                   std::int32_t expected = result::Success)
{
    std::vector<ContactCard> cards;
    EXPECT_EQ(readContactCards(folder / "ab.sqlitedb", folder / "images.sqlitedb", ids,
                               [&cards](ContactCard&& card) {
                                   cards.push_back(std::move(card));
                                   return true;
                               }),
              expected);
    return cards;
}

std::vector<std::string> labelsAndValues(const std::vector<CardValue>& values)
{
    std::vector<std::string> texts;
    for (const CardValue& value : values) {
        texts.push_back((value.label.builtIn ? "builtin:" : "") + value.label.text + "=" + value.value);
    }
    return texts;
}

TEST(ContactCards, ReadEveryPartOfTheWantedPersons)
{
    TempFolder folder;
    writeFullAddressBook(folder / "ab.sqlitedb");
    const std::vector<ContactCard> cards = readCards(folder, {7, 11});
    ASSERT_EQ(cards.size(), 2u);
    const ContactCard& anna = cards[0];
    EXPECT_EQ(anna.personId, 7);
    EXPECT_EQ(cards[1].personId, 11);
    EXPECT_EQ(anna.first, "Anna");
    EXPECT_EQ(anna.middle, "Maria");
    EXPECT_EQ(anna.last, "Berg");
    EXPECT_EQ(anna.prefix, "Dr.");
    EXPECT_EQ(anna.suffix, "Jr.");
    EXPECT_EQ(anna.nickname, "Anni");
    EXPECT_EQ(anna.organization, "Berg & Söhne");
    EXPECT_EQ(anna.department, "Sales");
    EXPECT_EQ(anna.jobTitle, "Head");
    EXPECT_EQ(anna.note, "Line one\nLine two");
    ASSERT_TRUE(anna.birthday);
    EXPECT_EQ(anna.birthday->year, 1985);
    EXPECT_EQ(anna.birthday->month, 7u);
    EXPECT_EQ(anna.birthday->day, 14u);
    // Built-in labels lose their wrapping, typed ones stay as typed; an exact repeat is kept once.
    EXPECT_EQ(labelsAndValues(anna.phones),
              (std::vector<std::string> {"builtin:Mobile=+49 151 1234567", "builtin:iPhone=+49 151 7654321",
                                         "Boat=+49 40 555", "=0800 1"}));
    EXPECT_EQ(
        labelsAndValues(anna.emails),
        (std::vector<std::string> {"builtin:Home=anna@example.org", "builtin:Work=a.berg@example.com"}));
    EXPECT_EQ(labelsAndValues(anna.urls),
              (std::vector<std::string> {"builtin:HomePage=https://berg.example"}));
    // The work address has no parts and is no address.
    ASSERT_EQ(anna.addresses.size(), 1u);
    const CardAddress& home = anna.addresses[0];
    EXPECT_EQ(home.label.text, "Home");
    EXPECT_EQ(home.street, "Hafenweg 3");
    EXPECT_EQ(home.city, "Hamburg");
    EXPECT_EQ(home.region, "");
    EXPECT_EQ(home.postalCode, "20457");
    EXPECT_EQ(home.country, "Germany");
    EXPECT_EQ(anna.photoType, CardPhotoType::None); // no images database
}

TEST(ContactCards, TheContactReaderKeysEachContactByItsPerson)
{
    TempFolder folder;
    writeFullAddressBook(folder / "ab.sqlitedb");
    std::vector<ContactRecord> contacts;
    ASSERT_EQ(readContacts(folder / "ab.sqlitedb", contacts), result::Success);
    std::vector<std::pair<std::string, std::int64_t>> keys;
    for (const ContactRecord& contact : contacts) {
        keys.emplace_back(contact.name, contact.rowId);
    }
    EXPECT_EQ(
        keys,
        (std::vector<std::pair<std::string, std::int64_t>> {{"Anna Berg", 7}, {"Ben", 9}, {"Cleo", 11}}));
}

TEST(ContactCards, BirthdaysAreTheDayMeant)
{
    struct Case
    {
        const char* stored;
        std::optional<CardDate> day;
    };
    const std::vector<Case> cases = {
        {"0", CardDate {2001, 1, 1}},
        {"-488116800", CardDate {1985, 7, 14}},        // noon UTC
        {"-488116800.000000", CardDate {1985, 7, 14}}, // as a real number
        {"-342064800", CardDate {1990, 3, 1}},         // midnight at UTC+2, the day before in UTC
        {"-3600", CardDate {2001, 1, 1}},              // midnight at UTC+1
        {"-488124000", CardDate {1985, 7, 14}},        // midnight at UTC-10
        {"-12521779200", CardDate {0, 3, 15}},         // 1604: kept without a year
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"soon", std::nullopt},
        {"12abc", std::nullopt},
        {"1.0e+20", std::nullopt},
        {"-1e300", std::nullopt},
        {"Inf", std::nullopt},
        {"-63200000000", std::nullopt}, // before the year 1
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.stored ? test.stored : "NULL");
        const std::optional<CardDate> day = birthdayOfStoredSeconds(test.stored);
        ASSERT_EQ(day.has_value(), test.day.has_value());
        if (day) {
            EXPECT_EQ(day->year, test.day->year);
            EXPECT_EQ(day->month, test.day->month);
            EXPECT_EQ(day->day, test.day->day);
        }
    }
}

TEST(ContactCards, ThumbnailsAreTakenOnlyAsJpegOrPngOfBoundedSize)
{
    struct Case
    {
        const char* what;
        std::vector<AddressBookThumbnail> thumbnails;
        CardPhotoType type;
        std::string photo;
    };
    const std::string tooLarge = jpegBytes + std::string(largestContactPhotoBytes, 'x');
    const std::string justFits = jpegBytes + std::string(largestContactPhotoBytes - jpegBytes.size(), 'x');
    const std::vector<Case> cases = {
        {"a JPEG",
         {{.recordId = std::int64_t {7}, .data = SqlBlob {jpegBytes}}},
         CardPhotoType::Jpeg,
         jpegBytes},
        {"a PNG", {{.recordId = std::int64_t {7}, .data = SqlBlob {pngBytes}}}, CardPhotoType::Png, pngBytes},
        {"raw pixels",
         {{.recordId = std::int64_t {7}, .data = SqlBlob {std::string(400, '\x7F')}}},
         CardPhotoType::None,
         ""},
        {"raw pixels first, a JPEG of a later format",
         {{.recordId = std::int64_t {7},
           .format = std::int64_t {0},
           .data = SqlBlob {std::string(400, '\0')}},
          {.recordId = std::int64_t {7}, .format = std::int64_t {5}, .data = SqlBlob {pngBytes}},
          {.recordId = std::int64_t {7}, .format = std::int64_t {2}, .data = SqlBlob {jpegBytes}}},
         CardPhotoType::Jpeg,
         jpegBytes},
        {"JPEG bytes stored as text",
         {{.recordId = std::int64_t {7}, .data = std::string("\xFF\xD8\xFF text")}},
         CardPhotoType::None,
         ""},
        {"a JPEG beyond the size cap",
         {{.recordId = std::int64_t {7}, .data = SqlBlob {tooLarge}}},
         CardPhotoType::None,
         ""},
        {"a JPEG at the size cap",
         {{.recordId = std::int64_t {7}, .data = SqlBlob {justFits}}},
         CardPhotoType::Jpeg,
         justFits},
        {"another person's JPEG",
         {{.recordId = std::int64_t {9}, .data = SqlBlob {jpegBytes}}},
         CardPhotoType::None,
         ""},
        {"an id that is no number",
         {{.recordId = std::string("7x"), .data = SqlBlob {jpegBytes}}},
         CardPhotoType::None,
         ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        TempFolder folder;
        writeFullAddressBook(folder / "ab.sqlitedb");
        writeAddressBookImages(folder / "images.sqlitedb", test.thumbnails);
        const std::vector<ContactCard> cards = readCards(folder, {7});
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(cards[0].photoType, test.type);
        EXPECT_EQ(cards[0].photo, test.photo);
        EXPECT_EQ(cards[0].phones.size(), 4u);
    }
}

TEST(ContactCards, AnImagesDatabaseThatIsMissingOrDamagedCostsOnlyThePhotos)
{
    for (const char* images : {"", "not a database at all", "SQLite format 3\0 but cut short"}) {
        SCOPED_TRACE(images);
        TempFolder folder;
        writeFullAddressBook(folder / "ab.sqlitedb");
        if (images[0] != '\0') {
            writeFile(folder / "images.sqlitedb", images);
        }
        const std::vector<ContactCard> cards = readCards(folder, {7});
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(cards[0].photoType, CardPhotoType::None);
        EXPECT_EQ(cards[0].phones.size(), 4u);
    }
}

// iOS 4 and 5 and damaged books: ABPerson without most name columns, ABMultiValue without labels,
// no address part tables.
TEST(ContactCards, OlderLayoutsLeaveWhatTheyLackEmpty)
{
    TempFolder folder;
    {
        SqliteWriter writer(folder / "ab.sqlitedb");
        writer.execute(
            "CREATE TABLE ABPerson (ROWID INTEGER PRIMARY KEY, First TEXT, Last TEXT, Organization "
            "TEXT);"
            "CREATE TABLE ABMultiValue (UID INTEGER PRIMARY KEY, record_id INTEGER, property INTEGER, "
            "value TEXT);");
        writer.insert("ABPerson", {{"ROWID", std::int64_t {3}}, {"First", "Old"}, {"Organization", "Firm"}});
        writer.insert("ABMultiValue",
                      {{"record_id", std::int64_t {3}}, {"property", phoneProperty}, {"value", "12"}});
        writer.insert("ABMultiValue",
                      {{"record_id", std::int64_t {3}}, {"property", addressProperty}, {"value", sqlNull}});
        writer.insert("ABMultiValue",
                      {{"record_id", std::int64_t {3}}, {"property", emailProperty}, {"value", "o@x"}});
        writer.commit();
    }
    const std::vector<ContactCard> cards = readCards(folder, {3});
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].first, "Old");
    EXPECT_EQ(cards[0].organization, "Firm");
    EXPECT_EQ(cards[0].nickname, "");
    EXPECT_FALSE(cards[0].birthday);
    EXPECT_EQ(labelsAndValues(cards[0].phones), (std::vector<std::string> {"=12"}));
    EXPECT_EQ(labelsAndValues(cards[0].emails), (std::vector<std::string> {"=o@x"}));
    EXPECT_TRUE(cards[0].addresses.empty());
}

TEST(ContactCards, AnAddressBookWithoutPersonsOrFileFails)
{
    TempFolder folder;
    std::vector<ContactCard> cards = readCards(folder, {1}, SQLITE_CANTOPEN);
    {
        SqliteWriter writer(folder / "ab.sqlitedb");
        writer.execute("CREATE TABLE Other (x);");
        writer.commit();
    }
    cards = readCards(folder, {1}, result::SqlFailed);
    EXPECT_TRUE(cards.empty());
}

TEST(ContactCards, TheReceiverStopsTheReading)
{
    TempFolder folder;
    writeFullAddressBook(folder / "ab.sqlitedb");
    std::vector<std::int64_t> handed;
    EXPECT_EQ(readContactCards(folder / "ab.sqlitedb", "", {7, 9, 11},
                               [&handed](ContactCard&& card) {
                                   handed.push_back(card.personId);
                                   return handed.size() < 2;
                               }),
              result::Success);
    EXPECT_EQ(handed, (std::vector<std::int64_t> {7, 9}));
}

// Wherever a read limit ends the reading, no card comes with only some of its values.
TEST(ContactCards, AReadLimitEndsTheReadingWithoutHalfCards)
{
    TempFolder folder;
    writeFullAddressBook(folder / "ab.sqlitedb");
    std::uint64_t rowsUsed = 0;
    {
        ReadScope scope;
        readCards(folder, {7, 9, 11});
        rowsUsed = scope.rowsUsed();
    }
    const std::map<std::int64_t, std::size_t> phonesOf = {{7, 4}, {9, 1}, {11, 1}};
    for (std::uint64_t limit = 1; limit < rowsUsed; ++limit) {
        SCOPED_TRACE(limit);
        ReadLimits limits;
        limits.rows = limit;
        ReadScope scope(nullptr, limits);
        for (const ContactCard& card : readCards(folder, {7, 9, 11}, result::ReadLimitReached)) {
            EXPECT_TRUE(card.phones.empty() || card.phones.size() == phonesOf.at(card.personId));
            EXPECT_TRUE(card.phones.empty() || card.emails.size() == (card.personId == 7 ? 2u : 0u));
        }
    }
}

} // namespace
} // namespace lumidex
