// Byte-exact tests of the templates, the conversation files, the buffered writer and the table
// rows, and of conversation files that fail.
#include "export/BufferedWriter.h"
#include "export/CallStatus.h"
#include "export/ChatWriters.h"
#include "export/HtmlTemplate.h"
#include "export/RecoverNames.h"
#include "export/TableRows.h"
#include "store/ListOrder.h"
#include "tests/fixtures/FileSizeLimit.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace lumidex {
namespace {

using namespace fixtures;

// The template's head for one conversation, as the page writer puts it first.
std::string chatHead(const HtmlTemplate& page, std::string_view person)
{
    // Appends to an empty string, so the result is the head alone with its person marks filled.
    std::string head;
    page.appendChatHead(head, person);
    return head;
}

// The content mark splits the template. The footer after it keeps its title mark unfilled, because
// the tail is written as loaded.
constexpr const char* chatTemplateText =
    "<title>{|title|}</title><p>{|person|}</p>\n{|content|}<footer>{|title|}</footer>";

// One call of the progress callback: percent done, error code (0 when none) and the file it
// concerns.
struct Report
{
    std::int32_t percent;
    std::int32_t error;
    std::string path;
    bool operator==(const Report&) const = default;
};

class WritersTest : public ::testing::Test
{
protected:
    WritersTest()
    {
        writeFile(temp / "templates/Sms.html", chatTemplateText);
        // load returns 0 on success and an errno value otherwise, such as ENOENT for a missing
        // file.
        EXPECT_EQ(chatTemplate.load(temp / "templates/Sms.html", "iPhone's Messages of Anna"), 0);
    }

    CopyProgressCallback recorder(std::int32_t answer = 0, std::size_t answerAt = 0)
    {
        // Records each report and answers `answer` to the report whose 1-based count equals
        // answerAt, and 0 to all others. With answerAt 0 no count matches, since the size is at
        // least 1 after the push. recorder(2, 1) answers 2 to the first report.
        return [this, answer, answerAt](std::int32_t percent, std::int32_t error, const std::string& path) {
            reports.push_back({percent, error, path});
            return reports.size() == answerAt ? answer : 0;
        };
    }

    TempFolder temp;
    HtmlTemplate chatTemplate;
    OutputNames names;
    // Reports in the order the writers sent them; gtest builds a new fixture per test, so each
    // test starts with none.
    std::vector<Report> reports;
};

MessageRecord message(std::int32_t fromMe, const std::string& date, const std::string& text,
                      const std::string& name = "Anna", const std::string& handle = "+495",
                      std::int32_t deleted = 0)
{
    // Fields in order: deleted flag, fromMe, two fixed values, date, handle, name and text. The
    // defaults give a received, undeleted message from one sender.
    return {deleted, fromMe, 1, 7, date, handle, name, text};
}

TEST_F(WritersTest, TemplatesSplitAtTheFirstContentMark)
{
    HtmlTemplate page;
    // Head and tail meet at the first of the two content marks, and the title marks after it are
    // left alone.
    writeFile(temp / "t.html", "A{|title|}B{|title|}{|content|}C{|title|}{|content|}D");
    ASSERT_EQ(page.load(temp / "t.html", "T{|title|}"), 0);
    EXPECT_EQ(page.head(), "AT{|title|}BT{|title|}") << "inserted text is not searched again";
    EXPECT_EQ(page.tail(), "C{|title|}{|content|}D") << "the tail stays as it is";
    EXPECT_TRUE(page.hasContentMark());

    writeFile(temp / "nomark.html", "<p>{|title|}</p>");
    ASSERT_EQ(page.load(temp / "nomark.html", "X"), 0);
    // Without a content mark the whole filled file is the head.
    EXPECT_EQ(page.head(), "<p>X</p>");
    EXPECT_EQ(page.tail(), "");
    EXPECT_FALSE(page.hasContentMark());

    // Every person mark of the head is filled, one placed by the title too, as the head reads
    // once the title is in; a template loaded anew forgets the marks of the one before.
    writeFile(temp / "people.html", "{|person|}<t>{|title|}</t>{|person|}{|person|}{|content|}{|person|}");
    ASSERT_EQ(page.load(temp / "people.html", "of {|person|}"), 0);
    // The person text goes in as given, '&' unescaped. The person mark after the content mark
    // belongs to the tail and is not filled.
    EXPECT_EQ(chatHead(page, "Ann & Ben"), "Ann & Ben<t>of Ann & Ben</t>Ann & BenAnn & Ben");
    std::string appended = "start|";
    // appendChatHead adds to what the string already holds; an empty person leaves nothing where
    // the marks were.
    page.appendChatHead(appended, "");
    EXPECT_EQ(appended, "start|<t>of </t>");
    ASSERT_EQ(page.load(temp / "nomark.html", "X"), 0);
    // Reloading forgets the person marks of the previous template, so nothing is filled into the
    // new head.
    EXPECT_EQ(chatHead(page, "P"), "<p>X</p>");

    EXPECT_EQ(page.load(temp / "missing.html", "X"), ENOENT);
    // The message writer passes the person as "Name: …, Phone: …", and the fixture's title fills
    // the head's title mark.
    EXPECT_EQ(chatHead(chatTemplate, "Name: A, Phone: 1"),
              "<title>iPhone's Messages of Anna</title><p>Name: A, Phone: 1</p>\n");
}

TEST_F(WritersTest, MessageTranscriptAndPageByteForByte)
{
    const std::vector<MessageRecord> messages = {
        message(0, "2024-03-02 18:41:07", "Hi!\nSecond line"),
        message(1, "2024-03-02 18:42:30", "Yes <b>&</b>"),
        message(0, "2024-03-02 18:45:10", "gone", "Anna", "+495", 1)};
    // The last message serves as the conversation record that names the files, and the folder is
    // created as needed.
    writeMessageConversation(messages.back(), messages, temp / "out/Anna-T", chatTemplate, names, recorder());

    // The transcript begins with a UTF-8 byte order mark, and its labels are right-aligned to ten
    // columns. A received message reads From and a sent one To, each with name(handle). Newlines
    // inside the text become CRLF, a blank line follows each message, and the deleted flag does
    // not show.
    EXPECT_EQ(readFile(temp / "out/Anna-T/Anna(+495).txt"),
              "\xEF\xBB\xBF"
              "      From: Anna(+495)\r\n"
              "      Data: 2024-03-02 18:41:07\r\n"
              "   Content: Hi!\r\nSecond line\r\n\r\n"
              "        To: Anna(+495)\r\n"
              "      Data: 2024-03-02 18:42:30\r\n"
              "   Content: Yes <b>&</b>\r\n\r\n"
              "      From: Anna(+495)\r\n"
              "      Data: 2024-03-02 18:45:10\r\n"
              "   Content: gone\r\n\r\n");
    // The page escapes markup but keeps the text's newline as LF. Sent text gets send_msg with
    // sender Me, a deleted received message gets del_recv_msg, and the tail follows unfilled.
    EXPECT_EQ(readFile(temp / "out/Anna-T/Anna(+495).html"),
              "<title>iPhone's Messages of Anna</title><p>Name: Anna, Phone: +495</p>\n"
              "<div class=\"date\">Date: 2024-03-02 18:41:07 Anna:</div>\r\n"
              "<div class=\"recv_msg\">Hi!\nSecond line</div>\r\n"
              "<div class=\"date\">Date: 2024-03-02 18:42:30 Me:</div>\r\n"
              "<div class=\"send_msg\">Yes &lt;b&gt;&amp;&lt;/b&gt;</div>\r\n"
              "<div class=\"date\">Date: 2024-03-02 18:45:10 Anna:</div>\r\n"
              "<div class=\"del_recv_msg\">gone</div>\r\n"
              "<footer>{|title|}</footer>");
    const std::string page = temp / "out/Anna-T/Anna(+495).html";
    // One report per message, all with the page's path. Percent is truncated: 1 of 3 gives 33 and
    // 2 of 3 gives 66, then 100. A transcript written without error adds no report.
    EXPECT_EQ(reports, (std::vector<Report> {{33, 0, page}, {66, 0, page}, {100, 0, page}}));
}

// A group chat's files carry the group's name; each message names its own sender, and the
// user's own messages went to the group.
TEST_F(WritersTest, AGroupConversationIsNamedByTheGroupAndShowsEachSender)
{
    std::vector<MessageRecord> messages = {message(0, "2024-03-02 18:41:07", "from Anna"),
                                           message(0, "2024-03-02 18:42:00", "from Ben", "", "+496"),
                                           message(1, "2024-03-02 18:43:00", "mine", "", "")};
    for (MessageRecord& each : messages) {
        each.handleId = -4;
        each.isGroup = 1;
        each.chatName = "Book club";
    }
    ConversationMap map;
    map[-4] = messages;
    // conversationList gives one entry per map key. For a group, the name comes from chatName and
    // the handle is empty, so the files are named by the group alone.
    const std::vector<MessageRecord> list = conversationList(map);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].contactName, "Book club");
    EXPECT_EQ(list[0].handle, "");
    EXPECT_EQ(messageChatNames(list[0].contactName, list[0].handle).folder, "Book club");
    writeMessageConversation(list[0], messages, temp / "Book club-T", chatTemplate, names, recorder());

    // A sender with a name shows name(handle), one without shows the handle alone, and the user's
    // own message is addressed To the group's name.
    EXPECT_EQ(readFile(temp / "Book club-T/Book club.txt"),
              "\xEF\xBB\xBF"
              "      From: Anna(+495)\r\n"
              "      Data: 2024-03-02 18:41:07\r\n"
              "   Content: from Anna\r\n\r\n"
              "      From: +496\r\n"
              "      Data: 2024-03-02 18:42:00\r\n"
              "   Content: from Ben\r\n\r\n"
              "        To: Book club\r\n"
              "      Data: 2024-03-02 18:43:00\r\n"
              "   Content: mine\r\n\r\n");
    EXPECT_EQ(readFile(temp / "Book club-T/Book club.html"),
              "<title>iPhone's Messages of Anna</title><p>Name: Book club, Phone: </p>\n"
              "<div class=\"date\">Date: 2024-03-02 18:41:07 Anna:</div>\r\n"
              "<div class=\"recv_msg\">from Anna</div>\r\n"
              "<div class=\"date\">Date: 2024-03-02 18:42:00 +496:</div>\r\n"
              "<div class=\"recv_msg\">from Ben</div>\r\n"
              "<div class=\"date\">Date: 2024-03-02 18:43:00 Me:</div>\r\n"
              "<div class=\"send_msg\">mine</div>\r\n"
              "<footer>{|title|}</footer>");
}

TEST_F(WritersTest, UnknownNamesShowTheHandleAloneAndRepeatedLabelsGetCounters)
{
    const std::vector<MessageRecord> first = {message(0, "2024-01-01 00:00:00", "one", "Unknown", "495")};
    const std::vector<MessageRecord> second = {message(1, "2024-01-02 00:00:00", "two", "", "495")};
    // A name of "Unknown" counts as no name, so the lines show only the handle while the file
    // label still reads Unknown(495).
    writeMessageConversation(first[0], first, temp / "Unknown-T", chatTemplate, names, recorder());
    // Same label in the same folder: the second conversation's files get the counter (1). Its
    // empty name shows as Unknown in the page head.
    writeMessageConversation(second[0], second, temp / "Unknown-T", chatTemplate, names, recorder());
    EXPECT_EQ(readFile(temp / "Unknown-T/Unknown(495).txt"),
              "\xEF\xBB\xBF      From: 495\r\n      Data: 2024-01-01 00:00:00\r\n   Content: one\r\n\r\n");
    EXPECT_TRUE(std::filesystem::exists(temp / "Unknown-T/Unknown(495)(1).txt"));
    EXPECT_NE(readFile(temp / "Unknown-T/Unknown(495)(1).html").find("Name: Unknown, Phone: 495"),
              std::string::npos);
    EXPECT_NE(readFile(temp / "Unknown-T/Unknown(495).html").find("Date: 2024-01-01 00:00:00 495:"),
              std::string::npos);
}

TEST_F(WritersTest, AnEmptyConversationReportsNothing)
{
    const MessageRecord conversation = message(0, "", "", "", "");
    // All-empty names give the label Unknown. With no messages the transcript holds only the byte
    // order mark, the page only head and tail, and no report is sent.
    writeMessageConversation(conversation, {}, temp / "empty", chatTemplate, names, recorder());
    EXPECT_EQ(readFile(temp / "empty/Unknown.txt"), "\xEF\xBB\xBF");
    EXPECT_EQ(
        readFile(temp / "empty/Unknown.html"),
        "<title>iPhone's Messages of Anna</title><p>Name: Unknown, Phone: </p>\n<footer>{|title|}</footer>");
    EXPECT_TRUE(reports.empty());
}

TEST_F(WritersTest, ACancelledPageKeepsWhatWasWrittenAndTheTranscriptIsWhole)
{
    std::vector<MessageRecord> messages;
    for (int index = 0; index < 5; ++index) {
        messages.push_back(message(index % 2, "2024-01-0" + std::to_string(index + 1) + " 00:00:00",
                                   "m" + std::to_string(index)));
    }
    // The first report comes after the first message and is answered 2, which stops the page
    // there. The page is still closed with its tail, the transcript goes on to the last message,
    // and the closing report carries the answer as its error.
    writeMessageConversation(messages[4], messages, temp / "c", chatTemplate, names, recorder(2, 1));
    const std::string page = readFile(temp / "c/Anna(+495).html");
    EXPECT_NE(page.find(">m0<"), std::string::npos);
    EXPECT_EQ(page.find(">m1<"), std::string::npos) << "the page holds the first message only";
    EXPECT_TRUE(page.ends_with("<footer>{|title|}</footer>"));
    EXPECT_NE(readFile(temp / "c/Anna(+495).txt").find("m4"), std::string::npos);
    EXPECT_EQ(reports.back(), (Report {100, 2, temp / "c/Anna(+495).html"}));
}

TEST_F(WritersTest, APageThatCannotBeWrittenIsReportedAsAFailureOnly)
{
    std::filesystem::create_directories(temp / "blocked/Anna(+495).html");
    const std::vector<MessageRecord> messages = {message(0, "2024-01-01 00:00:00", "a"),
                                                 message(0, "2024-01-02 00:00:00", "b")};
    // The folder in the page's place is taken: the page gets the next free name.
    writeMessageConversation(messages[1], messages, temp / "blocked", chatTemplate, names, recorder());
    EXPECT_TRUE(std::filesystem::exists(temp / "blocked/Anna(+495)(1).html"));

    // A file where the folder should be: each file fails with the folder's error, and no percent
    // reports come for a page that was never created.
    reports.clear();
    writeFile(temp / "a-file", "x");
    // The folder cannot be made under a file, so both files fail with ENOTDIR, the transcript
    // first, each reported at 100.
    writeMessageConversation(messages[1], messages, temp / "a-file/deep", chatTemplate, names, recorder());
    EXPECT_EQ(reports,
              (std::vector<Report> {{100, ENOTDIR, temp / "a-file/deep/Anna(+495).txt"},
                                    {100, ENOTDIR, temp / "a-file/deep/Anna(+495).html"}}));
}

TEST_F(WritersTest, WhatsAppFilesQuoteAndEscapeEveryValue)
{
    writeFile(temp / "templates/WhatsApp.html", chatTemplateText);
    HtmlTemplate whatsAppTemplate;
    ASSERT_EQ(whatsAppTemplate.load(temp / "templates/WhatsApp.html", "W"), 0);
    // Both messages share these chat names. The page head shows the first two as Name and Phone,
    // and the third names the files.
    const auto chat =
        std::make_shared<const WhatsAppChatNames>(WhatsAppChatNames {"Ben,Chloé", "1,2", "Hiking crew"});
    const std::vector<WhatsAppMessage> messages = {
        {0, 0, 3, 2, "2024-02-21 19:00:00", "Ben Carter", "Route, \"north\"\nor south?", "+4477", chat},
        {0, 1, 5, 2, "2024-02-21 19:10:00", "Me", "<img src=x onerror=alert(1)>", "", chat}};
    writeWhatsAppConversation(messages[1], messages, temp / "wa", whatsAppTemplate, names, recorder());
    // A CSV field with a comma, quote or newline is quoted, with inner quotes doubled and the
    // newline written as CRLF. The markup field is left unquoted and unescaped. A received row
    // reads Received, a sent one Send, and an empty handle gives an empty field.
    EXPECT_EQ(readFile(temp / "wa/Hiking crew.csv"),
              "\xEF\xBB\xBF"
              "Chats,Name/Phone,Date,Type,Content\r\n"
              "Ben Carter,+4477,2024-02-21 19:00:00,Received,"
              "\"Route, \"\"north\"\"\r\nor south?\"\r\n"
              "Me,,2024-02-21 19:10:00,Send,<img src=x onerror=alert(1)>\r\n");
    const std::string page = readFile(temp / "wa/Hiking crew.html");
    EXPECT_NE(page.find("<p>Name: Ben,Chloé, Phone: 1,2</p>"), std::string::npos);
    // The page escapes the very text that the CSV leaves as it is.
    EXPECT_NE(page.find("<div class=\"send_msg\">&lt;img src=x onerror=alert(1)&gt;</div>"),
              std::string::npos);
    EXPECT_NE(page.find("Date: 2024-02-21 19:00:00 Ben Carter:"), std::string::npos);
    EXPECT_TRUE(
        readFile(temp / "wa/Hiking crew.txt")
            .starts_with("\xEF\xBB\xBF      From: Ben Carter(+4477)\r\n      Data: 2024-02-21 19:00:00\r\n"));
}

// The attachments go onto the content line after the text, or start it where there is none; in
// the CSV they are part of the one content field, quoted with the text as a whole.
TEST_F(WritersTest, AttachmentsFollowTheTextOrStartTheLineInTranscriptAndCsv)
{
    writeFile(temp / "templates/WhatsApp.html", chatTemplateText);
    HtmlTemplate whatsAppTemplate;
    ASSERT_EQ(whatsAppTemplate.load(temp / "templates/WhatsApp.html", "W"), 0);
    const auto chat = std::make_shared<const WhatsAppChatNames>(WhatsAppChatNames {"Bo", "1", "Bo"});
    MessageAttachment picture;
    picture.name = "a.jpg";
    picture.kind = AttachmentKind::Picture;
    picture.fileId = "f";
    MessageAttachment missing;
    missing.name = "x, \"y\".txt";
    MessageAttachment place;
    place.kind = AttachmentKind::Location;
    place.latitude = 1.5;
    place.longitude = -2.25;
    std::vector<WhatsAppMessage> messages = {
        {0, 0, 3, 2, "2024-02-21 19:00:00", "Bo", "two\nlines", "", chat},
        {0, 1, 5, 2, "2024-02-21 19:10:00", "Me", "", "", chat}};
    messages[0].attachments = std::make_shared<const std::vector<MessageAttachment>>(1, picture);
    messages[1].attachments =
        std::make_shared<const std::vector<MessageAttachment>>(std::vector {missing, place});
    // copies holds an outcome for the picture and the missing file; the location has no entry and
    // needs none.
    AttachmentCopies copies;
    copies.add(messages[0].attachments->front(), {AttachmentCopy::State::Copied, "attachments/a.jpg", {}});
    copies.add(messages[1].attachments->front(), {AttachmentCopy::State::NotInBackup, {}, {}});
    writeWhatsAppConversation(messages[0], messages, temp / "wa", whatsAppTemplate, names, recorder(),
                              copies);
    // Attachments follow the text after a blank, each in brackets: a copied one by its path, one
    // not in the backup by its name with that note, a location by its coordinates with six
    // decimals. A message without text starts with them.
    EXPECT_EQ(readFile(temp / "wa/Bo(1).txt"),
              "\xEF\xBB\xBF"
              "      From: Bo\r\n      Data: 2024-02-21 19:00:00\r\n"
              "   Content: two\r\nlines [Picture: attachments/a.jpg]\r\n\r\n"
              "        To: Me\r\n      Data: 2024-02-21 19:10:00\r\n"
              "   Content: [File: x, \"y\".txt, not in the backup] [Location: 1.500000, -2.250000]\r\n\r\n");
    // The text and its attachments form one field, quoted as a whole because it holds a newline or
    // quotes.
    EXPECT_EQ(readFile(temp / "wa/Bo(1).csv"),
              "\xEF\xBB\xBF"
              "Chats,Name/Phone,Date,Type,Content\r\n"
              "Bo,,2024-02-21 19:00:00,Received,\"two\r\nlines [Picture: attachments/a.jpg]\"\r\n"
              "Me,,2024-02-21 19:10:00,Send,"
              "\"[File: x, \"\"y\"\".txt, not in the backup] [Location: 1.500000, -2.250000]\"\r\n");
}

// The owner's own WhatsApp messages have no push name, nor has any message of a store without
// ZPUSHNAME: their transcript lines read "Me()" and "Alice()".
TEST_F(WritersTest, ATranscriptLineNeverShowsEmptyParentheses)
{
    writeFile(temp / "templates/WhatsApp.html", chatTemplateText);
    HtmlTemplate whatsAppTemplate;
    ASSERT_EQ(whatsAppTemplate.load(temp / "templates/WhatsApp.html", "W"), 0);
    const auto chat = std::make_shared<const WhatsAppChatNames>(WhatsAppChatNames {"Alice", "1", "Alice"});
    const std::vector<WhatsAppMessage> whatsApp = {
        {0, 0, 3, 2, "2024-02-21 19:00:00", "Alice", "Hello", "", chat},
        {0, 1, 5, 2, "2024-02-21 19:10:00", "Me", "Hi", "", chat}};
    writeWhatsAppConversation(whatsApp[0], whatsApp, temp / "wa", whatsAppTemplate, names, recorder());
    // An empty handle leaves the name alone, on received and sent lines alike.
    EXPECT_EQ(readFile(temp / "wa/Alice(1).txt"),
              "\xEF\xBB\xBF"
              "      From: Alice\r\n      Data: 2024-02-21 19:00:00\r\n"
              "   Content: Hello\r\n\r\n"
              "        To: Me\r\n      Data: 2024-02-21 19:10:00\r\n"
              "   Content: Hi\r\n\r\n");

    const std::vector<MessageRecord> messages = {message(0, "2024-01-01 00:00:00", "one", "Anna", "")};
    writeMessageConversation(messages[0], messages, temp / "Anna-T", chatTemplate, names, recorder());
    // The same holds for messages: an empty handle gives the name with no parentheses.
    EXPECT_TRUE(readFile(temp / "Anna-T/Anna.txt").starts_with("\xEF\xBB\xBF      From: Anna\r\n"));
}

TEST_F(WritersTest, ATranscriptOrCsvCutShortIsAFailureWithItsOwnPath)
{
    std::vector<MessageRecord> messages;
    // Forty messages of 100 characters each are far past the 1024-byte limit, so every file is cut
    // short.
    for (int index = 0; index < 40; ++index) {
        messages.push_back(message(0, "2024-01-01 00:00:00", std::string(100, 'm')));
    }
    const auto names1 =
        std::make_shared<const WhatsAppChatNames>(WhatsAppChatNames {"Ben", "1@s.whatsapp.net", "Ben"});
    const std::vector<WhatsAppMessage> chat(
        40, {0, 0, 1, 2, "2024-02-21 19:00:00", "Ben", std::string(100, 'w'), "+4477", names1});
    writeFile(temp / "templates/WhatsApp.html", chatTemplateText);
    HtmlTemplate whatsAppTemplate;
    ASSERT_EQ(whatsAppTemplate.load(temp / "templates/WhatsApp.html", "W"), 0);
    std::filesystem::create_directories(temp / "sms");
    std::filesystem::create_directories(temp / "wa");
    {
        // Within this scope, writes that would grow a file past 1024 bytes fail with EFBIG, as the
        // reports show.
        const FileSizeLimit fullDisk(1024);
        writeMessageConversation(messages[0], messages, temp / "sms", chatTemplate, names, recorder());
        writeWhatsAppConversation(chat[0], chat, temp / "wa", whatsAppTemplate, names, recorder());
    }
    std::vector<Report> closing;
    // Only closing reports are compared, since percent reports come once per message.
    for (const Report& report : reports) {
        if (report.percent == 100) {
            closing.push_back(report);
        }
    }
    // Each file fails under its own path, the transcript and CSV included, in the order sms
    // transcript, page, then chat transcript, CSV, page.
    EXPECT_EQ(closing,
              (std::vector<Report> {{100, EFBIG, temp / "sms/Anna(+495).txt"},
                                    {100, EFBIG, temp / "sms/Anna(+495).html"},
                                    {100, EFBIG, temp / "wa/Ben(1@s.whatsapp.net).txt"},
                                    {100, EFBIG, temp / "wa/Ben(1@s.whatsapp.net).csv"},
                                    {100, EFBIG, temp / "wa/Ben(1@s.whatsapp.net).html"}}));
    // The transcript keeps exactly the bytes that fitted under the limit.
    EXPECT_EQ(std::filesystem::file_size(temp / "sms/Anna(+495).txt"), 1024u)
        << "cut where the disk was full";
}

TEST_F(WritersTest, ATranscriptThatIsWholeAddsNoRow)
{
    const std::vector<MessageRecord> messages = {message(0, "2024-01-01 00:00:00", "a")};
    writeMessageConversation(messages[0], messages, temp / "fine", chatTemplate, names, recorder());
    // Only the page's closing report appears; the whole transcript adds none.
    EXPECT_EQ(reports, (std::vector<Report> {{100, 0, temp / "fine/Anna(+495).html"}}));
}

TEST_F(WritersTest, LongAndControlCharacterLabelsGiveFilesThatCanBeWritten)
{
    writeFile(temp / "templates/WhatsApp.html", chatTemplateText);
    HtmlTemplate whatsAppTemplate;
    ASSERT_EQ(whatsAppTemplate.load(temp / "templates/WhatsApp.html", "W"), 0);
    // A group of nine members without contact names: its label is the nine JIDs.
    std::string jids;
    for (int member = 0; member < 9; ++member) {
        // Each JID is 29 bytes, so nine of them with eight commas make 269 bytes.
        jids += (member == 0 ? "" : ",") + std::string("4915112345670") + std::to_string(member) +
            "@s.whatsapp.net";
    }
    ASSERT_GT(jids.size(), maxNameBytes);
    const std::vector<WhatsAppMessage> chat = {
        {0, 0, 1, 2, "2024-02-21 19:00:00", "x", "hi", "+49",
         std::make_shared<const WhatsAppChatNames>(WhatsAppChatNames {"", jids, ""})}};
    const std::string label = whatsAppChatFileLabel(chat[0]);
    // The label is cut to leave room for the longest extension, five bytes for .html, and for a
    // counter such as (1), so each file name stays within maxNameBytes.
    EXPECT_EQ(label, jids.substr(0, maxNameBytes - 5 - counterRoom));
    for (int round = 0; round < 2; ++round) {
        // The second round finds the names taken and writes the (1) files, which must fit as well.
        writeWhatsAppConversation(chat[0], chat, temp / "group", whatsAppTemplate, names, recorder());
    }
    for (const char* extension : {".txt", ".csv", ".html", "(1).txt", "(1).csv", "(1).html"}) {
        EXPECT_TRUE(std::filesystem::exists(temp / ("group/" + label + extension))) << extension;
    }
    for (const Report& report : reports) {
        EXPECT_EQ(report.error, 0) << report.path;
    }

    const std::vector<MessageRecord> messages = {
        message(0, "2024-01-01 00:00:00", "a", "Eve\u202Etxt.exe\r\n", "+1\x1b[2J")};
    // Each control or formatting character becomes one underscore whatever its byte length, so
    // CRLF gives two. The rest stays as given.
    EXPECT_EQ(messageChatLabel(messages[0]), "Eve_txt.exe__(+1_[2J)");
    writeMessageConversation(messages[0], messages, temp / "eve", chatTemplate, names, recorder());
    EXPECT_TRUE(std::filesystem::exists(temp / "eve/Eve_txt.exe__(+1_[2J).txt"));
    EXPECT_TRUE(std::filesystem::exists(temp / "eve/Eve_txt.exe__(+1_[2J).html"));
}

TEST(BufferedWriter, TheSameBytesInFewerWritesAndTheFirstErrorKept)
{
    TempFolder temp;
    std::string expected;
    {
        platform::OutputFile file;
        ASSERT_EQ(file.createNew(temp / "out"), 0);
        // Capacity 8, with pieces shorter than it, equal to it and longer than it, and one empty:
        // the file must hold exactly their concatenation.
        BufferedWriter writer(file, 8);
        for (const std::string& piece :
             {std::string("abc"), std::string("defgh"), std::string(20, 'L'), std::string(""),
              std::string("ij"), std::string(8, 'E'), std::string("z")}) {
            expected += piece;
            EXPECT_EQ(writer.write(piece), 0);
        }
        EXPECT_EQ(writer.close(), 0);
    }
    EXPECT_EQ(readFile(temp / "out"), expected);

    platform::OutputFile full;
    ASSERT_EQ(full.create("/dev/full"), 0);
    BufferedWriter writer(full);
    // Opening /dev/full succeeds but its writes fail with ENOSPC. A piece that fits the buffer is
    // only held, so write returns 0 and the error comes from the flush in close.
    EXPECT_EQ(writer.write("buffered, not yet written"), 0);
    EXPECT_EQ(writer.close(), ENOSPC) << "the error of the last flush";

    // Pieces built in the buffer itself reach the file once it holds the capacity, in order;
    // after a failed write what is added is dropped and the error kept.
    {
        platform::OutputFile file;
        ASSERT_EQ(file.createNew(temp / "in-place"), 0);
        BufferedWriter inPlace(file, 8);
        expected.clear();
        for (const std::string& piece : {std::string("abc"), std::string("defgh"), std::string(20, 'L'),
                                         std::string(""), std::string("ij")}) {
            expected += piece;
            // pending() is the buffer itself, written out by flushWhenFull once it reaches
            // capacity. "abc" stays at 3 bytes, "defgh" brings it to 8 and all is written, the 20
            // 'L's go at once, and "ij" waits for the final write and close.
            inPlace.pending() += piece;
            EXPECT_EQ(inPlace.flushWhenFull(), 0);
            EXPECT_LT(inPlace.pending().size(), 8u) << "written once full";
        }
        EXPECT_EQ(inPlace.write("z"), 0);
        expected += "z";
        EXPECT_EQ(inPlace.close(), 0);
    }
    EXPECT_EQ(readFile(temp / "in-place"), expected);
    platform::OutputFile fullInPlace;
    ASSERT_EQ(fullInPlace.create("/dev/full"), 0);
    BufferedWriter inPlace(fullInPlace, 4);
    inPlace.pending() += "abc";
    EXPECT_EQ(inPlace.flushWhenFull(), 0) << "not full yet";
    inPlace.pending() += "de";
    // At 5 bytes of capacity 4 the flush fails, the buffer is cleared, and the error is kept for
    // every later call.
    EXPECT_EQ(inPlace.flushWhenFull(), ENOSPC);
    inPlace.pending() += "f";
    EXPECT_EQ(inPlace.flushWhenFull(), ENOSPC) << "kept";
    EXPECT_TRUE(inPlace.pending().empty()) << "dropped";
    EXPECT_EQ(inPlace.close(), ENOSPC);

    platform::OutputFile fullAgain;
    ASSERT_EQ(fullAgain.create("/dev/full"), 0);
    BufferedWriter small(fullAgain, 4);
    // A piece longer than the capacity is written at once, so write itself returns the error.
    EXPECT_EQ(small.write("more than four"), ENOSPC);
    EXPECT_EQ(small.write("x"), ENOSPC) << "kept";
    EXPECT_EQ(small.close(), ENOSPC);
}

TEST(CallStatus, DirectionAndOutcomeOfEveryKindOfCall)
{
    struct Case
    {
        CallDirection direction;
        std::int32_t answered;
        std::int32_t duration;
        bool outgoing;
        const char* outcome;
    };
    // An outgoing call of length 0 is canceled, answered or not, and unknownDuration shows no
    // outcome. A whole hour shows hours and minutes without seconds: 3600 gives 1 Hour 0 Min, 75
    // gives 1 Min 15 Sec. Without a direction, any non-zero answered value, -3 included, reads as
    // incoming.
    const Case cases[] = {
        // The stored direction decides; a missed call is an incoming one not answered.
        {CallDirection::Incoming, 0, 0, false, "Missed"},
        {CallDirection::Incoming, 0, 12, false, "Missed"},
        {CallDirection::Incoming, 0, unknownDuration, false, "Missed"},
        {CallDirection::Incoming, 1, 0, false, "0 Sec"},
        {CallDirection::Incoming, 1, 75, false, "1 Min 15 Sec"},
        {CallDirection::Incoming, 1, unknownDuration, false, ""},
        {CallDirection::Outgoing, 0, 0, true, "Canceled"},
        {CallDirection::Outgoing, 1, 0, true, "Canceled"},
        {CallDirection::Outgoing, 0, 3600, true, "1 Hour 0 Min"},
        {CallDirection::Outgoing, 1, unknownDuration, true, ""},
        // Without a direction: answered means incoming, no length missed or canceled.
        {CallDirection::Unknown, 1, 0, false, "Missed"},
        {CallDirection::Unknown, 0, 0, true, "Canceled"},
        {CallDirection::Unknown, 1, 5, false, "5 Sec"},
        {CallDirection::Unknown, 0, 5, true, "5 Sec"},
        {CallDirection::Unknown, -3, 0, false, "Missed"},
        {CallDirection::Unknown, 0, unknownDuration, true, ""},
    };
    // The words in order: outgoing, incoming, missed, canceled, then the hour, minute and second
    // units.
    const CallWords markedWords {"<out>", "<in>", "<missed>", "<canceled>", {"<h>", "<m>", "<s>"}};
    for (const Case& item : cases) {
        CallRecord call;
        call.direction = item.direction;
        call.answered = item.answered;
        call.duration = item.duration;
        const std::string label = std::to_string(static_cast<int>(item.direction)) + "/" +
            std::to_string(item.answered) + "/" + std::to_string(item.duration);
        EXPECT_EQ(shownAsOutgoing(call), item.outgoing) << label;
        EXPECT_EQ(callDirectionText(call), item.outgoing ? "Outgoing" : "Incoming") << label;
        EXPECT_EQ(callOutcomeText(call), item.outcome) << label;
        // Every word comes from the words given; only the numbers stay.
        std::string marked = item.outcome;
        // Replaces the first occurrence of each English word by its marker, so "1 Min 15 Sec"
        // becomes "1 <m> 15 <s>"; no word appears twice in an outcome.
        for (const auto& [english, word] : {std::pair {"Missed", "<missed>"},
                                            {"Canceled", "<canceled>"},
                                            {"Hour", "<h>"},
                                            {"Min", "<m>"},
                                            {"Sec", "<s>"}}) {
            if (const std::size_t at = marked.find(english); at != std::string::npos) {
                marked.replace(at, std::string_view(english).size(), word);
            }
        }
        EXPECT_EQ(callDirectionText(call, markedWords), item.outgoing ? "<out>" : "<in>") << label;
        EXPECT_EQ(callOutcomeText(call, markedWords), marked) << label;
    }
}

TEST(TableRows, CellsInTheirOrder)
{
    // Cells: name, phones with newlines as <br />, emails with newlines kept, and an empty cell
    // for each empty field. URL and organization follow with & and < > escaped.
    EXPECT_EQ(contactRow(
                  {0, "a@x.org\nb@x.org", "", "", "https://x.org/?a=1&b=2", "111\n222", "ACME <Ltd>", "Ann"}),
              "\t<tr><td>Ann</td><td>111<br />222</td><td>a@x.org\nb@x.org</td><td></td>"
              "<td>https://x.org/?a=1&amp;b=2</td><td></td><td>ACME &lt;Ltd&gt;</td></tr>\r\n");
    // Without a stored direction, answered with length 0 reads Incoming and Missed, and not
    // answered reads Outgoing and Canceled.
    EXPECT_EQ(
        callRow({0, 1, 0, "2024-01-01 10:00:00", "+1", "Bo"}),
        "\t<tr><td>Bo</td><td>+1</td><td>2024-01-01 10:00:00</td><td>Incoming</td><td>Missed</td></tr>\r\n");
    EXPECT_EQ(callRow({0, 0, 0, "d", "+2", ""}),
              "\t<tr><td></td><td>+2</td><td>d</td><td>Outgoing</td><td>Canceled</td></tr>\r\n");
    EXPECT_EQ(callRow({0, 0, 75, "d", "+3", ""}),
              "\t<tr><td></td><td>+3</td><td>d</td><td>Outgoing</td><td>1 Min 15 Sec</td></tr>\r\n");
    EXPECT_EQ(callRow({0, 1, unknownDuration, "d", "+4", ""}),
              "\t<tr><td></td><td>+4</td><td>d</td><td>Incoming</td><td></td></tr>\r\n")
        << "a length that was no real length shows as nothing";
    // A stored Incoming direction wins over the rule that not answered means outgoing.
    EXPECT_EQ(callRow({0, 0, 0, "d", "+5", "", CallDirection::Incoming}),
              "\t<tr><td></td><td>+5</td><td>d</td><td>Incoming</td><td>Missed</td></tr>\r\n");
    // Note cells: the title escaped, the date, and the body with its newline kept.
    EXPECT_EQ(noteRow({0, "2020-01-01 00:00:00", "Shopping & more", "milk\neggs"}),
              "\t<tr><td>Shopping &amp; more</td><td>2020-01-01 00:00:00</td><td>milk\neggs</td></tr>\r\n");
}

} // namespace
} // namespace lumidex
