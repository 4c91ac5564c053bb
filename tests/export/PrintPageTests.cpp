// The print page: the blocks of each category byte for byte under its heading, messages grouped
// by conversation, the words of another language, which records the ticks and the deleted-only
// filter let through, the template around them, values that try to add markup, and a cancelled
// build.
#include "export/PrintPage.h"
#include "store/StatisticsObj.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumidex {
namespace {

using namespace fixtures;

// The template holds the content mark twice. Only the first one is replaced, so the second must
// come through as plain text in the tail.
constexpr const char* templateText = "<html><main>\n{|content|}\n</main>{|content|}</html>";
constexpr const char* head = "<html><main>\n";
constexpr const char* tail = "\n</main>{|content|}</html>";

MessageRecord message(std::int32_t fromMe, const std::string& text, const std::string& name,
                      const std::string& handle, std::int32_t handleId, std::int32_t deleted = 0)
{
    // Fills a MessageRecord in member order. The third member is always 1, and the date is the
    // same for every message.
    return {deleted, fromMe, 1, handleId, "2024-03-01 09:00:00", handle, name, text};
}

WhatsAppMessage whatsApp(std::int32_t fromMe, const std::string& text, const std::string& sender,
                         std::shared_ptr<const WhatsAppChatNames> chat, std::int32_t deleted = 0)
{
    WhatsAppMessage record;
    record.isDeleted = deleted;
    record.isFromMe = fromMe;
    record.chatSession = 3;
    record.dateText = "2024-03-02 10:00:00";
    record.senderName = sender;
    record.text = text;
    // Only received messages get a push name. A sent one leaves it empty.
    record.pushName = fromMe != 0 ? "" : "Push";
    record.chat = std::move(chat);
    return record;
}

// One tick per row, with every row ticked.
PrintChoice allTicked(ItemKind kind, std::size_t count, bool deletedOnly = false)
{
    return {kind, deletedOnly, std::vector<bool>(count, true)};
}

class PrintPageTest : public ::testing::Test
{
protected:
    PrintPageTest()
    {
        writeFile(temp / "Print.html", templateText);
        page.loadTemplate(temp / "Print.html");
    }

    // Returns only the generated blocks, not the template around them, and fails the test if build
    // does not return 0.
    std::string build(const PrintChoice& choice)
    {
        EXPECT_EQ(page.build(choice, results, noCancel), 0);
        return page.content();
    }

    TempFolder temp;
    ScanResults results;
    PrintPage page;
    std::atomic<bool> noCancel {false};
};

TEST_F(PrintPageTest, EachCategoryPrintsItsBlocksInListOrder)
{
    results.conversations[7] = {message(0, "Hi", "Anna", "+495", 7), message(1, "Hello", "Anna", "+495", 7)};
    results.conversations[8] = {message(0, "Yo", "Unknown", "+496", 8), message(0, "x", "", "b@x.org", 8)};
    // The list holds one message per conversation, and its order (8, then 7) is the order the
    // conversations are printed in. The handle of that last message is what stands for the
    // conversation.
    results.messages = {results.conversations[8].back(), results.conversations[7].back()};
    results.contacts = {{0, "a@x.org", "", "", "https://x.org", "111\n222", "ACME", "Ann Lee"}};
    // Calls three and four carry a stored direction. In the first two, an answered call (second
    // member 1) counts as incoming, and an unanswered one counts as outgoing and is shown as
    // "Canceled". A length of 75 prints as "1 Min 15 Sec".
    results.calls = {{0, 1, 75, "2024-01-01 10:00:00", "+1", "Bo"},
                     {0, 0, 0, "2024-01-01 09:00:00", "+2", ""},
                     {0, 1, 0, "d", "+3", "", CallDirection::Incoming},
                     {0, 1, 30, "d", "+4", "", CallDirection::Outgoing}};
    // The CRLF inside the note body becomes a single <br>.
    results.notes = {{0, "2024-02-01 08:00:00", "Shopping", "Milk\r\nEggs"}};
    const auto chat = std::make_shared<const WhatsAppChatNames>(WhatsAppChatNames {"", "", "Carl"});
    results.whatsAppChats[3] = {whatsApp(0, "Hey", "Carl", chat), whatsApp(1, "Ho", "Me", chat)};
    // One list row stands for chat session 3, and every message of that chat is printed under it.
    results.whatsAppConversations = {results.whatsAppChats[3].back()};

    struct Case
    {
        ItemKind kind;
        std::size_t count;
        std::string blocks;
    };
    const Case cases[] = {
        {ItemKind::Messages, 2,
         // Conversations in list order, each under its heading; a name that is "Unknown" or empty
         // shows the handle alone.
         "<h2 class=\"category\">Messages</h2>\r\n<h3 class=\"conversation\">+496</h3>\r\n"
         "<div class=\"record received\">\r\n<p><span>From:</span> +496</p>\r\n"
         "<p><span>Date:</span> 2024-03-01 09:00:00</p>\r\n<p><span>Content:</span> Yo</p>\r\n</div>\r\n"
         "<div class=\"record received\">\r\n<p><span>From:</span> b@x.org</p>\r\n"
         "<p><span>Date:</span> 2024-03-01 09:00:00</p>\r\n<p><span>Content:</span> x</p>\r\n</div>\r\n"
         "<h3 class=\"conversation\">Anna (+495)</h3>\r\n"
         "<div class=\"record received\">\r\n<p><span>From:</span> Anna(+495)</p>\r\n"
         "<p><span>Date:</span> 2024-03-01 09:00:00</p>\r\n<p><span>Content:</span> Hi</p>\r\n</div>\r\n"
         "<div class=\"record sent\">\r\n<p><span>To:</span> Anna(+495)</p>\r\n"
         "<p><span>Date:</span> 2024-03-01 09:00:00</p>\r\n<p><span>Content:</span> Hello</p>\r\n</div>\r\n"},
        {ItemKind::Contacts, 1,
         // Two numbers stay in one paragraph, on two lines.
         "<h2 class=\"category\">Contacts</h2>\r\n"
         "<div class=\"record\">\r\n<p><span>Name:</span> Ann Lee</p>\r\n<p><span>Phone Number:</span> "
         "111<br>222</p>\r\n"
         "<p><span>Company:</span> ACME</p>\r\n<p><span>Email:</span> a@x.org</p>\r\n"
         "<p><span>URL:</span> https://x.org</p>\r\n</div>\r\n"},
        {ItemKind::CallHistory, 4,
         // Without a stored direction an answered call is incoming; the length as the list shows it.
         "<h2 class=\"category\">Call History</h2>\r\n"
         "<div class=\"record\">\r\n<p><span>Name:</span> Bo</p>\r\n<p><span>Phone Number:</span> +1</p>\r\n"
         "<p><span>Date:</span> 2024-01-01 10:00:00</p>\r\n<p><span>Type:</span> Incoming</p>\r\n"
         "<p><span>Duration:</span> 1 Min 15 Sec</p>\r\n</div>\r\n"
         "<div class=\"record\">\r\n<p><span>Name:</span> </p>\r\n<p><span>Phone Number:</span> +2</p>\r\n"
         "<p><span>Date:</span> 2024-01-01 09:00:00</p>\r\n<p><span>Type:</span> Outgoing</p>\r\n"
         "<p><span>Duration:</span> Canceled</p>\r\n</div>\r\n"
         "<div class=\"record\">\r\n<p><span>Name:</span> </p>\r\n<p><span>Phone Number:</span> +3</p>\r\n"
         "<p><span>Date:</span> d</p>\r\n<p><span>Type:</span> Incoming</p>\r\n"
         "<p><span>Duration:</span> 0 Sec</p>\r\n</div>\r\n"
         "<div class=\"record\">\r\n<p><span>Name:</span> </p>\r\n<p><span>Phone Number:</span> +4</p>\r\n"
         "<p><span>Date:</span> d</p>\r\n<p><span>Type:</span> Outgoing</p>\r\n"
         "<p><span>Duration:</span> 30 Sec</p>\r\n</div>\r\n"},
        {ItemKind::Notes, 1,
         "<h2 class=\"category\">Notes</h2>\r\n"
         "<div class=\"record\">\r\n<p><span>Title:</span> Shopping</p>\r\n<p><span>Date:</span> 2024-02-01 "
         "08:00:00</p>\r\n"
         "<p><span>Notes:</span> Milk<br>Eggs</p>\r\n</div>\r\n"},
        {ItemKind::WhatsApp, 1,
         // Without member names and JIDs the header takes the record's sender and push name.
         "<h2 class=\"category\">WhatsApp</h2>\r\n<h3 class=\"conversation\">Carl</h3>\r\n"
         "<div class=\"record\">\r\n<p><span>Chats:</span> Carl</p>\r\n<p><span>Name:</span> Me</p>\r\n"
         "<p><span>Phone Number:</span> </p>\r\n<p><span>Content:</span></p>\r\n"
         "<p>Carl (2024-03-02 10:00:00): Hey</p><p>Me (2024-03-02 10:00:00): Ho</p></div>\r\n"},
    };
    // A fresh page for each case keeps each comparison to one category's blocks.
    for (const Case& item : cases) {
        PrintPage fresh;
        fresh.loadTemplate(temp / "Print.html");
        EXPECT_EQ(fresh.build(allTicked(item.kind, item.count), results, noCancel), 0);
        EXPECT_EQ(fresh.content(), item.blocks) << itemKindName(item.kind);
        // The full page is the head, then the blocks, then the tail, which keeps the template's
        // second mark as it was written.
        EXPECT_EQ(fresh.page(), head + item.blocks + tail) << "split at the first mark only";
    }
}

TEST_F(PrintPageTest, AWhatsAppHeaderTakesTheChatsMembersWhenItHasThem)
{
    // A chat with member names, member JIDs and a title. The header uses these in place of the
    // sender and push name.
    const auto group =
        std::make_shared<const WhatsAppChatNames>(WhatsAppChatNames {"Ann,Bo", "1@s,2@s", "Friends"});
    results.whatsAppChats[3] = {whatsApp(0, "Hey", "Ann", group)};
    results.whatsAppConversations = results.whatsAppChats[3];
    EXPECT_EQ(
        build(allTicked(ItemKind::WhatsApp, 1)),
        "<h2 class=\"category\">WhatsApp</h2>\r\n<h3 class=\"conversation\">Friends</h3>\r\n"
        "<div class=\"record\">\r\n<p><span>Chats:</span> Friends</p>\r\n<p><span>Name:</span> Ann,Bo</p>\r\n"
        "<p><span>Phone Number:</span> 1@s,2@s</p>\r\n<p><span>Content:</span></p>\r\n"
        "<p>Ann (2024-03-02 10:00:00): Hey</p></div>\r\n");
}

TEST_F(PrintPageTest, MessagesGoUnderOneHeadingPerConversationNamedForItsContactOrGroup)
{
    MessageRecord fromBo = message(0, "Climb?", "Bo", "+497", 30);
    fromBo.isGroup = 1;
    fromBo.chatName = "Climbers";
    MessageRecord fromCy = message(0, "Yes", "", "cy@x.org", 30);
    fromCy.isGroup = 1;
    fromCy.chatName = "Climbers";
    results.conversations[30] = {fromBo, fromCy};
    results.conversations[7] = {message(0, "Hi", "Anna", "+495", 7)};
    results.messages = {results.conversations[30].back(), results.conversations[7].back()};
    const std::string blocks = build(allTicked(ItemKind::Messages, 2));

    // Counts every occurrence of the part by restarting the search one past each match, so
    // overlapping matches are counted too.
    const auto count = [&blocks](const std::string& part) {
        std::size_t found = 0;
        for (std::size_t at = blocks.find(part); at != std::string::npos; at = blocks.find(part, at + 1)) {
            ++found;
        }
        return found;
    };
    EXPECT_EQ(count("<h2 class=\"category\">Messages</h2>"), 1U) << blocks;
    // The two group messages share one heading, giving two headings in all: Climbers and Anna.
    EXPECT_EQ(count("<h3 "), 2U) << "one heading per conversation, not per message";
    const std::size_t group = blocks.find("<h3 class=\"conversation\">Climbers</h3>");
    const std::size_t anna = blocks.find("<h3 class=\"conversation\">Anna (+495)</h3>");
    ASSERT_NE(group, std::string::npos) << blocks;
    ASSERT_NE(anna, std::string::npos) << blocks;
    EXPECT_LT(group, blocks.find("Climb?"));
    // Cy's message, the second in the group, comes before Anna's heading, so the group was not
    // split up.
    EXPECT_LT(blocks.find("cy@x.org"), anna) << "the group's messages stay together under its heading";
    EXPECT_NE(blocks.find("<p><span>From:</span> Bo(+497)</p>"), std::string::npos)
        << "a group's message names its sender";
}

TEST_F(PrintPageTest, TheWordsOfAnotherLanguageHeadAndLabelTheBlocks)
{
    results.notes = {{0, "2024-02-01 08:00:00", "Einkauf", "Milch"}};
    results.calls = {{0, 1, 75, "2024-01-01 10:00:00", "+1", "Bo"}};
    PrintLabels german;
    german.notes = "Notizen";
    german.callHistory = "Anrufliste";
    german.title = "Titel:";
    german.date = "Datum:";
    german.noteBody = "Notiz:";
    german.type = "Art:";
    german.duration = "Dauer:";
    german.callWords.incoming = "Eingehend";
    german.callWords.units.minute = "Min.";
    german.callWords.units.second = "Sek.";
    // A label with angle brackets, used to check below that labels are escaped as values are.
    german.phoneNumber = "<Nummer>";
    page.setLabels(german);
    EXPECT_EQ(build(allTicked(ItemKind::Notes, 1)),
              "<h2 class=\"category\">Notizen</h2>\r\n<div class=\"record\">\r\n"
              "<p><span>Titel:</span> Einkauf</p>\r\n<p><span>Datum:</span> 2024-02-01 08:00:00</p>\r\n"
              "<p><span>Notiz:</span> Milch</p>\r\n</div>\r\n");
    const std::string calls = build(allTicked(ItemKind::CallHistory, 1));
    EXPECT_NE(calls.find("<h2 class=\"category\">Anrufliste</h2>"), std::string::npos) << calls;
    EXPECT_NE(calls.find("<p><span>Art:</span> Eingehend</p>"), std::string::npos) << calls;
    // The unit words from the labels replace "Min" and "Sec" in the length, while the numbers stay
    // the same.
    EXPECT_NE(calls.find("<p><span>Dauer:</span> 1 Min. 15 Sek.</p>"), std::string::npos) << calls;
    EXPECT_NE(calls.find("<p><span>&lt;Nummer&gt;</span> +1</p>"), std::string::npos) << "labels are escaped";
}

TEST_F(PrintPageTest, OnlyTickedRowsAndWithTheFilterOnlyDeletedRowsArePrinted)
{
    // Deleted flags are 1, 0 and 1.
    results.notes = {{1, "d1", "Gone", "a"}, {0, "d2", "Kept", "b"}, {1, "d3", "Also gone", "c"}};
    // The middle row is not ticked, so "Kept" is left out even without the filter.
    EXPECT_EQ(build({ItemKind::Notes, false, {true, false, true}}).find("Kept"), std::string::npos);

    PrintPage filtered;
    filtered.loadTemplate(temp / "Print.html");
    // Only a row that is both ticked and deleted passes: "Kept" is ticked but not deleted, "Gone"
    // is deleted but not ticked, and only "Also gone" is both.
    ASSERT_EQ(filtered.build({ItemKind::Notes, true, {false, true, true}}, results, noCancel), 0);
    EXPECT_EQ(filtered.content().find("Kept"), std::string::npos) << "not deleted";
    EXPECT_EQ(filtered.content().find("<p><span>Title:</span> Gone</p>"), std::string::npos) << "not ticked";
    EXPECT_NE(filtered.content().find("Also gone"), std::string::npos);

    // The filter on and no deleted record ticked: head and tail only.
    PrintPage empty;
    empty.loadTemplate(temp / "Print.html");
    // When nothing passes, no category heading is written either, so the page is head and tail
    // only.
    ASSERT_EQ(empty.build({ItemKind::Notes, true, {false, true, false}}, results, noCancel), 0);
    EXPECT_EQ(empty.page(), std::string(head) + tail);
}

TEST_F(PrintPageTest, ATickedConversationPrintsAllItsMessagesWithTheFilterOn)
{
    // Conversation 7 has one deleted message, and that message stands for it in the list.
    // Conversation 9 has none.
    results.conversations[7] = {message(0, "kept", "Anna", "+495", 7),
                                message(0, "removed", "Anna", "+495", 7, 1)};
    results.conversations[9] = {message(0, "other", "Bo", "+497", 9)};
    // The list marks a conversation deleted when any of its messages is.
    results.messages = {results.conversations[7].back(), results.conversations[9].back()};
    // The filter chooses whole conversations. A chosen one prints all of its messages, deleted or
    // not.
    const std::string blocks = build(allTicked(ItemKind::Messages, 2, true));
    EXPECT_NE(blocks.find("<p><span>Content:</span> kept</p>"), std::string::npos);
    EXPECT_NE(blocks.find("<p><span>Content:</span> removed</p>"), std::string::npos);
    EXPECT_EQ(blocks.find("other"), std::string::npos) << "a conversation with nothing deleted is filtered";
}

TEST_F(PrintPageTest, AMediaCategoryGivesTheBareTemplate)
{
    // Camera roll rows are counted, but no blocks are printed for them, even when all are ticked.
    results.cameraRoll.resize(3);
    EXPECT_EQ(build(allTicked(ItemKind::CameraRoll, 3)), "");
    EXPECT_EQ(page.page(), std::string(head) + tail);
}

TEST_F(PrintPageTest, AMissingTemplateGivesTheContentAlone)
{
    results.notes = {{0, "d", "T", "b"}};
    PrintPage bare;
    // The template path does not exist. The build still returns 0, and the page is the content
    // with nothing around it.
    bare.loadTemplate(temp / "missing/Print.html");
    ASSERT_EQ(bare.build(allTicked(ItemKind::Notes, 1), results, noCancel), 0);
    EXPECT_FALSE(bare.content().empty());
    EXPECT_EQ(bare.page(), bare.content());

    // A template without the mark is all head.
    writeFile(temp / "NoMark.html", "<html></html>");
    PrintPage noMark;
    noMark.loadTemplate(temp / "NoMark.html");
    ASSERT_EQ(noMark.build(allTicked(ItemKind::Notes, 1), results, noCancel), 0);
    // With no mark in the template, the whole template is the head and the content follows it.
    EXPECT_EQ(noMark.page(), "<html></html>" + noMark.content());
}

TEST_F(PrintPageTest, ValuesCannotAddMarkup)
{
    // Text that would add tags, quotes and an ampersand if it were printed raw.
    const std::string hostile = "<script>alert(\"x\")</script><b>bold</b> & <img src=x onerror=y>";
    const std::string shown =
        "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&lt;b&gt;bold&lt;/b&gt; &amp; "
        "&lt;img src=x onerror=y&gt;";
    // The same text is placed in every text field of each category, so any field left unescaped
    // would show up below.
    results.conversations[1] = {message(0, hostile, hostile, hostile, 1)};
    results.messages = results.conversations[1];
    results.contacts = {{0, hostile, "", "", hostile, hostile, hostile, hostile}};
    results.calls = {{0, 1, 5, hostile, hostile, hostile}};
    results.notes = {{0, hostile, hostile, hostile}};
    const auto chat =
        std::make_shared<const WhatsAppChatNames>(WhatsAppChatNames {hostile, hostile, hostile});
    results.whatsAppChats[3] = {whatsApp(0, hostile, hostile, chat)};
    results.whatsAppConversations = results.whatsAppChats[3];
    const ItemKind kinds[] = {ItemKind::Messages, ItemKind::Contacts, ItemKind::CallHistory, ItemKind::Notes,
                              ItemKind::WhatsApp};
    for (const ItemKind kind : kinds) {
        PrintPage fresh;
        // This page has no template loaded, so only the blocks are checked.
        ASSERT_EQ(fresh.build(allTicked(kind, 1), results, noCancel), 0);
        const std::string& blocks = fresh.content();
        EXPECT_EQ(blocks.find("<script"), std::string::npos) << itemKindName(kind);
        EXPECT_EQ(blocks.find("<b>"), std::string::npos) << itemKindName(kind);
        EXPECT_EQ(blocks.find("<img"), std::string::npos) << itemKindName(kind);
        EXPECT_NE(blocks.find(shown), std::string::npos) << itemKindName(kind);
    }
    // CRLF, LF and CR each become exactly one <br>. A CRLF does not become two.
    EXPECT_EQ(printValue("a\r\nb\nc\rd"), "a<br>b<br>c<br>d");
}

// Attachments print as lines under their message: sound messages with name and size, files
// the backup lacks said to be missing, places by their coordinates; names stay escaped.
TEST_F(PrintPageTest, AttachmentsPrintAsLinesUnderTheirMessage)
{
    // A 5120-byte sound prints as "5.0 KB". Its last member is the path the printer reads.
    MessageAttachment voice {
        "Audio Message.caf", AttachmentKind::Sound, 5120, "", std::string(40, 'a'), "/b/1"};
    // This picture has no backup path and a size of 0, so it prints as not in the backup, with its
    // name still escaped.
    MessageAttachment lacking {"<b>IMG.HEIC", AttachmentKind::Picture, 0, "~/IMG.HEIC"};
    MessageAttachment home {"Home", AttachmentKind::Location};
    // Coordinates print with six decimal places after the place name.
    home.latitude = 52.52;
    home.longitude = 13.405;
    MessageRecord withFiles = message(0, "", "Anna", "+495", 7);
    withFiles.attachments = std::make_shared<const std::vector<MessageAttachment>>(
        std::vector<MessageAttachment> {voice, lacking});
    results.conversations[7] = {withFiles};
    results.messages = {withFiles};
    EXPECT_NE(
        build(allTicked(ItemKind::Messages, 1))
            .find("<p><span>Content:</span> </p>\r\n"
                  "<p class=\"attachment\"><span>Sound:</span> Audio Message.caf (5.0 KB)</p>\r\n"
                  "<p class=\"attachment\"><span>Picture:</span> &lt;b&gt;IMG.HEIC \xE2\x80\x94 not in the "
                  "backup</p>\r\n</div>"),
        std::string::npos)
        << page.content();

    auto chat = std::make_shared<WhatsAppChatNames>(WhatsAppChatNames {"Bo", "4917@s.whatsapp.net", "Bo"});
    WhatsAppMessage shared = whatsApp(0, "here", "Bo", chat);
    shared.attachments =
        std::make_shared<const std::vector<MessageAttachment>>(std::vector<MessageAttachment> {home});
    results.whatsAppConversations = {shared};
    results.whatsAppChats[3] = {shared};
    PrintPage whatsAppPage;
    ASSERT_EQ(whatsAppPage.build(allTicked(ItemKind::WhatsApp, 1), results, noCancel), 0);
    EXPECT_NE(whatsAppPage.content().find(
                  "<p>Bo (2024-03-02 10:00:00): here</p><p class=\"attachment\"><span>Location:</span> Home "
                  "52.520000, 13.405000</p>\r\n"),
              std::string::npos)
        << whatsAppPage.content();
}

// With an attachment printer, a picture follows its line at the size made for it and a sound's
// line tells its length; the printer is asked only about files the backup holds, once each.
TEST_F(PrintPageTest, PicturesFollowTheirLineAndSoundsTellTheirLength)
{
    MessageAttachment voice {"Audio Message.caf", AttachmentKind::Sound, 5120, "", "f1", "/b/1"};
    MessageAttachment photo {"IMG_1.HEIC", AttachmentKind::Picture, 2048, "", "f2", "/b/2"};
    MessageAttachment lacking {"IMG_2.JPG", AttachmentKind::Picture, 0, "~/IMG_2.JPG"};
    MessageAttachment file {"report.pdf", AttachmentKind::Other, 100, "", "f3", "/b/3"};
    MessageRecord withFiles = message(0, "", "Anna", "+495", 7);
    withFiles.attachments = std::make_shared<const std::vector<MessageAttachment>>(
        std::vector<MessageAttachment> {voice, photo, lacking, file});
    results.conversations[7] = {withFiles};
    results.messages = {withFiles};
    std::vector<std::string> asked;
    // A picture gets an image file and its size in pixels. Anything else gets a length of 75
    // seconds, printed as "1 Min 15 Sec".
    page.setAttachmentPrinter([&asked](const MessageAttachment& attachment) {
        asked.push_back(attachment.path);
        PrintedAttachment printed;
        if (attachment.kind == AttachmentKind::Picture) {
            printed = {"pictures/1.jpg", 480, 360};
        } else {
            printed.soundSeconds = 75;
        }
        return printed;
    });
    // The picture held in the backup is followed by its img line. The missing picture and the
    // "Other" file get text lines only, and a size of 100 prints as "100 bytes".
    EXPECT_NE(build(allTicked(ItemKind::Messages, 1))
                  .find("<p class=\"attachment\"><span>Sound:</span> Audio Message.caf, 1 Min 15 Sec "
                        "(5.0 KB)</p>\r\n"
                        "<p class=\"attachment\"><span>Picture:</span> IMG_1.HEIC (2.0 KB)</p>\r\n"
                        "<p class=\"picture\"><img src=\"pictures/1.jpg\" width=\"480\" height=\"360\" "
                        "alt=\"\"></p>\r\n"
                        "<p class=\"attachment\"><span>Picture:</span> IMG_2.JPG \xE2\x80\x94 not in the "
                        "backup</p>\r\n"
                        "<p class=\"attachment\"><span>File:</span> report.pdf (100 bytes)</p>\r\n"),
              std::string::npos)
        << page.content();
    // The printer is asked about the sound and the held picture only. It is not asked about the
    // missing picture or the "Other" file, and no path is asked twice.
    EXPECT_EQ(asked, (std::vector<std::string> {"/b/1", "/b/2"}));
    // What the window measures before the build: the printed chats' attachments, and only theirs.
    EXPECT_EQ(printedAttachments(allTicked(ItemKind::Messages, 1), results).size(), 4u);
    // An unticked chat and a category with no attachments each give an empty list.
    EXPECT_TRUE(printedAttachments({ItemKind::Messages, false, {false}}, results).empty());
    EXPECT_TRUE(printedAttachments(allTicked(ItemKind::Notes, 1), results).empty());
}

TEST_F(PrintPageTest, ACancelledBuildReturnsTwoAndAppendsNothing)
{
    results.notes = {{0, "d", "First", "b"}};
    build(allTicked(ItemKind::Notes, 1));
    const std::string before = page.content();
    results.conversations[7] = {message(0, "Hi", "Anna", "+495", 7)};
    results.messages = results.conversations[7];
    results.calls = {{0, 1, 5, "d", "+1", ""}};
    // Cancel is already set when each build starts.
    const std::atomic<bool> cancel {true};
    for (const ItemKind kind : {ItemKind::Messages, ItemKind::Notes, ItemKind::CallHistory}) {
        // Each of these categories stops and returns PrintPage::cancelled. The content kept from
        // the earlier Notes build stays exactly as it was.
        EXPECT_EQ(page.build(allTicked(kind, 1), results, cancel), PrintPage::cancelled)
            << itemKindName(kind);
        EXPECT_EQ(page.content(), before);
    }
}

TEST_F(PrintPageTest, TheChoiceTakesTheTicksOfTheItemMap)
{
    CStatisticsObj statistics;
    // Three Notes items, then one item is unticked by its index, 1.
    statistics.addCategory(ItemKind::Notes, {{10, 0, ""}, {10, 1, ""}, {10, 0, ""}});
    statistics.addCategory(ItemKind::CallHistory, {{10, 0, ""}});
    statistics.setTicked(*statistics.findItem(ItemKind::Notes, 1), false);
    const PrintChoice choice = printChoiceOf(statistics, ItemKind::Notes, true);
    EXPECT_EQ(choice.kind, ItemKind::Notes);
    EXPECT_TRUE(choice.deletedOnly);
    // The ticks follow item order, and the deleted-only flag is passed through as given.
    EXPECT_EQ(choice.ticked, (std::vector<bool> {true, false, true}));
}

TEST_F(PrintPageTest, ThePageFileHoldsHeadContentAndTail)
{
    results.notes = {{0, "d", "T", "b"}};
    build(allTicked(ItemKind::Notes, 1));
    // The file holds exactly what page() returns.
    EXPECT_EQ(page.write(temp / "page"), 0);
    EXPECT_EQ(readFile(temp / "page"), page.page());
    // The folder does not exist, so the write must report an error rather than 0.
    EXPECT_NE(page.write(temp / "no/such/folder/page"), 0);
}

TEST_F(PrintPageTest, TheNewerCategoriesPrintTheirBlocksWithAddressesAsText)
{
    VoicemailRecord voicemail;
    voicemail.isDeleted = 1;
    voicemail.dateText = "2024-03-01 14:05:09";
    voicemail.sender = "+4930";
    voicemail.duration = 75;
    results.voicemails = {voicemail};
    // A deleted voicemail gets a "deleted" status line, and its sender is shown as both From and
    // Phone Number.
    EXPECT_EQ(
        build(allTicked(ItemKind::Voicemail, 1)),
        "<h2 class=\"category\">Voicemail</h2>\r\n<div class=\"record\">\r\n<p><span>From:</span> "
        "+4930</p>\r\n"
        "<p><span>Phone Number:</span> +4930</p>\r\n<p><span>Date:</span> 2024-03-01 14:05:09</p>\r\n"
        "<p><span>Duration:</span> 1 Min 15 Sec</p>\r\n<p><span>Status:</span> deleted</p>\r\n</div>\r\n");

    CalendarEventRecord event;
    event.title = "<b>Party</b>";
    event.startText = "2024-05-01 20:00:00";
    event.location = "Hall";
    event.locationAddress = "Main St 1";
    // The URL prints as escaped text and is never a link, which the missing href below confirms.
    event.url = "javascript:alert(1)";
    // An attendee with a name shows the address in escaped angle brackets. One without a name
    // shows the address alone, and each attendee goes on its own line.
    event.attendees = {{"Anna", "anna@example.org", 2}, {"", "+49 30", 0}};
    results.calendarEvents = {event};
    PrintPage calendar;
    calendar.loadTemplate(temp / "Print.html");
    ASSERT_EQ(calendar.build(allTicked(ItemKind::Calendar, 1), results, noCancel), 0);
    const std::string printed = calendar.content();
    EXPECT_NE(printed.find("<h2 class=\"category\">Calendar</h2>"), std::string::npos);
    EXPECT_NE(printed.find("<p><span>Title:</span> &lt;b&gt;Party&lt;/b&gt;</p>"), std::string::npos);
    EXPECT_NE(printed.find("<p><span>Location:</span> Hall<br>Main St 1</p>"), std::string::npos);
    EXPECT_NE(printed.find("<p><span>Attendees:</span> Anna &lt;anna@example.org&gt;<br>+49 30</p>"),
              std::string::npos);
    EXPECT_NE(printed.find("<p><span>URL:</span> javascript:alert(1)</p>"), std::string::npos);
    EXPECT_EQ(printed.find("href"), std::string::npos);
    // Fields the event leaves empty get no line; the times and the calendar always have one.
    EXPECT_EQ(printed.find("Notes:"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Organizer:"), std::string::npos) << printed;
    EXPECT_NE(printed.find("<p><span>End:</span> </p>"), std::string::npos) << printed;

    // Safari: the bookmarks first, then the history; a tick by the one list's index.
    results.safariBookmarks = {{0, "Later", "https://later.example", "", true, DeletedSource::None}};
    results.safariHistory = {
        {0, "https://a.example/\"><script>", "A", "2024-01-01 10:00:00", 3, DeletedSource::None},
        {0, "https://b.example", "B", "", 1, DeletedSource::None}};
    PrintPage safari;
    safari.loadTemplate(temp / "Print.html");
    // The ticks index the bookmarks and then the history as one list: index 0 is the bookmark, 1
    // is history A, and 2 (history B) is unticked and left out.
    ASSERT_EQ(safari.build({ItemKind::SafariBookmark, false, {true, true, false}}, results, noCancel), 0);
    EXPECT_EQ(
        safari.content(),
        "<h2 class=\"category\">Safari Bookmark</h2>\r\n<div class=\"record\">\r\n<p><span>Title:</span> "
        "Later</p>\r\n"
        "<p><span>URL:</span> https://later.example</p>\r\n<p><span>Folder:</span> Reading "
        "List</p>\r\n</div>\r\n"
        "<div class=\"record\">\r\n<p><span>Title:</span> A</p>\r\n"
        "<p><span>URL:</span> https://a.example/&quot;&gt;&lt;script&gt;</p>\r\n"
        "<p><span>Last visit:</span> 2024-01-01 10:00:00</p>\r\n<p><span>Visits:</span> 3</p>\r\n</div>\r\n");
}

TEST_F(PrintPageTest, TheNewerCategoriesTakeTheGivenWords)
{
    PrintLabels german;
    // Only the labels given here are changed. The category heading, the list name and the
    // completed flag ("yes") all take them.
    german.reminders = "Erinnerungen";
    german.list = "Liste:";
    german.completed = "Erledigt:";
    german.yes = "ja";
    page.setLabels(german);
    ReminderRecord reminder;
    reminder.title = "Milch";
    reminder.listName = "Einkauf";
    reminder.completed = true;
    results.reminders = {reminder};
    const std::string printed = build(allTicked(ItemKind::Reminders, 1));
    EXPECT_NE(printed.find("<h2 class=\"category\">Erinnerungen</h2>"), std::string::npos);
    EXPECT_NE(printed.find("<p><span>Liste:</span> Einkauf</p>"), std::string::npos);
    EXPECT_NE(printed.find("<p><span>Erledigt:</span> ja</p>"), std::string::npos);
}

} // namespace
} // namespace lumidex
