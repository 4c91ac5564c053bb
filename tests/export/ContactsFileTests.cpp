// Tests of Contacts.vcf: which contacts are written from their full card and which from their own
// fields, a source that gives no cards, a full disk and a folder that cannot be made, and a whole
// recover run from a backup whose address book and images database are read back from the file.
#include "export/ContactsFile.h"
#include "export/RecoverRun.h"
#include "platform/ErrorText.h"
#include "platform/ResultCodes.h"
#include "records/ContactReader.h"
#include "store/BackupReader.h"
#include "store/LocalBackupRecovery.h"
#include "tests/fixtures/AddressBookDatabase.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/FileSizeLimit.h"
#include "tests/fixtures/QuietSource.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace lumidex {
namespace {

using namespace fixtures;
namespace fs = std::filesystem;

// The cards of a vCard file, each as its unfolded lines between BEGIN and END.
std::vector<std::vector<std::string>> cardsOf(const std::string& text)
{
    // Splits the text on CRLF and unfolds it, so a line that starts with a space is appended,
    // minus that space, to the line before it. For example "NOTE:ab", " cd" becomes "NOTE:abcd". A
    // leading space with no earlier line is kept as a line of its own.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        // Every line, the last one included, must end in CRLF. Otherwise the test fails here and
        // the rest of the text is not read.
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without CRLF";
            break;
        }
        const std::string line = text.substr(start, end - start);
        if (line.starts_with(' ') && !lines.empty()) {
            lines.back() += line.substr(1);
        } else {
            lines.push_back(line);
        }
        start = end + 2;
    }
    // Groups the unfolded lines into cards. A nested BEGIN, an END without a BEGIN, a line outside
    // any card, or a card left open at the end each fail the test, and a line outside a card is
    // dropped.
    std::vector<std::vector<std::string>> cards;
    bool open = false;
    for (const std::string& line : lines) {
        if (line == "BEGIN:VCARD") {
            EXPECT_FALSE(open);
            open = true;
            cards.emplace_back();
        } else if (line == "END:VCARD") {
            EXPECT_TRUE(open);
            open = false;
        } else {
            EXPECT_TRUE(open) << line;
            if (open) {
                cards.back().push_back(line);
            }
        }
    }
    EXPECT_FALSE(open);
    return cards;
}

// Matches whole unfolded lines only, so "FN:Anna" does not match "FN:Anna Berg".
bool holds(const std::vector<std::string>& card, const std::string& line)
{
    return std::find(card.begin(), card.end(), line) != card.end();
}

// Gives the cards it was made with, to whoever asks for their persons, in person order.
class CardSource : public QuietSource
{
public:
    // Records the set of persons asked for, so a test can check which contacts were meant to take
    // a full card. It then hands out its cards in ascending person id, the order of the map.
    std::int32_t readContactCards(const std::unordered_set<std::int64_t>& personIds,
                                  const ContactCardSink& onCard) override
    {
        asked = personIds;
        // A failing source returns SqlFailed before giving any card, so the writer must fall back
        // to the contacts' own fields.
        if (failing) {
            return result::SqlFailed;
        }
        for (const auto& [personId, card] : cards) {
            if (personIds.contains(personId)) {
                // Each call hands over a copy, so the stored cards stay whole for any later call.
                ContactCard copy = card;
                // The sink returns false to stop early, and the loop honours it by giving no
                // further card.
                if (!onCard(std::move(copy))) {
                    break;
                }
            }
        }
        return result::Success;
    }

    std::map<std::int64_t, ContactCard> cards;
    std::unordered_set<std::int64_t> asked;
    // Set by a test before it calls write.
    bool failing = false;
};

ContactRecord contact(std::string name, std::string phone, std::int64_t rowId, std::int32_t isDeleted = 0)
{
    ContactRecord record;
    record.isDeleted = isDeleted;
    record.name = std::move(name);
    record.phone = std::move(phone);
    record.rowId = rowId;
    return record;
}

class ContactsFileTest : public ::testing::Test
{
protected:
    // Anna's card sits under person 7. The records are: Zoe with ROWID 0, Anna Berg with 7, a
    // deleted "Old Anna" that also has ROWID 7, and "Gone Person" with 9, for whom the source has
    // no card.
    ContactsFileTest()
    {
        ContactCard anna;
        anna.personId = 7;
        anna.first = "Anna";
        anna.last = "Berg";
        anna.phones = {{{"Mobile", true}, "+49 151 1234567"}};
        source.cards[7] = anna;
        records = {contact("Zoe Ray", "1", 0), contact("Anna Berg", "+49 151 1234567", 7),
                   contact("Old Anna", "2", 7, 1), contact("Gone Person", "3", 9)};
    }

    // Passes pointers into records, so records must not be resized while the writer runs. The
    // chosen output path comes back through path.
    std::int32_t write(std::string& path)
    {
        std::vector<const ContactRecord*> contacts;
        for (const ContactRecord& record : records) {
            contacts.push_back(&record);
        }
        return writeContactsFile(contacts, source, names, temp / "out/Contacts.vcf", path);
    }

    TempFolder temp;
    CardSource source;
    OutputNames names;
    std::vector<ContactRecord> records;
};

// A deleted contact's ROWID may be another person's by now: it never takes that card.
TEST_F(ContactsFileTest, CardsForListedPersonsTheirOwnFieldsForTheRest)
{
    std::string path;
    ASSERT_EQ(write(path), 0);
    EXPECT_EQ(path, temp / "out/Contacts.vcf");
    // Only ROWIDs 7 and 9 are asked for. Zoe's ROWID 0 is left out, and the deleted Old Anna
    // shares 7 with Anna Berg, so she adds nothing to the set.
    EXPECT_EQ(source.asked, (std::unordered_set<std::int64_t> {7, 9}));
    const auto cards = cardsOf(readFile(path));
    // The four cards are Anna Berg's full card first, then Zoe, Old Anna and Gone Person in record
    // order, written from their own fields.
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_TRUE(holds(cards[0], "N:Berg;Anna;;;"));
    EXPECT_TRUE(holds(cards[0], "TEL;TYPE=CELL:+49 151 1234567"));
    // Then the others in their order; a person the address book had no card for among them.
    EXPECT_TRUE(holds(cards[1], "FN:Zoe Ray"));
    // Old Anna keeps her own number "2" with no TYPE, not the TYPE=CELL line from person 7's card.
    EXPECT_TRUE(holds(cards[2], "FN:Old Anna"));
    EXPECT_TRUE(holds(cards[2], "TEL:2"));
    EXPECT_TRUE(holds(cards[3], "FN:Gone Person"));
}

TEST_F(ContactsFileTest, WithoutCardsEveryContactIsWrittenFromItsOwnFields)
{
    // With no cards at all, the records keep their own order, so cards[1] is Anna Berg. Her phone
    // is written as a plain TEL with no TYPE.
    source.failing = true;
    std::string path;
    ASSERT_EQ(write(path), 0);
    const auto cards = cardsOf(readFile(path));
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_TRUE(holds(cards[1], "FN:Anna Berg"));
    EXPECT_TRUE(holds(cards[1], "TEL:+49 151 1234567"));
}

TEST_F(ContactsFileTest, AFileThatCannotBeWrittenWholeIsNotLeft)
{
    // A 100 KB note cannot fit under the 64 KB limit set below, so the write must fail partway.
    source.cards[7].note = std::string(100 * 1024, 'n');
    std::string path;
    std::int32_t written = 0;
    {
        // The limit lasts only for this block. It is lifted before the checks and the later writes
        // below.
        const FileSizeLimit fullDisk(64 * 1024);
        written = write(path);
    }
    // The writer returns the errno of the cut-short write and still reports the path it tried. It
    // leaves no partial file behind.
    EXPECT_EQ(written, EFBIG);
    EXPECT_EQ(path, temp / "out/Contacts.vcf");
    EXPECT_FALSE(fs::exists(path));

    // A plain file named "blocked" makes it impossible to create the output folder. The call
    // reports ENOTDIR and still names the path it meant to use.
    writeFile(temp / "blocked", "a file where a folder should be");
    EXPECT_EQ(writeContactsFile({&records[0]}, source, names, temp / "blocked/Contacts.vcf", path), ENOTDIR);
    EXPECT_EQ(path, temp / "blocked/Contacts.vcf");
}

TEST_F(ContactsFileTest, AnEarlierFileIsNeverReplaced)
{
    // A file already exists at the planned name, so the writer must choose another name.
    writeFile(temp / "out/Contacts.vcf", "the user's own cards");
    std::string path;
    ASSERT_EQ(write(path), 0);
    // The new file gets "(1)" before its extension, and the earlier file's text is left as it was.
    EXPECT_EQ(path, temp / "out/Contacts(1).vcf");
    EXPECT_EQ(readFile(temp / "out/Contacts.vcf"), "the user's own cards");
}

// The whole way: a backup's address book and images database, scanned by the local source,
// recovered by a run, and the file read back.
TEST(ContactsFileRun, ARecoverRunWritesTheTickedContactsWithTheirCards)
{
    TempFolder temp;
    // Three persons: Anna with two phones, an email, a birthday and ROWID 7; Ben with a plain
    // phone; and an organization with no first or last name.
    writeAddressBook(
        temp / "ab.sqlitedb", AddressBookLayout::Newer,
        {{.first = "Anna",
          .last = "Berg",
          .rowId = std::int64_t {7},
          .birthday = "-488116800",
          .values = {{.property = phoneProperty, .label = mobileLabel, .value = "+49 151 1234567"},
                     {.property = phoneProperty, .label = workLabel, .value = "+49 40 1234"},
                     {.property = emailProperty, .label = homeLabel, .value = "anna@example.org"}}},
         {.first = "Ben", .phone = "555", .rowId = std::int64_t {9}},
         {.organization = "Plumbing Ltd", .phone = "0161 496 0000", .rowId = std::int64_t {11}}});
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + "picture";
    // Gives only Anna (record 7) an image, so only her card should carry a PHOTO line.
    writeAddressBookImages(temp / "images.sqlitedb",
                           {{.recordId = std::int64_t {7}, .data = SqlBlob {jpeg}}});
    BackupBuilder backup(temp / "backup", ManifestFormat::Database);
    backup.addFile("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb", readFile(temp / "ab.sqlitedb"));
    backup.addFile("HomeDomain", "Library/AddressBook/AddressBookImages.sqlitedb",
                   readFile(temp / "images.sqlitedb"));
    backup.write();

    BackupReader reader;
    BackupSummary summary;
    // The summary must be read and set as current before the local source can open and scan the
    // backup.
    ASSERT_EQ(reader.readBackupSummary(summary, backup.folder()), 0);
    reader.setCurrentBackup(summary);
    CLocalBuckupRecovery source;
    source.attach(&reader);
    ASSERT_EQ(source.open(""), 0);
    ScanResults results;
    ASSERT_EQ(source.scanContacts(results.contacts), 0);
    // One scanned contact per person in the address book.
    ASSERT_EQ(results.contacts.size(), 3u);
    CStatisticsObj statistics;
    // One entry for each of the three scanned contacts, so the run has all three to recover.
    statistics.addCategory(ItemKind::Contacts, {{10, 0, {}}, {10, 0, {}}, {10, 0, {}}});

    // Each template file holds only the content mark. loadTemplates is expected to succeed with
    // these files in place.
    for (const char* name :
         {"CallHistory.html", "Notes.html", "contacts.html", "Sms.html", "WhatsApp.html", "Voicemail.html",
          "VoiceMemos.html", "Calendar.html", "Reminders.html", "SafariHistory.html"}) {
        writeFile(temp / (std::string("templates/") + name), "{|content|}");
    }
    RecoverSetup setup;
    setup.recoverRoot = temp / "out";
    setup.templateFolder = temp / "templates";
    // The timestamped folder read back below takes its name from this start time.
    setup.startTime = 1709405110;
    RecoverRun run(statistics, results, source, setup, {});
    ASSERT_EQ(run.loadTemplates(), 0);
    // The run works on its own thread, so the test waits for it to finish before reading the
    // counts, the rows or the file.
    run.start();
    run.waitUntilFinished();
    EXPECT_EQ(run.counts().failed, 0);
    for (const RecoverRow& row : run.rows()) {
        EXPECT_FALSE(row.failed) << row.path << ": " << row.status;
    }

    const auto cards = cardsOf(readFile(temp / "out/Contacts/20240302184510/Contacts.vcf"));
    ASSERT_EQ(cards.size(), 3u);
    // Anna's card comes first. Her labels become TYPE values, and her stored birthday number is
    // written as a BDAY date.
    const std::vector<std::string>& anna = cards[0];
    EXPECT_TRUE(holds(anna, "FN:Anna Berg"));
    EXPECT_TRUE(holds(anna, "TEL;TYPE=CELL:+49 151 1234567"));
    EXPECT_TRUE(holds(anna, "TEL;TYPE=WORK:+49 40 1234"));
    EXPECT_TRUE(holds(anna, "EMAIL;TYPE=INTERNET,HOME:anna@example.org"));
    EXPECT_TRUE(holds(anna, "BDAY:1985-07-14"));
    // Anna's image is written inline as base64, so only the start of the PHOTO line is checked.
    EXPECT_TRUE(std::any_of(anna.begin(), anna.end(), [](const std::string& line) {
        return line.starts_with("PHOTO;ENCODING=b;TYPE=JPEG:/9j/");
    }));
    // Ben's single phone field is written with TYPE=CELL.
    EXPECT_TRUE(holds(cards[1], "TEL;TYPE=CELL:555"));
    // A person with no name gets the FN "No Name", and the organization goes on its own ORG line.
    EXPECT_TRUE(holds(cards[2], "FN:No Name"));
    EXPECT_TRUE(holds(cards[2], "ORG:Plumbing Ltd"));
}

} // namespace
} // namespace lumidex
