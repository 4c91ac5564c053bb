// Tests of the contacts reader on both column layouts of the address book's full-text table.
#include "platform/ResultCodes.h"
#include "records/AddressBookQuery.h"
#include "records/BackupDatabase.h"
#include "records/ContactMatching.h"
#include "records/ContactReader.h"
#include "tests/fixtures/AddressBookDatabase.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <limits>

namespace lumidex {
namespace {

using namespace fixtures;

std::vector<AddressBookPerson> people()
{
    return {
        {.first = "Zoë", .last = "Adams", .phone = "+33 6 12 34 56 78", .email = "zoe@example.fr"},
        {.first = "Ann",
         .last = "Lee",
         .organization = "Lee & Co",
         .phone = "+447700900123 07700 900123",
         .email = "ann@example.com",
         .url = "https://lee.example.com"},
        {.organization = "Plumbing Ltd", .phone = "0161 496 0000"},
        {.first = "Bob", .last = "Stone", .email = "bob@example.com"},
        {.first = "", .last = "", .phone = ""},
        {.first = "bea", .phone = "555"},
        {.last = "Okafor", .phone = "0161 496 0001"},
    };
}

std::vector<std::string> names(const std::vector<ContactRecord>& contacts)
{
    std::vector<std::string> result;
    for (const ContactRecord& contact : contacts) {
        result.push_back(contact.name);
    }
    return result;
}

TEST(ContactReader, ListsPeopleSortedByName)
{
    TempFolder folder;
    writeAddressBook(folder / "ab.sqlitedb", AddressBookLayout::Newer, people());
    std::vector<ContactRecord> contacts(3);
    // The vector starts with three records, yet exactly six names come back, so a successful
    // readContacts replaces the vector's contents instead of appending to them.
    EXPECT_EQ(readContacts(folder / "ab.sqlitedb", contacts), result::Success);
    // First and last name are joined by a blank, and only when both are there; a person with
    // nothing at all to show is left out.
    EXPECT_EQ(names(contacts),
              (std::vector<std::string> {"Ann Lee", "bea", "Bob Stone", "No Name", "Okafor", "Zoë Adams"}));

    // The order ignores letter case. "bea" sits between "Ann Lee" and "Bob Stone", but a byte
    // order would put it after "Zoë Adams", since 'b' (0x62) follows 'Z' (0x5A). So the front
    // record is Ann.
    const ContactRecord& ann = contacts.front();
    EXPECT_EQ(ann.isDeleted, 0);
    EXPECT_EQ(ann.organization, "Lee & Co");
    EXPECT_EQ(ann.phone, "+447700900123 07700 900123");
    EXPECT_EQ(ann.email, "ann@example.com");
    EXPECT_EQ(ann.homePage, "https://lee.example.com");
    // Ann's entry sets no address or social fields, so both texts stay empty instead of taking
    // another column's value.
    EXPECT_EQ(ann.addressText, "");
    EXPECT_EQ(ann.socialText, "");
    // Index 3 is "No Name", the organisation-only person. The organisation stays on the record
    // even though it does not become the name.
    EXPECT_EQ(contacts[3].organization, "Plumbing Ltd");
}

// Persons without a number were dropped: a recovery lost every contact kept only by name or
// e-mail address, while the names of messages and calls still need a number.
TEST(ContactReader, PeopleWithoutANumberAreListedButNameNothing)
{
    // One person without a number, and the name it should be listed under.
    struct Case
    {
        const char* what;
        AddressBookPerson person;
        std::string listedAs; // empty: not listed
    };
    // An organisation, an e-mail address or a URL alone is enough to list a person, under "No
    // Name". Texts that are all empty count the same as no texts at all.
    const std::vector<Case> cases = {
        {"a name only", {.first = "Nina", .last = "Ray"}, "Nina Ray"},
        {"an organisation only", {.organization = "Town Library"}, "No Name"},
        {"an e-mail address only", {.email = "someone@example.org"}, "No Name"},
        {"a URL only", {.url = "https://example.org"}, "No Name"},
        {"empty texts", {.first = "", .last = "", .organization = "", .phone = "", .email = ""}, ""},
        {"nothing", {}, ""},
    };
    // Every case runs on all three layouts, each in a fresh folder, so the rule must hold with and
    // without the full-text table.
    for (const AddressBookLayout layout :
         {AddressBookLayout::Newer, AddressBookLayout::Older, AddressBookLayout::PersonOnly}) {
        for (const Case& item : cases) {
            SCOPED_TRACE(std::string(item.what) + " in layout " + std::to_string(static_cast<int>(layout)));
            TempFolder folder;
            // Pat is the only person with a number in every case, so Pat is always the one person
            // naming can find.
            writeAddressBook(folder / "ab.sqlitedb", layout,
                             {item.person, {.first = "Pat", .phone = "+447700900777"}});
            std::vector<ContactRecord> contacts;
            EXPECT_EQ(readContacts(folder / "ab.sqlitedb", contacts), result::Success);
            std::vector<std::string> expected = {"Pat"};
            // Both listed names sort before "Pat" by byte order, because 'N' (0x4E) is below 'P'
            // (0x50). For example, "No Name" gives {"No Name", "Pat"}.
            if (!item.listedAs.empty()) {
                expected.insert(item.listedAs < "Pat" ? expected.begin() : expected.end(), item.listedAs);
            }
            EXPECT_EQ(names(contacts), expected);
            for (const ContactRecord& contact : contacts) {
                if (contact.name != "Pat") {
                    // A person without a number must not borrow Pat's number.
                    EXPECT_EQ(contact.phone, "");
                }
                // Only the stand-in name is marked, so the window can title the contact otherwise.
                EXPECT_EQ(contact.unnamed, contact.name == "No Name") << contact.name;
            }

            // Naming reads only the persons with a number.
            BackupDatabase database;
            // open returns 0 on success. The ASSERT ends the case, so queryAddressBook never runs
            // on a database that did not open.
            ASSERT_EQ(database.open(folder / "ab.sqlitedb"), 0);
            std::vector<ContactRecord> matching;
            // Unlike readContacts, this query skips persons with no number. Whatever the case's
            // person holds, only Pat comes back.
            queryAddressBook(database, matching);
            ASSERT_EQ(matching.size(), 1u);
            EXPECT_EQ(matching[0].name, "Pat");
        }
    }
}

TEST(ContactReader, OlderLayoutGivesTheSameListAndNoFailure)
{
    TempFolder folder;
    writeAddressBook(folder / "newer.sqlitedb", AddressBookLayout::Newer, people());
    writeAddressBook(folder / "older.sqlitedb", AddressBookLayout::Older, people());
    std::vector<ContactRecord> newer;
    std::vector<ContactRecord> older;
    EXPECT_EQ(readContacts(folder / "newer.sqlitedb", newer), result::Success);
    EXPECT_EQ(readContacts(folder / "older.sqlitedb", older), result::Success)
        << "an address book read whole is no failure, whichever layout it has";
    // The sizes must match before the loop indexes older by newer's positions. Fields are compared
    // index by index, so the sorted order must agree as well as the content.
    ASSERT_EQ(newer.size(), older.size());
    for (std::size_t index = 0; index < newer.size(); ++index) {
        EXPECT_EQ(older[index].name, newer[index].name);
        EXPECT_EQ(older[index].phone, newer[index].phone);
        EXPECT_EQ(older[index].email, newer[index].email);
        EXPECT_EQ(older[index].homePage, newer[index].homePage);
        EXPECT_EQ(older[index].organization, newer[index].organization);
    }
}

TEST(ContactReader, ShowsTheStoredNumbersNotTheSearchSpellings)
{
    // The search table's text of every number in several spellings was what the list showed.
    TempFolder folder;
    // One number in four spellings, as the search table holds it.
    const std::string spellings = "+261 33 21 705 60 +261332170560 00261332170560 0332170560";
    // Hery's stored phones repeat the first number. Kept has a single stored phone whose value is
    // NULL.
    writeAddressBook(folder / "ab.sqlitedb", AddressBookLayout::Newer,
                     {{.first = "Hery",
                       .phone = spellings,
                       .email = "hery@example.mg hery@work.example.mg",
                       .url = "example.mg",
                       .phones = {"+261 33 21 705 60", "034 11 222 33", "+261 33 21 705 60"},
                       .emails = {"hery@example.mg", "hery@work.example.mg"},
                       .urls = {"https://example.mg"}},
                      {.first = "Kept", .phone = "0161 496 0000 01614960000", .phones = {sqlNull}}});
    std::vector<ContactRecord> contacts;
    EXPECT_EQ(readContacts(folder / "ab.sqlitedb", contacts), result::Success);
    ASSERT_EQ(contacts.size(), 2u);
    // The phone field is built from the stored numbers, joined by newlines, not from the search
    // text.
    EXPECT_EQ(contacts[0].phone, "+261 33 21 705 60\n034 11 222 33") << "stored order, each once";
    EXPECT_EQ(contacts[0].email, "hery@example.mg\nhery@work.example.mg");
    EXPECT_EQ(contacts[0].homePage, "https://example.mg");
    // The search text is kept unchanged in its own field.
    EXPECT_EQ(contacts[0].phoneSearchText, spellings);
    // A NULL stored value counts as none, so the phone falls back to the search text.
    EXPECT_EQ(contacts[1].phone, "0161 496 0000 01614960000") << "no stored number: the search text";
    EXPECT_EQ(contacts[1].email, "");

    // The matcher works on phoneSearchText. The plain-digit spelling is in that text, but the
    // second stored number appears only in the stored list, so it names nobody.
    ContactNameMatcher matcher(contacts);
    EXPECT_EQ(matcher.nameFor("+261332170560"), "Hery") << "the spellings still name a handle";
    EXPECT_EQ(matcher.nameFor("034 11 222 33"), "") << "matching reads the search text only";
}

TEST(ContactReader, WithoutMultiValuesTheSearchTextStays)
{
    TempFolder folder;
    writeAddressBook(folder / "full.sqlitedb", AddressBookLayout::Newer, people());
    {
        SqliteWriter writer(folder / "bare.sqlitedb");
        createAddressBookSchema(writer, AddressBookLayout::Newer);
        for (const AddressBookPerson& person : people()) {
            addAddressBookPerson(writer, AddressBookLayout::Newer, person);
        }
        // The persons are written first, then the multi-value table is dropped. Reading must still
        // succeed and give the same phone, e-mail and home page as the full file.
        writer.execute("DROP TABLE ABMultiValue;");
        writer.commit();
    }
    std::vector<ContactRecord> full;
    std::vector<ContactRecord> bare;
    EXPECT_EQ(readContacts(folder / "full.sqlitedb", full), result::Success);
    EXPECT_EQ(readContacts(folder / "bare.sqlitedb", bare), result::Success);
    ASSERT_EQ(bare.size(), full.size());
    for (std::size_t index = 0; index < full.size(); ++index) {
        EXPECT_EQ(bare[index].phone, full[index].phone);
        EXPECT_EQ(bare[index].email, full[index].email);
        EXPECT_EQ(bare[index].homePage, full[index].homePage);
    }
}

TEST(ContactReader, AddressBookOfIos4And5IsReadFromPersonAndMultiValue)
{
    // Without ABPersonFullTextSearch_content both statements failed and nobody was listed.
    TempFolder folder;
    // Both files are written from the same persons, so each field of the person-only file must
    // equal the newer file's field at the same sorted position.
    writeAddressBook(folder / "newer.sqlitedb", AddressBookLayout::Newer, people());
    writeAddressBook(folder / "old.sqlitedb", AddressBookLayout::PersonOnly, people());
    std::vector<ContactRecord> newer;
    std::vector<ContactRecord> old;
    EXPECT_EQ(readContacts(folder / "newer.sqlitedb", newer), result::Success);
    EXPECT_EQ(readContacts(folder / "old.sqlitedb", old), result::Success);
    ASSERT_EQ(old.size(), newer.size());
    for (std::size_t index = 0; index < newer.size(); ++index) {
        EXPECT_EQ(old[index].name, newer[index].name);
        EXPECT_EQ(old[index].phone, newer[index].phone);
        EXPECT_EQ(old[index].email, newer[index].email);
        EXPECT_EQ(old[index].homePage, newer[index].homePage);
        EXPECT_EQ(old[index].organization, newer[index].organization);
    }
}

TEST(ContactReader, DamagedMultiValuesNeverCostThePerson)
{
    TempFolder folder;
    {
        SqliteWriter writer(folder / "ab.sqlitedb");
        createAddressBookSchema(writer, AddressBookLayout::Newer);
        // Ids at the edges of the 64-bit range (-7 and the maximum) must still collect their own
        // stored values.
        addAddressBookPerson(
            writer, AddressBookLayout::Newer,
            {.first = "Neg", .phone = "search 1", .phones = {"111"}, .rowId = std::int64_t {-7}});
        addAddressBookPerson(writer, AddressBookLayout::Newer,
                             {.first = "Big",
                              .phone = "search 2",
                              .phones = {"222"},
                              .rowId = std::numeric_limits<std::int64_t>::max()});
        // Typed has id 3 and a NULL stored phone, which adds nothing to its phone text.
        addAddressBookPerson(
            writer, AddressBookLayout::Newer,
            {.first = "Typed", .phone = "search 3", .phones = {sqlNull}, .rowId = std::int64_t {3}});
        struct Row
        {
            SqlValue recordId;
            SqlValue property;
            SqlValue value;
        };
        // Cells of every storage class. For id 3, the integer 3 and the text "3" match, while
        // "3x", 3.5 and NULL do not. Only the phone property code counts. The empty value is
        // skipped, the blob's invalid byte becomes U+FFFD, 333 becomes "333", and the repeated
        // blob is dropped. The 1.5 on -7's URL row becomes "1.5".
        const Row rows[] = {
            {std::int64_t {12345}, phoneProperty, "nobody's"},
            {std::string("3"), phoneProperty, "text id"},
            {std::string("3x"), phoneProperty, "text id with a tail"},
            {3.5, phoneProperty, "real id"},
            {sqlNull, phoneProperty, "no id"},
            {std::int64_t {3}, std::string("phone"), "text property"},
            {std::int64_t {3}, sqlNull, "no property"},
            {std::int64_t {3}, std::int64_t {99}, "other property"},
            {std::int64_t {3}, phoneProperty, ""},
            {std::int64_t {3}, phoneProperty, SqlBlob {"blob \xff number"}},
            {std::int64_t {3}, phoneProperty, std::int64_t {333}},
            {std::int64_t {3}, phoneProperty, SqlBlob {"blob \xff number"}},
            {std::int64_t {-7}, urlProperty, 1.5},
        };
        for (const Row& row : rows) {
            addMultiValueRow(writer, row.recordId, row.property, row.value);
        }
        writer.commit();
    }
    std::vector<ContactRecord> contacts;
    EXPECT_EQ(readContacts(folder / "ab.sqlitedb", contacts), result::Success);
    // No person is lost. Sorted by name they are Big, Neg and Typed, and each one's stored phones
    // replace its "search n" text.
    ASSERT_EQ(contacts.size(), 3u);
    EXPECT_EQ(contacts[0].name, "Big");
    EXPECT_EQ(contacts[0].phone, "222");
    EXPECT_EQ(contacts[1].name, "Neg");
    EXPECT_EQ(contacts[1].phone, "111");
    EXPECT_EQ(contacts[1].homePage, "1.5");
    EXPECT_EQ(contacts[2].name, "Typed");
    // A text id that is a whole number is the person's id as SQLite would compare it.
    EXPECT_EQ(contacts[2].phone, "text id\nblob \uFFFD number\n333");
}

TEST(ContactReader, AFileThatCannotOpenLeavesTheListAlone)
{
    TempFolder folder;
    // Two records beforehand. A failed open leaves them in place, unlike a successful read, which
    // replaces the list.
    std::vector<ContactRecord> contacts(2);
    EXPECT_NE(readContacts(folder / "absent.sqlitedb", contacts), result::Success);
    EXPECT_EQ(contacts.size(), 2u);
}

} // namespace
} // namespace lumidex
