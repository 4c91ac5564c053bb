// How the previews look in the real main window: a note as its title, date and body set in from
// the box's edges; chat bubbles as wide as their text up to 70% of the row, sent ones on the
// right and received ones on the left, a group's messages headed by their senders under the
// group's name; a contact card headed by the name, else the company, else a number or address.
#include "app/CPreviewVrtWnd.h"
#include "app/ChatBubbles.h"
#include "app/ContactCard.h"
#include "tests/app/PageFlowSupport.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/ListUI.h"
#include "toolkit/ModalTestHook.h"
#include "toolkit/RichEditUI.h"
#include "toolkit/TextPainter.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumidex::app {
namespace {

using namespace testing;

// The colour of deleted records. The tests check that live text here is never in it and deleted
// text is.
const QColor orange(0xF3, 0x73, 0x02);

class PreviewLook : public ::testing::Test
{
protected:
    // Uses the shipped languages so labels looked up by key exist. Then opens the scan page tab
    // and swaps the device info for the data list, so the pane is laid out at a real width before
    // anything is measured.
    void SetUp() override
    {
        program.copyShippedLanguages();
        window = showMainWindow(program.texts());
        window->find<toolkit::TabLayoutUI>(QStringLiteral("MainTabPage"))->selectItem(1);
        window->findControl(QStringLiteral("iPhoneInfoLayout"))->setVisible(false);
        window->findControl(QStringLiteral("DataListLayout"))->setVisible(true);
        runPendingEvents();
    }
    // Drops the window before clearing the hook records, so the next test starts with a fresh
    // hook.
    void TearDown() override
    {
        window.reset();
        toolkit::ModalTestHook::reset();
    }

    CPreviewVrtWnd& pane() const { return window->previewPane(); }
    toolkit::RichEditUI& edit() const
    {
        return *window->find<toolkit::RichEditUI>(QStringLiteral("PreviewEdit"));
    }
    toolkit::ListUI& list() const { return *window->find<toolkit::ListUI>(QStringLiteral("MessagesList")); }
    // Rows off view have no content yet, so this returns null for them just as for an absent
    // control; callers assert before use.
    toolkit::Control* rowControl(int row, const char* name) const
    {
        QWidget* content = list().row(row).content;
        toolkit::Control* root = content != nullptr ? toolkit::Control::of(content) : nullptr;
        return root != nullptr ? root->findControl(QString::fromLatin1(name)) : nullptr;
    }
    // The block of the note box that holds `part`.
    QTextBlock blockOf(const QString& part) const
    {
        // QTextDocument::find returns the first match only, so each part asked for must occur once
        // in the note. A miss gives an invalid block.
        const QTextCursor found = edit().document()->find(part);
        return found.isNull() ? QTextBlock() : found.block();
    }

    TestProgram program;
    std::unique_ptr<CMainWnd> window;
};

TEST_F(PreviewLook, ANoteShowsItsTitleDateAndBodySetInFromTheEdges)
{
    // Text-box mode, in which notes are written into the rich edit.
    pane().setMode(true, true);
    // The leading 0 marks the note live. The title and body hold markup-like text that must come
    // out literally, and the body's CR LF exercises line breaks.
    NoteRecord shopping {0, "2020-01-01 10:00:00", "<b>Shopping</b>", "{b}Milk{/b}\r\nEggs &amp;"};
    shopping.folder = "Groceries";
    pane().showNote(shopping);
    // The date and folder labels come from the shipped language file, so the expected text is
    // built from them instead of from fixed words.
    const QString label =
        QString::fromStdString(program.texts().section("PreviewProcessWnd").text("LblNoteDate"));
    const QString folderLabel =
        QString::fromStdString(program.texts().section("PreviewProcessWnd").text("LblNoteFolder"));
    ASSERT_FALSE(label.isEmpty());
    ASSERT_FALSE(folderLabel.isEmpty());
    EXPECT_EQ(edit().toPlainText(),
              QStringLiteral("<b>Shopping</b>\n") + label + QStringLiteral(" 2020-01-01 10:00:00\n") +
                  folderLabel + QStringLiteral(" Groceries\n{b}Milk{/b}\nEggs &amp;"))
        << "values as they stand; a CR LF is one line break";

    const QTextBlock title = blockOf(QStringLiteral("Shopping"));
    const QTextBlock body = blockOf(QStringLiteral("Eggs"));
    ASSERT_TRUE(title.isValid() && body.isValid());
    // The title must be larger than the body. A body block without its own point size reports 0,
    // so the box's font size is compared instead.
    EXPECT_GT(title.charFormat().fontPointSize(),
              body.charFormat().fontPointSize() > 0 ? body.charFormat().fontPointSize()
                                                    : edit().QTextEdit::font().pointSizeF());
    EXPECT_GE(title.charFormat().fontWeight(), QFont::Bold);
    // Each block, from the title to the last body line, must be inset by at least 8 on both sides.
    // None may be orange, since this note is live.
    for (const QTextBlock& block :
         {title, blockOf(QStringLiteral("2020")), blockOf(QStringLiteral("Groceries")),
          blockOf(QStringLiteral("Milk")), body}) {
        EXPECT_GE(block.blockFormat().leftMargin(), 8) << block.text().toStdString();
        EXPECT_GE(block.blockFormat().rightMargin(), 8) << block.text().toStdString();
        EXPECT_NE(block.charFormat().foreground().color(), orange);
    }
    // Room above the body, none between its own lines.
    EXPECT_GT(blockOf(QStringLiteral("Milk")).blockFormat().topMargin(), 0);
    EXPECT_EQ(body.blockFormat().topMargin(), 0);

    // A deleted note is orange like every deleted record; a long one scrolls.
    edit().clearContent();
    // Two hundred short lines make more text than the box can show, so its scroll bar gets a
    // positive maximum.
    std::string longBody;
    for (int line = 0; line < 200; ++line) {
        longBody += "line " + std::to_string(line) + "\n";
    }
    // A leading 1 marks the note deleted, so its title, date and body are all expected in orange.
    pane().showNote(NoteRecord {1, "2020-01-02 10:00:00", "Gone", longBody});
    runPendingEvents();
    for (const char* part : {"Gone", "2020-01-02", "line 7"}) {
        QTextCursor cursor = edit().document()->find(QString::fromLatin1(part));
        ASSERT_FALSE(cursor.isNull()) << part;
        EXPECT_EQ(cursor.charFormat().foreground().color(), orange) << part;
    }
    EXPECT_GT(edit().verticalScrollBar()->maximum(), 0) << "a long body scrolls";

    // Without a title or a date only the body is there.
    edit().clearContent();
    // An empty title and date leave no blank lines and no bare labels behind.
    pane().showNote(NoteRecord {0, "", "", "only a body"});
    EXPECT_EQ(edit().toPlainText(), QStringLiteral("only a body"));
}

TEST_F(PreviewLook, ABubbleIsAsWideAsItsTextUpToSeventyPercentOfTheRowOnItsSendersSide)
{
    // List mode, in which a conversation becomes rows of the message list: a title row, then one
    // bubble row per message.
    pane().setMode(true, false);
    // 400 letters without a break are far wider than any row, so this bubble must stop at the
    // width limit.
    const std::string longText(400, 'w');
    // In each record the second field marks a message the owner sent. Only the middle message is
    // sent, so it alone goes to the right.
    pane().showConversation(std::vector<MessageRecord> {
        MessageRecord {0, 0, 1, 7, "2020-01-01 10:00:00", "+1 555", "Ann", "Hi"},
        MessageRecord {0, 1, 2, 7, "2020-01-01 10:00:10", "+1 555", "Ann", "a\n\nb"},
        MessageRecord {0, 0, 3, 7, "2020-01-01 10:00:20", "+1 555", "Ann", longText + " end"},
    });
    runPendingEvents();
    // One title row plus three message rows.
    ASSERT_EQ(list().rowCount(), 4);
    EXPECT_EQ(list().row(0).cells.at(0).text, QStringLiteral("Ann"))
        << "a plain title: the conversation's name";

    // A row without content yields an invalid rectangle, which fails the validity assert below.
    const auto bubbleRect = [this](int row) {
        toolkit::Control* bubble = rowControl(row, "LblBubble");
        return bubble != nullptr ? bubble->widget().geometry() : QRect();
    };
    // Bubble positions are relative to the row's content widget, so its width is the reference for
    // both sides.
    const QWidget* rowWidget = list().row(1).content;
    ASSERT_NE(rowWidget, nullptr);
    const int rowWidth = rowWidget->width() - 8; // the row's inset is 4 on each side
    const QRect shortReceived = bubbleRect(1);
    const QRect shortSent = bubbleRect(2);
    const QRect longReceived = bubbleRect(3);
    ASSERT_TRUE(shortReceived.isValid() && shortSent.isValid() && longReceived.isValid());
    EXPECT_LT(shortReceived.width(), rowWidth / 3) << "a short text gets a small bubble";
    // The limit is an integer percentage of the inner width. An inner width of 392 gives 392 * 70
    // / 100 = 274, with 2 pixels allowed either way.
    EXPECT_NEAR(longReceived.width(), rowWidth * 70 / 100, 2) << "a long text fills the widest bubble: 70%";
    EXPECT_EQ(shortReceived.left(), 4) << "received on the left";
    // QRect::right() is left + width - 1, so a bubble flush with the right inset of 4 ends at
    // width - 4 - 1.
    EXPECT_EQ(shortSent.right(), rowWidget->width() - 4 - 1) << "sent on the right";

    // The row is as high as its header and its bubble, and the bubble as its text and padding:
    // every line counts, the blank one too.
    toolkit::Control* bubble = rowControl(2, "LblBubble");
    ASSERT_NE(bubble, nullptr);
    // Measures the text the way the bubble should: in its font, wrapped, without markup, at the
    // row's inner width.
    toolkit::TextStyle style;
    style.font = bubble->font();
    style.wrap = true;
    style.markup = false;
    const QSize text =
        toolkit::measureMarkupText(QStringLiteral("a\n\nb"), style, bubble->resources().fonts, rowWidth);
    const QSize oneLine =
        toolkit::measureMarkupText(QStringLiteral("a"), style, bubble->resources().fonts, rowWidth);
    // "a", an empty line and "b" make three lines, and the empty one must count. So the height is
    // at least three single lines, less one pixel of slack.
    EXPECT_GE(text.height(), 3 * oneLine.height() - 1);
    // Row height = 4 inset + 20 header + text + 14 bubble padding + 4 inset. A text 48 high, for
    // instance, gives a row of 90.
    EXPECT_EQ(list().row(2).height, 4 + 20 + text.height() + 14 + 4);
    EXPECT_EQ(bubbleRect(2).height(), text.height() + 14);
    EXPECT_GT(list().row(3).height, list().row(1).height) << "a long text wraps onto more lines";
}

TEST_F(PreviewLook, AGroupsMessagesAreHeadedByTheirSendersUnderTheGroupsName)
{
    // The first field 0 marks the message live and the second 0 marks it received. isGroup and
    // chatName below make the group's name the title.
    MessageRecord fromBo {0, 0, 1, 30, "2020-01-01 10:00:00", "+1 555", "Bo", "Climbing?"};
    fromBo.isGroup = 1;
    fromBo.chatName = "Climbers";
    // A copy without a contact name, so its header falls back to the handle.
    MessageRecord fromStranger = fromBo;
    fromStranger.contactName.clear();
    fromStranger.handle = "cy@example.org";
    // A message from the owner in the same group still leaves the group's name as the title.
    MessageRecord mine = fromBo;
    mine.isFromMe = 1;
    EXPECT_EQ(conversationTitle(std::vector<MessageRecord> {mine, fromBo}), QStringLiteral("Climbers"));
    EXPECT_EQ(bubbleOf(fromBo, ListWords {}).header, QStringLiteral("2020-01-01 10:00:00 Bo:"));
    EXPECT_EQ(bubbleOf(fromStranger, ListWords {}).header,
              QStringLiteral("2020-01-01 10:00:00 cy@example.org:"));
    // With no messages at all the title is empty. In a one-to-one chat with no contact name, the
    // title is the handle.
    EXPECT_EQ(conversationTitle(std::vector<MessageRecord> {}), QString());
    MessageRecord single {0, 1, 1, 7, "2020-01-01 10:00:00", "+1 555", "", "hi"};
    EXPECT_EQ(conversationTitle(std::vector<MessageRecord> {single}), QStringLiteral("+1 555"));

    // A WhatsApp chat record with a name gives that name as the title. With no chat and no sender
    // name, the message's push name is used.
    const auto chat =
        std::make_shared<const WhatsAppChatNames>(WhatsAppChatNames {"Ann,Bo", "1@s,2@s", "Friends"});
    WhatsAppMessage fromAnn;
    fromAnn.senderName = "Ann";
    fromAnn.chat = chat;
    EXPECT_EQ(conversationTitle(std::vector<WhatsAppMessage> {fromAnn}), QStringLiteral("Friends"));
    fromAnn.chat = nullptr;
    fromAnn.senderName.clear();
    fromAnn.pushName = "ann push";
    EXPECT_EQ(conversationTitle(std::vector<WhatsAppMessage> {fromAnn}), QStringLiteral("ann push"));

    // Shows the group in the list: the group's name in the title row, then a header per message
    // naming its sender.
    pane().setMode(true, false);
    pane().showConversation(std::vector<MessageRecord> {fromBo, fromStranger});
    runPendingEvents();
    ASSERT_EQ(list().rowCount(), 3);
    EXPECT_EQ(list().row(0).cells.at(0).text, QStringLiteral("Climbers"));
    ASSERT_NE(rowControl(1, "LblHeader"), nullptr);
    EXPECT_EQ(rowControl(1, "LblHeader")->text(), QStringLiteral("2020-01-01 10:00:00 Bo:"));
    EXPECT_EQ(rowControl(2, "LblHeader")->text(), QStringLiteral("2020-01-01 10:00:00 cy@example.org:"));
}

TEST_F(PreviewLook, AContactCardIsHeadedByTheNameElseTheCompanyElseANumberOrAddress)
{
    struct Case
    {
        const char* name;
        const char* company;
        const char* phone;
        const char* email;
        const char* homePage;
        const char* title;
    };
    // Tests the fallback order with one case per step: name, company, phone, email, home page,
    // then the given default. A name of only spaces counts as no name, and of several phone lines
    // the first non-empty trimmed one is taken.
    const Case cases[] = {
        {"Ann Lee", "ACME", "+1 555", "a@x.org", "", "Ann Lee"},
        {"", "ACME GmbH", "+1 555", "a@x.org", "", "ACME GmbH"},
        {"  ", "", "\n +1 555 \n+1 666", "a@x.org", "", "+1 555"},
        {"", "", "", "a@x.org", "https://x.org", "a@x.org"},
        {"", "", "", "", "https://x.org", "https://x.org"},
        {"", "", "", "", "", "(none)"},
    };
    for (const Case& c : cases) {
        ContactRecord contact;
        contact.name = c.name;
        contact.organization = c.company;
        contact.phone = c.phone;
        contact.email = c.email;
        contact.homePage = c.homePage;
        EXPECT_EQ(contactTitle(contact, "(none)"), c.title) << c.title;
    }

    // As the reader gives it: the stand-in name is no title.
    ContactRecord companyOnly;
    // With unnamed set, the name field is not taken as a real name, and the card is headed by the
    // organization instead.
    companyOnly.name = "No Name";
    companyOnly.unnamed = true;
    companyOnly.organization = "Hillside Bakery";
    pane().setMode(true, false);
    pane().showContact(companyOnly);
    runPendingEvents();
    // In contact mode the list holds a single row, the card.
    toolkit::Control* card = toolkit::Control::of(list().row(0).content);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findControl(QStringLiteral("TxtUserName"))->text(), QStringLiteral("Hillside Bakery"));

    ContactRecord nothing;
    nothing.name = "No Name";
    nothing.unnamed = true;
    pane().showContact(nothing);
    runPendingEvents();
    card = toolkit::Control::of(list().row(0).content);
    ASSERT_NE(card, nullptr);
    // The no-name text comes from the shipped language and must not be empty, so the heading
    // always has words.
    const std::string noName = program.texts().section("PreviewProcessWnd").text("ContactNoName");
    ASSERT_FALSE(noName.empty());
    EXPECT_EQ(card->findControl(QStringLiteral("TxtUserName"))->text(), QString::fromStdString(noName))
        << "never blank";
}

} // namespace
} // namespace lumidex::app
