// Tests of the contacts reader on both column layouts of the address book's full-text table.
#include "platform/ResultCodes.h"
#include "records/ContactReader.h"
#include "tests/fixtures/AddressBookDatabase.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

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

TEST(ContactReader, ListsPeopleWithAPhoneSortedByName)
{
    TempFolder folder;
    writeAddressBook(folder / "ab.sqlitedb", AddressBookLayout::Newer, people());
    std::vector<ContactRecord> contacts(3);
    EXPECT_EQ(readContacts(folder / "ab.sqlitedb", contacts), result::Success);
    // First and last name are joined by a blank, and only when both are there.
    EXPECT_EQ(names(contacts),
              (std::vector<std::string> {"Ann Lee", "bea", "No Name", "Okafor", "Zoë Adams"}));

    const ContactRecord& ann = contacts.front();
    EXPECT_EQ(ann.isDeleted, 0);
    EXPECT_EQ(ann.organization, "Lee & Co");
    EXPECT_EQ(ann.phone, "+447700900123 07700 900123");
    EXPECT_EQ(ann.email, "ann@example.com");
    EXPECT_EQ(ann.homePage, "https://lee.example.com");
    EXPECT_EQ(ann.addressText, "");
    EXPECT_EQ(ann.socialText, "");
    EXPECT_EQ(contacts[2].organization, "Plumbing Ltd");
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
    ASSERT_EQ(newer.size(), older.size());
    for (std::size_t index = 0; index < newer.size(); ++index) {
        EXPECT_EQ(older[index].name, newer[index].name);
        EXPECT_EQ(older[index].phone, newer[index].phone);
        EXPECT_EQ(older[index].email, newer[index].email);
        EXPECT_EQ(older[index].homePage, newer[index].homePage);
        EXPECT_EQ(older[index].organization, newer[index].organization);
    }
}

TEST(ContactReader, AFileThatCannotOpenLeavesTheListAlone)
{
    TempFolder folder;
    std::vector<ContactRecord> contacts(2);
    EXPECT_NE(readContacts(folder / "absent.sqlitedb", contacts), result::Success);
    EXPECT_EQ(contacts.size(), 2u);
}

} // namespace
} // namespace lumidex
