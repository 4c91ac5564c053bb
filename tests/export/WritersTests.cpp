// Byte-exact tests of the templates, the conversation files and the table rows.
#include "export/ChatWriters.h"
#include "export/HtmlTemplate.h"
#include "export/TableRows.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace lumidex {
namespace {

using namespace fixtures;

constexpr const char* chatTemplateText =
    "<title>{|title|}</title><p>{|person|}</p>\n{|content|}<footer>{|title|}</footer>";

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
        EXPECT_EQ(chatTemplate.load(temp / "templates/Sms.html", "iPhone's Messages of Anna"), 0);
    }

    CopyProgressCallback recorder(std::int32_t answer = 0, std::size_t answerAt = 0)
    {
        return [this, answer, answerAt](std::int32_t percent, std::int32_t error, const std::string& path) {
            reports.push_back({percent, error, path});
            return reports.size() == answerAt ? answer : 0;
        };
    }

    TempFolder temp;
    HtmlTemplate chatTemplate;
    std::vector<Report> reports;
};

MessageRecord message(std::int32_t fromMe, const std::string& date, const std::string& text,
                      const std::string& name = "Anna", const std::string& handle = "+495",
                      std::int32_t deleted = 0)
{
    return {deleted, fromMe, 1, 7, date, handle, name, text};
}

TEST_F(WritersTest, TemplatesSplitAtTheFirstContentMark)
{
    HtmlTemplate page;
    writeFile(temp / "t.html", "A{|title|}B{|title|}{|content|}C{|title|}{|content|}D");
    ASSERT_EQ(page.load(temp / "t.html", "T{|title|}"), 0);
    EXPECT_EQ(page.head(), "AT{|title|}BT{|title|}") << "inserted text is not searched again";
    EXPECT_EQ(page.tail(), "C{|title|}{|content|}D") << "the tail stays as it is";
    EXPECT_TRUE(page.hasContentMark());

    writeFile(temp / "nomark.html", "<p>{|title|}</p>");
    ASSERT_EQ(page.load(temp / "nomark.html", "X"), 0);
    EXPECT_EQ(page.head(), "<p>X</p>");
    EXPECT_EQ(page.tail(), "");
    EXPECT_FALSE(page.hasContentMark());

    EXPECT_EQ(page.load(temp / "missing.html", "X"), ENOENT);
    EXPECT_EQ(chatTemplate.chatHead("Name: A, Phone: 1"),
              "<title>iPhone's Messages of Anna</title><p>Name: A, Phone: 1</p>\n");
}

TEST_F(WritersTest, MessageTranscriptAndPageByteForByte)
{
    const std::vector<MessageRecord> messages = {
        message(0, "2024-03-02 18:41:07", "Hi!\nSecond line"),
        message(1, "2024-03-02 18:42:30", "Yes <b>&</b>"),
        message(0, "2024-03-02 18:45:10", "gone", "Anna", "+495", 1)};
    writeMessageConversation(messages.back(), messages, temp / "out/Anna-T", chatTemplate, recorder());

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
    EXPECT_EQ(reports, (std::vector<Report> {{33, 0, page}, {66, 0, page}, {100, 0, page}}));
}

TEST_F(WritersTest, UnknownNamesShowTheHandleAloneAndRepeatedLabelsGetCounters)
{
    const std::vector<MessageRecord> first = {message(0, "2024-01-01 00:00:00", "one", "Unknown", "495")};
    const std::vector<MessageRecord> second = {message(1, "2024-01-02 00:00:00", "two", "", "495")};
    writeMessageConversation(first[0], first, temp / "Unknown-T", chatTemplate, recorder());
    writeMessageConversation(second[0], second, temp / "Unknown-T", chatTemplate, recorder());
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
    writeMessageConversation(conversation, {}, temp / "empty", chatTemplate, recorder());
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
    writeMessageConversation(messages[4], messages, temp / "c", chatTemplate, recorder(2, 1));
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
    writeMessageConversation(messages[1], messages, temp / "blocked", chatTemplate, recorder());
    EXPECT_TRUE(std::filesystem::exists(temp / "blocked/Anna(+495)(1).html"));

    reports.clear();
    writeFile(temp / "a-file", "x");
    writeMessageConversation(messages[1], messages, temp / "a-file/deep", chatTemplate, recorder());
    ASSERT_EQ(reports.size(), 1u) << "no percent reports for a page that was never created";
    EXPECT_EQ(reports[0].percent, 100);
    EXPECT_EQ(reports[0].error, ENOTDIR);
}

TEST_F(WritersTest, WhatsAppFilesQuoteAndEscapeEveryValue)
{
    writeFile(temp / "templates/WhatsApp.html", chatTemplateText);
    HtmlTemplate whatsAppTemplate;
    ASSERT_EQ(whatsAppTemplate.load(temp / "templates/WhatsApp.html", "W"), 0);
    const auto chat =
        std::make_shared<const WhatsAppChatNames>(WhatsAppChatNames {"Ben,Chloé", "1,2", "Hiking crew"});
    const std::vector<WhatsAppMessage> messages = {
        {0, 0, 3, 2, "2024-02-21 19:00:00", "Ben Carter", "Route, \"north\"\nor south?", "+4477", chat},
        {0, 1, 5, 2, "2024-02-21 19:10:00", "Me", "<img src=x onerror=alert(1)>", "", chat}};
    writeWhatsAppConversation(messages[1], messages, temp / "wa", whatsAppTemplate, recorder());
    EXPECT_EQ(readFile(temp / "wa/Hiking crew.csv"),
              "\xEF\xBB\xBF"
              "Chats,Name/Phone,Date,Type,Content\r\n"
              "Ben Carter,+4477,2024-02-21 19:00:00,Received,"
              "\"Route, \"\"north\"\"\r\nor south?\"\r\n"
              "Me,,2024-02-21 19:10:00,Send,<img src=x onerror=alert(1)>\r\n");
    const std::string page = readFile(temp / "wa/Hiking crew.html");
    EXPECT_NE(page.find("<p>Name: Ben,Chloé, Phone: 1,2</p>"), std::string::npos);
    EXPECT_NE(page.find("<div class=\"send_msg\">&lt;img src=x onerror=alert(1)&gt;</div>"),
              std::string::npos);
    EXPECT_NE(page.find("Date: 2024-02-21 19:00:00 Ben Carter:"), std::string::npos);
    EXPECT_TRUE(
        readFile(temp / "wa/Hiking crew.txt")
            .starts_with("\xEF\xBB\xBF      From: Ben Carter(+4477)\r\n      Data: 2024-02-21 19:00:00\r\n"));
}

TEST(TableRows, CellsInTheirOrder)
{
    EXPECT_EQ(contactRow(
                  {0, "a@x.org\nb@x.org", "", "", "https://x.org/?a=1&b=2", "111\n222", "ACME <Ltd>", "Ann"}),
              "\t<tr><td>Ann</td><td>111<br />222</td><td>a@x.org\nb@x.org</td><td></td>"
              "<td>https://x.org/?a=1&amp;b=2</td><td></td><td>ACME &lt;Ltd&gt;</td></tr>\r\n");
    EXPECT_EQ(
        callRow({0, 1, 0, "2024-01-01 10:00:00", "+1", "Bo"}),
        "\t<tr><td>Bo</td><td>+1</td><td>2024-01-01 10:00:00</td><td>Incoming</td><td>Missed</td></tr>\r\n");
    EXPECT_EQ(callRow({0, 0, 0, "d", "+2", ""}),
              "\t<tr><td></td><td>+2</td><td>d</td><td>Outgoing</td><td>Canceled</td></tr>\r\n");
    EXPECT_EQ(callRow({0, 0, 75, "d", "+3", ""}),
              "\t<tr><td></td><td>+3</td><td>d</td><td>Outgoing</td><td>1 Min 15 Sec</td></tr>\r\n");
    EXPECT_EQ(noteRow({0, "2020-01-01 00:00:00", "Shopping & more", "milk\neggs"}),
              "\t<tr><td>Shopping &amp; more</td><td>2020-01-01 00:00:00</td><td>milk\neggs</td></tr>\r\n");
}

} // namespace
} // namespace lumidex
