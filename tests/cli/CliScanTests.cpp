// Tests of lumidex-cli scan: the JSON shape of every category, failures, usage, and Ctrl-C.
#include "tests/cli/CliTestSupport.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/DeletedRows.h"
#include "tests/fixtures/DemoDatabases.h"
#include "tests/fixtures/DemoMedia.h"
#include "tests/fixtures/HostileDatabases.h"
#include "tests/fixtures/MessagesDatabase.h"
#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/SampleMedia.h"
#include "tests/fixtures/SqliteWriter.h"
#include "tests/fixtures/TempFolder.h"
#include "tests/fixtures/WhatsAppDatabase.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace lumidex {
namespace {

using namespace fixtures;
using nlohmann::json;

// Every test builds its own backup in the fixture's temporary folder and runs the CLI on it
// through cli, which forwards to runCli. When whileRunning is given, it receives the child's
// process id while the child runs; the Ctrl-C tests use this to send their signals.
class CliScanTest : public ::testing::Test
{
protected:
    ProcessResult cli(const std::vector<std::string>& arguments,
                      const std::function<void(int)>& whileRunning = {})
    {
        return runCli(temp, arguments, whileRunning);
    }

    TempFolder temp;
};

TEST_F(CliScanTest, JsonHoldsEveryCategoryWithItsFields)
{
    // Demo media plus the modern demo databases fill every category, so each shape checked below
    // has an item.
    BackupBuilder backup(temp / "backup", ManifestFormat::Database);
    addDemoMedia(backup);
    addDemoDatabases(backup, DemoDatabaseSet::Modern);
    backup.write();

    const ProcessResult result = cli({"scan", backup.folder(), "--json"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    // The raw output must equal what reprinted makes of it, so a change of layout fails here as
    // well as a change of content.
    EXPECT_EQ(reprinted(result.standardOutput), result.standardOutput);
    const json scan = json::parse(result.standardOutput);
    // The key set is compared whole, so adding or dropping any top-level key fails the test.
    EXPECT_EQ(keysOf(scan),
              (std::set<std::string> {"result", "manifestDamaged", "categoryResults", "progress", "unread",
                                      "deletedMessages", "recoveredDeletedMessages",
                                      "unrecoveredDeletedMessages", "categories"}));
    EXPECT_EQ(scan["result"], 0);
    EXPECT_EQ(scan["unread"], json::array()) << "every database read";
    EXPECT_EQ(scan["manifestDamaged"], false);
    // Each category's result code must be 0. The count of 17 matches the 17 category names checked
    // below.
    for (const auto& [name, code] : scan["categoryResults"].items()) {
        EXPECT_EQ(code, 0) << name;
    }
    EXPECT_EQ(scan["categoryResults"].size(), 17u);
    EXPECT_EQ(result.standardError, "") << "nothing to warn of";
    // Only the first three progress values and the last one are fixed; how many values come
    // between may vary. The ASSERT keeps the slice from running past a shorter list.
    const std::vector<int> progress = scan["progress"].get<std::vector<int>>();
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ((std::vector<int>(progress.begin(), progress.begin() + 3)), (std::vector<int> {0, 1, 12}));
    EXPECT_EQ(progress.back(), 98);

    const json& categories = scan["categories"];
    EXPECT_EQ(keysOf(categories),
              (std::set<std::string> {"Camera Roll", "Photo Stream", "App Photos", "App Videos", "Messages",
                                      "Messages Attachments", "Contacts", "Call History", "Notes", "WhatsApp",
                                      "WhatsApp Attachments", "Voicemail", "Reminders", "Calendar",
                                      "Voice Memos", "Safari Bookmark", "App Document"}));
    // The three attachment-style categories hold exactly name, size and path, with an integer
    // size, on every item rather than just the first.
    const std::set<std::string> media = {"name", "size", "path"};
    for (const char* name : {"Photo Stream", "Messages Attachments", "WhatsApp Attachments"}) {
        ASSERT_FALSE(categories[name].empty()) << name;
        for (const json& item : categories[name]) {
            EXPECT_EQ(keysOf(item), media) << name;
            EXPECT_TRUE(item["size"].is_number_integer()) << name;
        }
    }
    // A camera-roll item adds its deleted and Live Photo marks, and what the Photos library says.
    ASSERT_FALSE(categories["Camera Roll"].empty());
    // Only the first camera-roll item is compared with this full set of keys.
    const std::set<std::string> inLibrary = {
        "name",   "size",  "path",   "isDeleted",        "live",     "albums",   "dateTaken", "favorite",
        "hidden", "width", "height", "originalFileName", "latitude", "longitude"};
    EXPECT_EQ(keysOf(categories["Camera Roll"][0]), inLibrary);
    for (const char* name : {"App Photos", "App Videos"}) {
        ASSERT_FALSE(categories[name].empty()) << name;
        EXPECT_EQ(keysOf(categories[name][0]), (std::set<std::string> {"name", "size", "path", "appName"}))
            << name;
    }
    ASSERT_FALSE(categories["Messages"].empty());
    const json& conversation = categories["Messages"][0];
    EXPECT_EQ(keysOf(conversation),
              (std::set<std::string> {"handleId", "handle", "contactName", "isDeleted", "messages",
                                      "chatName", "isGroup"}));
    EXPECT_TRUE(conversation["handleId"].is_number_integer());
    // Only the first message of the first conversation is checked. Handle and contactName appear
    // both on the conversation and on each message.
    EXPECT_EQ(keysOf(conversation["messages"][0]),
              (std::set<std::string> {"isDeleted", "isFromMe", "rowId", "dateText", "text", "handle",
                                      "contactName", "attachments"}));
    ASSERT_FALSE(categories["WhatsApp"].empty());
    EXPECT_EQ(keysOf(categories["WhatsApp"][0]),
              (std::set<std::string> {"chatSession", "partnerName", "memberNames", "memberJids", "isDeleted",
                                      "messages"}));
    EXPECT_EQ(keysOf(categories["WhatsApp"][0]["messages"][0]),
              (std::set<std::string> {"isDeleted", "isFromMe", "pk", "dateText", "senderName", "pushName",
                                      "text", "attachments"}));
    EXPECT_EQ(keysOf(categories["Contacts"][0]),
              (std::set<std::string> {"name", "phone", "email", "homePage", "organization", "isDeleted"}));
    // The demo's deleted call is the newest; a carved item adds where it was found.
    const std::set<std::string> call = {"contactName", "address",   "dateText", "answered",
                                        "duration",    "isDeleted", "outgoing"};
    const json& calls = categories["Call History"];
    // The first deleted call and the first live call are found by isDeleted, not by position. The
    // ASSERTs stop the test before an end iterator could be dereferenced.
    const auto deletedCall =
        std::find_if(calls.begin(), calls.end(), [](const json& item) { return item["isDeleted"] == 1; });
    const auto liveCall =
        std::find_if(calls.begin(), calls.end(), [](const json& item) { return item["isDeleted"] == 0; });
    ASSERT_NE(deletedCall, calls.end());
    ASSERT_NE(liveCall, calls.end());
    EXPECT_EQ(keysOf(*liveCall), call);
    // A carved call has every field a live call has, plus deletedSource. The expected set is
    // therefore the live set with that one key added.
    std::set<std::string> carvedCall = call;
    carvedCall.insert("deletedSource");
    EXPECT_EQ(keysOf(*deletedCall), carvedCall);
    EXPECT_EQ(keysOf(categories["Notes"][0]),
              (std::set<std::string> {"title", "dateText", "body", "isDeleted"}));

    // Without --json the same scan prints a table, which must still list the longest category
    // name.
    const ProcessResult table = cli({"scan", backup.folder()});
    EXPECT_EQ(table.exitStatus, 0);
    EXPECT_NE(table.standardOutput.find("WhatsApp Attachments"), std::string::npos);
    EXPECT_EQ(table.standardError, "") << "no progress bar when stderr is not a terminal";
}

// The demo's group chat is one conversation under its name, with the user's own message and
// each sender's handle.
// What a current iPhone holds: HEIC Live Photos, the Photos library's marks and "Recently
// Deleted", voice messages, and WhatsApp's media in its shared group container.
// So that the deleted-only filter shows something on the demo, each record category holds a
// deleted record: a message in Recently Deleted, a note there and one carved, a carved call and a
// carved WhatsApp message.
TEST_F(CliScanTest, TheDemoHoldsDeletedRecordsInEveryRecordCategory)
{
    BackupBuilder backup(temp / "backup", ManifestFormat::Database);
    addDemoDatabases(backup, DemoDatabaseSet::Modern);
    backup.write();

    const ProcessResult result = cli({"scan", backup.folder(), "--json"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const json categories = json::parse(result.standardOutput)["categories"];
    // deletedIn gathers the source of each deleted record. Where items hold messages it looks at
    // each message; otherwise it looks at the item itself, wrapped in a one-element array. A
    // deleted record without deletedSource counts as "folder".
    const auto deletedIn = [](const json& items) {
        // A multiset keeps repeats, so two deleted records from one source count twice, and each
        // expectation fixes the count of every source.
        std::multiset<std::string> sources;
        for (const json& item : items) {
            for (const json& record : item.contains("messages") ? item["messages"] : json::array({item})) {
                if (record["isDeleted"] == 1) {
                    sources.insert(record.value("deletedSource", "folder"));
                }
            }
        }
        return sources;
    };
    EXPECT_EQ(deletedIn(categories["Messages"]), (std::multiset<std::string> {"recently-deleted"}));
    // Of the two deleted notes, the one without deletedSource counts as "folder" and the carved
    // one as "unallocated".
    EXPECT_EQ(deletedIn(categories["Notes"]), (std::multiset<std::string> {"folder", "unallocated"}))
        << "one in Recently Deleted, one carved";
    EXPECT_EQ(deletedIn(categories["Call History"]), (std::multiset<std::string> {"unallocated"}));
    EXPECT_EQ(deletedIn(categories["WhatsApp"]), (std::multiset<std::string> {"unallocated"}));
    // Contacts hold no deleted record, so the expected multiset is empty.
    EXPECT_EQ(deletedIn(categories["Contacts"]), std::multiset<std::string> {});
    EXPECT_EQ(deletedIn(categories["Voicemail"]), (std::multiset<std::string> {"trash"}));
    EXPECT_EQ(deletedIn(categories["Reminders"]), (std::multiset<std::string> {"trash"}));
    EXPECT_EQ(deletedIn(categories["Voice Memos"]), (std::multiset<std::string> {"recently-deleted"}));
}

// The demo's voicemails, memos, events, reminders, Safari and documents in the JSON and the table.
TEST_F(CliScanTest, TheNewerCategoriesOfTheDemoWithTheirRecordingsAndFields)
{
    BackupBuilder backup(temp / "backup", ManifestFormat::Database);
    addDemoMedia(backup);
    addDemoDatabases(backup, DemoDatabaseSet::Modern);
    backup.write();

    const ProcessResult result = cli({"scan", backup.folder(), "--json"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const json scan = json::parse(result.standardOutput);
    const json& categories = scan["categories"];
    // Each of the six newer categories must have been read with result 0.
    for (const char* name :
         {"Voicemail", "Reminders", "Calendar", "Voice Memos", "Safari Bookmark", "App Document"}) {
        EXPECT_EQ(scan["categoryResults"][name], 0) << name;
    }

    // Deleted first, then newest first; callers named from the address book as calls are.
    const json& voicemails = categories["Voicemail"];
    // Three voicemails: index 0 is the deleted one, whose caller the address book lacks, followed
    // by two live ones named from it.
    ASSERT_EQ(voicemails.size(), 3u);
    // The key set of a live voicemail still includes trashedDateText.
    EXPECT_EQ(
        keysOf(voicemails[1]),
        (std::set<std::string> {"audioFileName", "audioPath", "callbackNumber", "contactName", "dateText",
                                "duration", "flags", "isDeleted", "rowId", "sender", "trashedDateText"}));
    EXPECT_EQ(voicemails[0]["isDeleted"], 1);
    EXPECT_EQ(voicemails[0]["contactName"], "") << "a caller the address book lacks";
    EXPECT_EQ(voicemails[1]["contactName"], "Mum");
    EXPECT_EQ(voicemails[2]["contactName"], "Ben Carter");
    EXPECT_TRUE(voicemails[1]["duration"].is_number_integer());
    for (const json& voicemail : voicemails) {
        // Every voicemail's audioPath must lead to a readable file that starts with the AMR header
        // "#!AMR\n".
        EXPECT_EQ(readFile(voicemail["audioPath"].get<std::string>()).substr(0, 6), "#!AMR\n");
    }
    const json& memos = categories["Voice Memos"];
    ASSERT_EQ(memos.size(), 2u);
    // The first memo is the one in Recently Deleted.
    EXPECT_EQ(memos[0]["title"], "Shopping list");
    EXPECT_EQ(memos[0]["deletedSource"], "recently-deleted");
    for (const json& memo : memos) {
        // A memo's file must hold "ftyp" at bytes 4 to 7, where an ISO base media file puts the
        // type of its first box.
        EXPECT_EQ(readFile(memo["audioPath"].get<std::string>()).substr(4, 4), "ftyp");
    }

    const json& events = categories["Calendar"];
    ASSERT_EQ(events.size(), 4u);
    std::set<std::string> calendars;
    // Only "Running club" recurs, and every other event must have a null recurrence. Two events
    // are also checked for their own fields: the kickoff's attendees, organizer and notes, and the
    // holiday's all-day flag.
    for (const json& event : events) {
        calendars.insert(event["calendarName"].get<std::string>());
        if (event["title"] == "Running club") {
            EXPECT_EQ(event["recurrence"]["frequency"], "WEEKLY");
        } else {
            EXPECT_TRUE(event["recurrence"].is_null()) << event["title"];
        }
        if (event["title"] == "Project kickoff") {
            EXPECT_EQ(event["attendees"].size(), 2u);
            EXPECT_EQ(event["organizer"], "Ben Carter");
            EXPECT_FALSE(event["notes"].get<std::string>().empty());
        }
        if (event["title"] == "Spring holiday") {
            EXPECT_EQ(event["allDay"], true);
        }
    }
    // The four events span exactly two calendars.
    EXPECT_EQ(calendars, (std::set<std::string> {"Family", "Work"}));
    const json& reminders = categories["Reminders"];
    ASSERT_EQ(reminders.size(), 3u);
    // Exactly one of the three reminders is completed.
    EXPECT_EQ(std::count_if(reminders.begin(), reminders.end(),
                            [](const json& item) { return item["completed"] == true; }),
              1);

    const json& safari = categories["Safari Bookmark"];
    EXPECT_EQ(keysOf(safari), (std::set<std::string> {"bookmarks", "history"}));
    // Four bookmarks, one of them in the reading list, plus three history entries make 4 + 3 = 7,
    // the count the table shows for Safari Bookmark below.
    EXPECT_EQ(safari["bookmarks"].size(), 4u);
    EXPECT_EQ(std::count_if(safari["bookmarks"].begin(), safari["bookmarks"].end(),
                            [](const json& item) { return item["readingList"] == true; }),
              1);
    ASSERT_EQ(safari["history"].size(), 3u);
    EXPECT_EQ(keysOf(safari["history"][0]),
              (std::set<std::string> {"isDeleted", "lastVisitText", "title", "url", "visitCount"}));
    // History runs from the latest visit, and the first entry has visitCount 3.
    EXPECT_EQ(safari["history"][0]["visitCount"], 3) << "the latest visit first";

    std::set<std::string> documents;
    for (const json& document : categories["App Document"]) {
        // Every document belongs to the same app. The names are compared as a set, so their order
        // does not matter.
        EXPECT_EQ(document["appName"], "example.Reader");
        documents.insert(document["name"].get<std::string>());
    }
    EXPECT_EQ(documents, (std::set<std::string> {"Packing list.txt", "Welcome.pdf"}));

    // The table's columns stay aligned with the longer names.
    const ProcessResult table = cli({"scan", backup.folder()});
    ASSERT_EQ(table.exitStatus, 0);
    // The header's length is the width of a full row. Lines of that same length are taken as
    // category rows and keyed by their first 22 characters, the padded name column; lines of any
    // other length, such as the statistics, are skipped.
    std::istringstream lines(table.standardOutput);
    std::string header;
    std::getline(lines, header);
    std::map<std::string, std::string> rows;
    for (std::string line; std::getline(lines, line);) {
        if (line.size() == header.size()) {
            rows[line.substr(0, 22)] = line;
        }
    }
    for (const char* name :
         {"Voicemail", "Reminders", "Calendar", "Voice Memos", "Safari Bookmark", "App Document"}) {
        // Each name is padded with spaces to 22 characters to match the key. A missing row means a
        // longer name broke the alignment and changed that line's length.
        std::string padded = name;
        padded.resize(22, ' ');
        ASSERT_TRUE(rows.contains(padded)) << name << "\n" << table.standardOutput;
    }
    // Characters 22 to 30 hold the count, right-aligned in 9 columns: eight spaces, then 3 for the
    // three voicemails.
    EXPECT_EQ(rows["Voicemail             "].substr(22, 9), "        3");
    // Safari Bookmark counts its 4 bookmarks plus 3 history entries: 7.
    EXPECT_EQ(rows["Safari Bookmark       "].substr(22, 9), "        7") << "bookmarks and history";
}

TEST_F(CliScanTest, ACurrentPhonesMediaAreFound)
{
    BackupBuilder backup(temp / "backup", ManifestFormat::Database);
    addDemoMedia(backup);
    addDemoDatabases(backup, DemoDatabaseSet::Modern);
    backup.write();
    // namesIn collects the name field of each item, in the order the scan lists them.
    const auto namesIn = [](const json& items) {
        std::vector<std::string> names;
        for (const json& item : items) {
            names.push_back(item["name"]);
        }
        return names;
    };
    const ProcessResult result = cli({"scan", backup.folder(), "--json"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const json scan = json::parse(result.standardOutput);
    const json& cameraRoll = scan["categories"]["Camera Roll"];
    // Seven items in order. IMG_0004.HEIC stands for its Live Photo, whose movie is not an item of
    // its own.
    EXPECT_EQ(namesIn(cameraRoll),
              (std::vector<std::string> {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.PNG", "IMG_0004.HEIC",
                                         "IMG_0005.MOV", "IMG_0006.JPG", "IMG_0101.MP4"}))
        << "the Live Photo's movie is part of its still; a picture only the library names is not listed";
    // Index 3 is IMG_0004.HEIC. Its movie appears only through motionName and motionSize.
    const json& live = cameraRoll[3];
    EXPECT_EQ(live["live"], true);
    EXPECT_EQ(live["motionName"], "IMG_0004.MOV");
    EXPECT_GT(live["motionSize"].get<int>(), 1000);
    EXPECT_EQ(live["dateTaken"], "2024-03-01 10:00:00");
    EXPECT_EQ(live["albums"], json::array({"Weekend in London"}));
    // Index 0 carries the library's favorite flag, width and place. EXPECT_DOUBLE_EQ compares the
    // latitude within a few ULPs rather than exactly.
    const json& first = cameraRoll[0];
    EXPECT_EQ(first["favorite"], true);
    EXPECT_EQ(first["width"], 640);
    EXPECT_DOUBLE_EQ(first["latitude"].get<double>(), 51.5007);
    EXPECT_EQ(cameraRoll[1]["originalFileName"], "DSC_2041.JPG");
    // An item with no place has no latitude key at all, rather than a null one.
    EXPECT_FALSE(cameraRoll[1].contains("latitude")) << "no place";
    // Index 5, IMG_0006.JPG, is the item in Recently Deleted, with its deleted date.
    const json& deleted = cameraRoll[5];
    EXPECT_EQ(deleted["isDeleted"], 1);
    EXPECT_EQ(deleted["deletedSource"], "recently-deleted");
    EXPECT_EQ(deleted["deletedDate"], "2024-02-28 10:00:00");
    // Index 6, IMG_0101.MP4, is a file the library does not name, so it has no dateTaken key.
    EXPECT_EQ(cameraRoll[6].contains("dateTaken"), false) << "a file the library does not name";

    const json& attachments = scan["categories"]["Messages Attachments"];
    EXPECT_NE(std::find(namesIn(attachments).begin(), namesIn(attachments).end(), "Audio Message.CAF"),
              namesIn(attachments).end());
    const std::vector<std::string> whatsApp = namesIn(scan["categories"]["WhatsApp Attachments"]);
    // All four named attachments must be present. With a size of 5, exactly one more is listed.
    for (const char* name : {"31c7e2a0.JPG", "8d04b6f1.OPUS", "4e2b.JPG", "9a1c.MOV"}) {
        EXPECT_NE(std::find(whatsApp.begin(), whatsApp.end(), name), whatsApp.end()) << name;
    }
    EXPECT_EQ(whatsApp.size(), 5u) << "the chat's .thumb preview is not listed";
    EXPECT_EQ(scan["unread"], json::array());

    // With the classic rules alone, the categories are what they always were.
    std::map<std::string, std::string> classicRules = cliEnvironment(temp);
    // The child's environment is cliEnvironment's with one variable added, so this run differs
    // from the one above only by LUMIDEX_MEDIA_RULES.
    classicRules["LUMIDEX_MEDIA_RULES"] = "classic";
    const ProcessResult classic =
        runProcess(builtProgram("lumidex-cli"), {"scan", backup.folder(), "--json"}, classicRules);
    ASSERT_EQ(classic.exitStatus, 0) << classic.standardError;
    const json classicScan = json::parse(classic.standardOutput);
    // Under the classic rules, the Live Photo's movie IMG_0004.MOV is listed in place of the HEIC
    // still, and the chat attachments drop from 5 to 3.
    EXPECT_EQ(namesIn(classicScan["categories"]["Camera Roll"]),
              (std::vector<std::string> {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.PNG", "IMG_0004.MOV",
                                         "IMG_0005.MOV", "IMG_0006.JPG", "IMG_0101.MP4"}));
    EXPECT_EQ(classicScan["categories"]["WhatsApp Attachments"].size(), 3u);
}

TEST_F(CliScanTest, AnUnreadablePhotosLibraryIsNamedAndTheCameraRollStillListed)
{
    // Two broken libraries are tried: 4096 bytes of 'x' with no SQLite header, and a sample SQLite
    // header followed by 4000 zero bytes.
    for (const std::string& library :
         {std::string(4096, 'x'), sampleSqliteHeader() + std::string(4000, '\0')}) {
        // Each case gets its own folder and backup, so the second never sees the first one's
        // files.
        TempFolder folder;
        BackupBuilder backup(folder / "backup", ManifestFormat::Database);
        backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.HEIC", sampleOfType("heic"));
        backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0002.JPG", sampleOfType("jpg"));
        backup.addFile("CameraRollDomain", "Media/PhotoData/Photos.sqlite", library);
        backup.write();
        const ProcessResult result = cli({"scan", backup.folder(), "--json"});
        ASSERT_EQ(result.exitStatus, 0) << result.standardError;
        const json scan = json::parse(result.standardOutput);
        // Both pictures are still listed. The library is the only unread file, named by domain and
        // relative path, with a nonzero result.
        EXPECT_EQ(scan["categories"]["Camera Roll"].size(), 2u);
        ASSERT_EQ(scan["unread"].size(), 1u) << result.standardOutput;
        EXPECT_EQ(scan["unread"][0]["category"], "Camera Roll");
        EXPECT_EQ(scan["unread"][0]["file"], "CameraRollDomain/Media/PhotoData/Photos.sqlite");
        EXPECT_NE(scan["unread"][0]["result"], 0);
        // The unread library is also named on standard error, while the exit status stays 0.
        EXPECT_NE(result.standardError.find("Photos.sqlite"), std::string::npos) << "said on standard error";
    }
}

TEST_F(CliScanTest, AGroupChatIsListedUnderItsName)
{
    BackupBuilder backup(temp / "backup", ManifestFormat::Database);
    addDemoDatabases(backup, DemoDatabaseSet::Modern);
    backup.write();

    const ProcessResult result = cli({"scan", backup.folder(), "--json"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const json messages = json::parse(result.standardOutput)["categories"]["Messages"];
    std::vector<json> groups;
    // Exactly one conversation is a group. It shows its chat name where a one-to-one conversation
    // shows a contact, and its handle is empty because each message carries its sender's handle.
    for (const json& conversation : messages) {
        if (conversation["isGroup"] == 1) {
            groups.push_back(conversation);
        }
    }
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]["chatName"], "Saturday hike");
    EXPECT_EQ(groups[0]["contactName"], "Saturday hike");
    EXPECT_EQ(groups[0]["handle"], "");
    ASSERT_EQ(groups[0]["messages"].size(), 3u);
    // Message 1 comes from another member and carries that sender's handle; message 2 is the
    // user's own.
    EXPECT_EQ(groups[0]["messages"][1]["handle"], "chloe@example.fr");
    EXPECT_EQ(groups[0]["messages"][2]["isFromMe"], 1);
    // Across all conversations, isGroup is 1 exactly when chatName is non-empty.
    for (const json& conversation : messages) {
        EXPECT_EQ(conversation["isGroup"] == 1, conversation["chatName"] != "") << conversation["handleId"];
    }
}

// An iOS 16 sms.db with a message in "Recently Deleted" and ROWIDs 4 to 6 deleted for good.
// Messages and WhatsApp messages list what they carry: each attachment's stored file where the
// manifest names one (null otherwise, never a file found by the path's text), and a shared place.
// A Messages attachment gives its own date and direction only where its row holds them.
TEST_F(CliScanTest, MessagesAndWhatsAppMessagesCarryTheirAttachments)
{
    BackupBuilder backup(temp / "backup", ManifestFormat::Database);
    // addFile returns the stored file's id, which is what the scan must report as the attachment's
    // fileId.
    const std::string photo =
        backup.addFile("MediaDomain", "Library/SMS/Attachments/ab/11/G1/IMG_0001.jpeg", sampleOfType("jpg"));
    const std::string video =
        backup.addFile("AppDomainGroup-group.net.whatsapp.WhatsApp.shared",
                       "Message/Media/447700900222@s.whatsapp.net/1/2/v.mp4", sampleOfType("mp4"));
    MessagesDatabase sms;
    sms.attachmentSchema = AttachmentSchema::Current;
    sms.handles = {{.rowId = 1, .id = "+447700900123"}};
    sms.chats = {{.rowId = 1, .chatIdentifier = "+447700900123", .handleIds = {1}}};
    // The first attachment has a size, a created date and a direction, so its entry gains dateText
    // and isFromMe, and its transfer name, markup and newline included, must come out unchanged.
    // The second attachment's path leads out of the attachments folder. With a created date of 0
    // and a null direction, its entry has neither dateText nor isFromMe, and its fileId is null.
    sms.attachments = {
        {.rowId = 1,
         .filename = "~/Library/SMS/Attachments/ab/11/G1/IMG_0001.jpeg",
         .mimeType = "image/jpeg",
         .transferName = "<b>Beach</b>\n.jpeg",
         .totalBytes = std::int64_t {4096},
         .createdDate = std::int64_t {700'000'000'000'000'000},
         .isOutgoing = std::int64_t {1}},
        {.rowId = 2,
         .filename = "~/Library/SMS/Attachments/../../sms.db",
         .transferName = "sms.db",
         .createdDate = std::int64_t {0},
         .isOutgoing = sqlNull},
    };
    // A message with no text but with attachments is still listed, with an empty string as its
    // text.
    sms.messages = {{.rowId = 1, .text = sqlNull, .handleId = 1, .date = 600000000, .attachmentIds = {1, 2}}};
    TempFolder staging;
    // The database is written in a staging folder, and its bytes are added to the backup under the
    // path the CLI reads.
    writeMessagesDatabase(staging / "sms.db", sms);
    backup.addFile("HomeDomain", "Library/SMS/sms.db", readFile(staging / "sms.db"));
    ChatStorage chats;
    // One session with two messages. The first one's media has a local file; the second one's has
    // only coordinates.
    chats.sessions = {{.pk = 1, .partnerName = "Bob", .contactJid = "447700900222@s.whatsapp.net"}};
    chats.messages = {
        {.pk = 1, .chatSession = std::int64_t {1}, .date = 600000000.0, .messageType = std::int64_t {2}},
        {.pk = 2, .chatSession = std::int64_t {1}, .date = 600000060.0, .messageType = std::int64_t {5}},
    };
    // The localPath lacks the Message/ folder the video is stored under in the shared container,
    // yet the expected fileId is still the stored video's.
    chats.media = {
        {.message = std::int64_t {1},
         .title = "Surf",
         .localPath = "Media/447700900222@s.whatsapp.net/1/2/v.mp4",
         .fileSize = std::int64_t {777}},
        {.message = std::int64_t {2}, .title = "Pier", .latitude = 50.8225, .longitude = -0.1372},
    };
    writeChatStorage(staging / "ChatStorage.sqlite", chats);
    backup.addFile("AppDomainGroup-group.net.whatsapp.WhatsApp.shared", "ChatStorage.sqlite",
                   readFile(staging / "ChatStorage.sqlite"));
    backup.write();

    const ProcessResult result = cli({"scan", backup.folder(), "--json"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const json categories = json::parse(result.standardOutput)["categories"];
    ASSERT_EQ(categories["Messages"].size(), 1u);
    const json& message = categories["Messages"][0]["messages"][0];
    EXPECT_EQ(message["text"], "") << "kept for its attachments";
    EXPECT_EQ(
        message["attachments"],
        json::parse(R"([{"dateText": "2023-03-08 20:26:40", "fileId": ")" + photo +
                    R"(", "isFromMe": 1, "kind": "picture", "name": "<b>Beach</b>\n.jpeg", "size": 4096},
                              {"fileId": null, "kind": "other", "name": "sms.db", "size": 0}])"));
    ASSERT_EQ(categories["WhatsApp"].size(), 1u);
    const json& whatsApp = categories["WhatsApp"][0]["messages"];
    ASSERT_EQ(whatsApp.size(), 2u);
    // The first message has no text of its own, so it shows its media's title.
    EXPECT_EQ(whatsApp[0]["text"], "Surf");
    EXPECT_EQ(
        whatsApp[0]["attachments"],
        json::parse(R"([{"fileId": ")" + video + R"(", "kind": "video", "name": "v.mp4", "size": 777}])"));
    // The second message's media has no file, so its fileId is null, its kind is location, and its
    // coordinates pass through unchanged.
    EXPECT_EQ(whatsApp[1]["attachments"],
              json::parse(R"([{"fileId": null, "kind": "location", "latitude": 50.8225, "longitude": -0.1372,
                               "name": "Pier", "size": 0}])"));
}

TEST_F(CliScanTest, DeletedMessagesAreMarkedAndTheLostOnesCounted)
{
    MessagesDatabase messages;
    // This database keeps a Recently Deleted list. Row 2 is in no chat and is recorded as deleted
    // from chat 1.
    messages.keepsRecentlyDeleted = true;
    messages.handles = {{.rowId = 1, .id = "+447700900123"}};
    messages.chats = {{.rowId = 1, .chatIdentifier = "+447700900123", .handleIds = {1}}};
    // Each message's date is one of these units after the one before it.
    constexpr std::int64_t second = 1'000'000'000;
    const std::int64_t sent = 700'000'000 * second;
    // ROWIDs jump from 3 to 7, so rows 4, 5 and 6 are gone for good: 3 deleted messages, none
    // recovered. The Recently Deleted row 2 is listed but is not one of those three.
    messages.messages = {
        {.rowId = 1, .text = "live", .handleId = 1, .date = sent},
        {.rowId = 2,
         .text = "kept after deleting",
         .handleId = 1,
         .date = sent + 1 * second,
         .chatIds = {},
         .recentlyDeletedFromChats = {1}},
        {.rowId = 3, .text = "live too", .handleId = 1, .date = sent + 2 * second},
        {.rowId = 7, .text = "last", .handleId = 1, .date = sent + 3 * second},
    };
    writeMessagesDatabase(temp / "sms.db", messages);
    BackupBuilder backup(temp / "backup", ManifestFormat::Database);
    backup.addFile("HomeDomain", "Library/SMS/sms.db", readFile(temp / "sms.db"));
    backup.write();

    const ProcessResult result = cli({"scan", backup.folder(), "--json"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const json scan = json::parse(result.standardOutput);
    EXPECT_EQ(scan["unrecoveredDeletedMessages"], 3);
    EXPECT_EQ(scan["deletedMessages"], 3);
    EXPECT_EQ(scan["recoveredDeletedMessages"], 0);
    const json& conversation = scan["categories"]["Messages"][0];
    // The conversation as a whole is marked deleted.
    EXPECT_EQ(conversation["isDeleted"], 1);
    std::vector<std::string> sources;
    for (const json& message : conversation["messages"]) {
        sources.push_back(message["text"].get<std::string>() + ":" + message.value("deletedSource", "live"));
        // isDeleted is 1 exactly when a message has deletedSource; messages without it are
        // labelled live in the list.
        EXPECT_EQ(message["isDeleted"], message.contains("deletedSource") ? 1 : 0) << message["text"];
    }
    EXPECT_EQ(sources,
              (std::vector<std::string> {"live:live", "kept after deleting:recently-deleted", "live too:live",
                                         "last:live"}));

    // The table states the count of lost messages as a sentence on a line of its own.
    const ProcessResult table = cli({"scan", backup.folder()});
    EXPECT_NE(table.standardOutput.find("\n3 deleted messages were not found\n"), std::string::npos)
        << table.standardOutput;
    // A second backup holding only the demo databases: its table must not contain the word deleted
    // at all.
    BackupBuilder whole(temp / "whole", ManifestFormat::Database);
    addDemoDatabases(whole, DemoDatabaseSet::Modern);
    whole.write();
    EXPECT_EQ(cli({"scan", whole.folder()}).standardOutput.find("deleted"), std::string::npos)
        << "nothing is said when nothing was deleted";
}

// Messages deleted from a full page stay in its free blocks, which overwrite their ROWIDs: they
// still count as recovered, and the statistics line says how many of the deleted ones came back.
TEST_F(CliScanTest, RecoveredMessagesAreSubtractedFromTheDeletedOnes)
{
    MessagesDatabase messages;
    messages.handles = {{.rowId = 1, .id = "+447700900123"}};
    messages.chats = {{.rowId = 1, .chatIdentifier = "+447700900123", .handleIds = {1}}};
    // Twelve messages of over 150 bytes each, a minute apart, fill whole pages, so rows deleted
    // from them stay in the pages' free space.
    for (std::int64_t rowId = 1; rowId <= 12; ++rowId) {
        messages.messages.push_back({.rowId = rowId,
                                     .text = "message " + std::to_string(rowId) + std::string(150, '.'),
                                     .handleId = 1,
                                     .date = (700'000'000 + rowId * 60) * 1'000'000'000});
    }
    writeMessagesDatabase(temp / "sms.db", messages);
    // Three messages deleted with their space kept, and two more after the last one that nothing
    // holds any longer.
    changeDatabase(
        temp / "sms.db",
        "DELETE FROM message WHERE ROWID IN (3, 6, 9); UPDATE sqlite_sequence SET seq = 14 WHERE name "
        "= 'message';",
        false);
    // After deleting rows 3, 6 and 9 and raising the sequence to 14, rows 13 and 14 count as
    // deleted too: 5 deleted, 3 recovered from free space, 2 lost.
    BackupBuilder backup(temp / "backup", ManifestFormat::Database);
    backup.addFile("HomeDomain", "Library/SMS/sms.db", readFile(temp / "sms.db"));
    backup.write();

    const ProcessResult result = cli({"scan", backup.folder(), "--json"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const json scan = json::parse(result.standardOutput);
    std::size_t found = 0;
    // Counts the messages marked deleted in the single conversation: the three carved back.
    for (const json& message : scan["categories"]["Messages"][0]["messages"]) {
        found += message["isDeleted"] == 1 ? 1 : 0;
    }
    EXPECT_EQ(found, 3u);
    EXPECT_EQ(scan["deletedMessages"], 5);
    EXPECT_EQ(scan["recoveredDeletedMessages"], 3);
    EXPECT_EQ(scan["unrecoveredDeletedMessages"], 2);
    const ProcessResult table = cli({"scan", backup.folder()});
    // With some messages recovered, the table prints a different sentence from the one used when
    // none were found.
    EXPECT_NE(table.standardOutput.find("\n5 messages were deleted; 3 of them recovered\n"),
              std::string::npos)
        << table.standardOutput;
}

TEST_F(CliScanTest, WhatCouldNotBeReadIsSaidNotHidden)
{
    BackupBuilder backup(temp / "backup", ManifestFormat::Database);
    addDemoMedia(backup);
    addDemoDatabases(backup, DemoDatabaseSet::Modern);
    // 400 filler entries with 120-character names stretch the manifest over many pages, so the
    // last rows sit on a later page.
    for (int index = 0; index < 400; ++index) {
        backup.addFile("HomeDomain", "Library/Filler/" + std::to_string(index) + std::string(120, 'f'), "x");
    }
    backup.write();
    // The page of the manifest that holds the last rows damaged, and the messages database a link
    // out of the backup.
    std::string manifest = readFile(backup.folder() + "/Manifest.db");
    // rfind finds the last filler entry. Rounding its offset down to a multiple of 4096 gives the
    // start of the 4096-byte page that holds it; for example, 123456 becomes 122880.
    const std::size_t lastRows = manifest.rfind("Library/Filler/399");
    ASSERT_NE(lastRows, std::string::npos);
    const std::size_t lastPage = lastRows / 4096 * 4096;
    // The first 16 bytes of that page are overwritten with one fixed byte.
    std::fill_n(manifest.begin() + static_cast<std::ptrdiff_t>(lastPage), 16, '\x42');
    writeFile(backup.folder() + "/Manifest.db", manifest);
    // The messages database is moved outside the backup, and its stored path becomes a symbolic
    // link to it.
    const std::string sms = backup.storedPath(storedFileId("HomeDomain", "Library/SMS/sms.db"));
    std::filesystem::rename(sms, temp / "foreign.db");
    std::filesystem::create_symlink(temp / "foreign.db", sms);

    const ProcessResult result = cli({"scan", backup.folder(), "--json"});
    // Damage in some parts does not fail the whole scan: the exit status is 0.
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    const json scan = json::parse(result.standardOutput);
    EXPECT_EQ(scan["manifestDamaged"], true);
    // The Messages result is the errno ELOOP, and no conversation is listed.
    EXPECT_EQ(scan["categoryResults"]["Messages"], ELOOP);
    EXPECT_EQ(scan["categoryResults"]["Camera Roll"], 0);
    EXPECT_TRUE(scan["categories"]["Messages"].empty());
    EXPECT_FALSE(scan["categories"]["Camera Roll"].empty()) << "what the manifest still names is listed";
    EXPECT_NE(result.standardError.find("manifest is damaged"), std::string::npos) << result.standardError;
    EXPECT_NE(result.standardError.find("Messages could not be read completely"), std::string::npos)
        << result.standardError;
}

// A backup whose messages database is no database, whose call database has an unknown schema
// and whose WhatsApp store cannot give its messages: the scan said nothing of the last two.
TEST_F(CliScanTest, EveryDatabaseThatIsThereButUnreadIsListedOnce)
{
    BackupBuilder backup(temp / "backup", ManifestFormat::Database);
    addDemoMedia(backup);
    // Plain text stands where the messages database should be.
    backup.addFile("HomeDomain", "Library/SMS/sms.db", "not a database at all");
    // The call and chat stores are added empty, then rewritten through their stored paths after
    // write: one with a table of another schema, the other without its message table.
    const std::string calls = backup.addFile("WirelessDomain", "Library/CallHistory/call_history.db", "");
    const std::string chats =
        backup.addFile("AppDomainGroup-group.net.whatsapp.WhatsApp.shared", "ChatStorage.sqlite", "");
    backup.write();
    {
        SqliteWriter writer(backup.storedPath(calls));
        writer.execute("CREATE TABLE calls_of_another_schema (id INTEGER PRIMARY KEY, number TEXT);");
        writer.commit();
    }
    ChatStorage storage;
    storage.sessions = {{.pk = 1, .partnerName = "Bob", .contactJid = "1@s.whatsapp.net"}};
    storage.messages = {{.pk = 1, .chatSession = 1, .date = 600000000.0, .text = "hi"}};
    // ZWAMESSAGE is left out of the chat store, so its session exists but no message can be read.
    storage.missing = {"ZWAMESSAGE"};
    writeChatStorage(backup.storedPath(chats), storage);

    const ProcessResult result = cli({"scan", backup.folder(), "--json"});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(reprinted(result.standardOutput), result.standardOutput);
    const json scan = json::parse(result.standardOutput);
    // Each unread database appears once, in this order, with its domain, relative path and the
    // same result code.
    EXPECT_EQ(scan["unread"], json::parse(R"([
                  {"category": "Messages", "file": "HomeDomain/Library/SMS/sms.db", "result": 1006},
                  {"category": "Call History", "file": "WirelessDomain/Library/CallHistory/call_history.db",
                   "result": 1006},
                  {"category": "WhatsApp",
                   "file": "AppDomainGroup-group.net.whatsapp.WhatsApp.shared/ChatStorage.sqlite", "result": 1006}
              ])"));
    EXPECT_FALSE(scan["categories"]["Camera Roll"].empty()) << "the rest is read";

    std::vector<std::string> lines;
    std::istringstream errors(result.standardError);
    for (std::string line; std::getline(errors, line);) {
        lines.push_back(line);
    }
    // Standard error has exactly one line per unread database, in the same order. Only the first
    // line is compared whole.
    ASSERT_EQ(lines.size(), 3u) << result.standardError;
    EXPECT_EQ(lines[0],
              "lumidex-cli scan: Messages could not be read completely: HomeDomain/Library/SMS/sms.db: the "
              "database is damaged or of a form this program does not read (result 1006)");
    EXPECT_NE(lines[1].find("Call History could not be read completely: "
                            "WirelessDomain/Library/CallHistory/call_history.db"),
              std::string::npos);
    EXPECT_NE(lines[2].find("WhatsApp could not be read completely: "
                            "AppDomainGroup-group.net.whatsapp.WhatsApp.shared/ChatStorage.sqlite"),
              std::string::npos);
}

TEST_F(CliScanTest, FoldersThatAreNoBackupOrCannotBeOpened)
{
    // An empty folder has no Info.plist: exit 1, the file named on standard error, and nothing on
    // standard output.
    std::filesystem::create_directories(temp / "empty");
    const ProcessResult noInfo = cli({"scan", temp / "empty", "--json"});
    EXPECT_EQ(noInfo.exitStatus, 1);
    EXPECT_NE(noInfo.standardError.find("Info.plist"), std::string::npos);
    EXPECT_EQ(noInfo.standardOutput, "");

    // With Info.plist but no manifest the exit is 1, yet a JSON report is still printed with its
    // result.
    writeFile(temp / "nomanifest/Info.plist", infoPlistText({}));
    const ProcessResult noManifest = cli({"scan", temp / "nomanifest", "--json"});
    EXPECT_EQ(noManifest.exitStatus, 1);
    EXPECT_EQ(json::parse(noManifest.standardOutput)["result"], 87);

    BackupBuilder locked(temp / "locked", ManifestFormat::Database);
    // The address book's bytes are encrypted. Even with a password given, the scan exits 1 and
    // says so.
    locked.addFile("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb", sampleEncryptedBytes());
    locked.write();
    const ProcessResult encrypted = cli({"scan", temp / "locked", "--password", "secret"});
    EXPECT_EQ(encrypted.exitStatus, 1);
    EXPECT_NE(encrypted.standardError.find("encrypted"), std::string::npos);

    // Each usage error gives exit 2: no folder, a second folder, --password without a value, and
    // an unknown option.
    for (const auto& arguments : std::vector<std::vector<std::string>> {
             {"scan"}, {"scan", "a", "b"}, {"scan", "a", "--password"}, {"scan", "a", "--bogus"}}) {
        EXPECT_EQ(cli(arguments).exitStatus, 2) << testing::PrintToString(arguments);
    }
}

TEST_F(CliScanTest, OutputThatCannotBeWrittenIsAFailure)
{
    BackupBuilder backup(temp / "backup", ManifestFormat::Database);
    addDemoMedia(backup);
    addDemoDatabases(backup, DemoDatabaseSet::Modern);
    backup.write();
    // Four commands, each of which must fail when its output cannot be written.
    for (const auto& arguments :
         std::vector<std::vector<std::string>> {{"scan", backup.folder(), "--json"},
                                                {"scan", backup.folder()},
                                                {"manifest", backup.folder()},
                                                {"list", "--root", temp / "nothing", "--json"}}) {
        // The last argument is /dev/full, on which every write fails. The CLI must exit 1 and say
        // the output could not be written.
        const ProcessResult result = runCliIn(temp, temp.path(), arguments, "/dev/full");
        EXPECT_EQ(result.exitStatus, 1) << testing::PrintToString(arguments) << result.standardError;
        EXPECT_NE(result.standardError.find("could not be written"), std::string::npos)
            << result.standardError;
    }
}

TEST_F(CliScanTest, CtrlCStopsTheScanThroughItsStopPath)
{
    // A manifest long enough that the walks are still running when the interrupt arrives.
    BackupBuilder backup(temp / "large", ManifestFormat::Mbdb);
    backup.skipStoredFiles(true);
    // The 300000 entries are added with empty contents.
    for (int index = 0; index < 300000; ++index) {
        backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_" + std::to_string(index) + ".JPG", "");
    }
    backup.write();

    const ProcessResult result = cli({"scan", backup.folder(), "--json"}, [](int processId) {
        // Main thread, interrupt watch and scan worker: the scan is under way.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Polls every millisecond for at most 30 seconds. Once the deadline passes, the signal is
        // sent anyway.
        while (threadCount(processId) < 3 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::kill(processId, SIGINT);
    });
    // An interrupted scan exits 130 and still prints its JSON with result 2. Its last progress
    // value stays below the 98 a finished scan ends at.
    EXPECT_EQ(result.exitStatus, 130) << result.standardError;
    const json scan = json::parse(result.standardOutput);
    EXPECT_EQ(scan["result"], 2) << "the scan was stopped, not killed";
    EXPECT_LT(scan["progress"].back().get<int>(), 98);
}

// A view over an endless query once kept the scan in one statement, deaf to Ctrl-C and SIGTERM.
TEST_F(CliScanTest, CtrlCAndTerminationEndAStatementThatWouldRunForEver)
{
    // Every row takes a megabyte of work and is filtered out: no limit short of hours ends it.
    writeFloodingView(temp / "ChatStorage.sqlite", ReaderDatabase::ChatStorage,
                      {.textBytes = 1 << 20, .yieldsNothing = true});
    BackupBuilder backup(temp / "backup", ManifestFormat::Database);
    backup.addFile("AppDomainGroup-group.net.whatsapp.WhatsApp.shared", "ChatStorage.sqlite",
                   readFile(temp / "ChatStorage.sqlite"));
    backup.write();

    // Each signal gets a fresh process on the same backup.
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        const ProcessResult result = cli({"scan", backup.folder(), "--json"}, [signalNumber](int processId) {
            // The other steps take milliseconds: a second of work is the statement's.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // Polls every 10 ms and gives up after 60 seconds, sending the signal anyway.
            while (cpuSeconds(processId) < 1.0 && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ::kill(processId, signalNumber);
        });
        // SIGINT and SIGTERM both give exit 130 and result 2. WhatsApp stays empty, since the
        // statement never yields a row.
        EXPECT_EQ(result.exitStatus, 130) << signalNumber << result.standardError;
        const json scan = json::parse(result.standardOutput);
        EXPECT_EQ(scan["result"], 2) << signalNumber;
        EXPECT_TRUE(scan["categories"]["WhatsApp"].empty()) << signalNumber;
    }
}

} // namespace
} // namespace lumidex
