// The chat bubbles of the preview pane: a conversation of messages or of WhatsApp messages as a
// column of bubbles in the list "MessagesList", under a plain title row with the conversation's
// name. Sent messages are made from "xml\MessagesElementSend.xml" (their bubbles on the right),
// received ones from "xml\MessagesElementRecv.xml" (on the left): a header line and the bubble.
// A bubble is as wide as its text, at most 70% of the row, and as high as its text wrapped at
// that width. The first screens of a conversation are measured when it is shown; the rest start
// with the height of one line and are measured in short slices while the event loop runs, so a
// conversation of tens of thousands of messages shows at once. A row's controls are made only
// while it is on view, so it also scrolls as quickly as a short one.
//
// A message's attachments follow its bubble, one tile each (AttachmentTile), of a height fixed by
// their kind, so a row's height never waits for a picture; a message without text shows only
// its attachments. The thumbnails of the pictures on view are decoded off the GUI thread
// (ThumbnailLoader) and put into their tiles as they come.
#pragma once

#include "app/AttachmentTile.h"
#include "app/ListWords.h"
#include "app/ThumbnailLoader.h"
#include "records/Records.h"
#include "records/WhatsAppRecords.h"

#include <QFont>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>
#include <vector>

namespace lumidex::toolkit {
class Control;
class FontTable;
class ListUI;
} // namespace lumidex::toolkit

namespace lumidex::app {

struct ChatBubble
{
    QString header; // date and sender, e.g. "2020-01-01 10:00:00 Me:"
    QString text;
    bool fromMe = false;
    bool deleted = false;
    AttachmentList attachments {}; // shown below the text; null for none
};

// The bubble of a message: sent ones are headed "<date> <words.me>:", received ones
// "<date> <name>:" with the sender's contact name, or the sender's handle when no name was
// matched (`words.unknown` for a deleted message's party that no table names); in a group chat
// that is the member who wrote it, never the group.
ChatBubble bubbleOf(const MessageRecord& message, const ListWords& words);
// WhatsApp: the sender's name, or the push name when there is none.
ChatBubble bubbleOf(const WhatsAppMessage& message, const ListWords& words);

// The title row of a conversation: a group chat's name; else the other party's contact name, or
// the handle when no name was matched. Empty for no messages.
QString conversationTitle(const std::vector<MessageRecord>& messages);
// WhatsApp: the chat's partner or group name; else a received message's sender or push name.
QString conversationTitle(const std::vector<WhatsAppMessage>& messages);

// What the bubble rule needs of a bubble template.
struct BubbleMetrics
{
    QFont font;           // the bubble's font
    QMargins textPadding; // the bubble's text padding
    QMargins rowInset;    // the row's own padding
    int headerHeight = 0; // the header line's height
    int lineHeight = 0;   // one line of the bubble's font
};

// A bubble's width and its row's height.
struct BubbleSize
{
    int width = 0;
    int rowHeight = 0;
};

// The widest a bubble gets: 70% of the row's inner width (`listInnerWidth` less 10 for the scroll
// bar and the row's own padding), and never narrower than its text padding and one line's height.
int widestBubble(const BubbleMetrics& metrics, int listInnerWidth);

// The size of a bubble in a list whose width less its inset is `listInnerWidth`: the text is
// measured word-wrapped at the widest bubble less the text padding (9999 high at most); the
// bubble is that text and its padding, and its row the row's padding, the header line and the
// bubble. Every line counts, blank ones included.
BubbleSize bubbleSize(const QString& text, const BubbleMetrics& metrics, const toolkit::FontTable& fonts,
                      int listInnerWidth);

// The room the attachment tiles of a bubble take below its text: each tile and the gap above it.
int attachmentsHeight(const ChatBubble& bubble);

class ChatBubbles
{
public:
    explicit ChatBubbles(toolkit::ListUI& list);
    ~ChatBubbles();
    ChatBubbles(const ChatBubbles&) = delete;
    ChatBubbles& operator=(const ChatBubbles&) = delete;

    // Replaces the list's rows with the title row and one row per bubble, in order. GUI thread.
    void show(const QString& title, std::vector<ChatBubble> bubbles);
    // Forgets the bubbles; the list's rows stay until the list is emptied.
    void clear();
    // Whether every row has its measured height.
    bool isMeasured() const { return m_measured >= m_bubbles.size(); }
    // The words of the attachment tiles, those on view included.
    void setWords(AttachmentWords words);
    // Attachment `index` of bubble `bubble`; null when there is none. Counts the conversations
    // shown: an attachment asked for by a click names the conversation that was on view.
    const MessageAttachment* attachment(std::size_t bubble, std::size_t index) const;
    unsigned long long conversationNumber() const { return m_conversationNumber; }

private:
    const BubbleMetrics& metricsOf(bool fromMe);
    // Measures bubble `bubble`, keeps its width and returns its row's height.
    int measuredHeight(std::size_t bubble);
    int unmeasuredHeight(std::size_t bubble);
    void measureSlice();
    toolkit::Control* makeRow(int index);
    // The height of the text bubble of bubble `bubble`, padding included.
    int measuredTextHeight(std::size_t bubble);
    void addTiles(toolkit::Control& row, std::size_t bubble, int widest);
    // On the GUI thread: the thumbnail of `path` is known.
    void thumbnailReady(const std::string& path);

    toolkit::ListUI& m_list;
    std::vector<ChatBubble> m_bubbles;
    std::vector<int> m_widths;  // by bubble; 0 until measured
    int m_innerWidth = 0;       // the list's width less its inset, when the bubbles were shown
    std::size_t m_measured = 0; // the bubbles measured so far, from the first on
    QTimer m_measuring;
    std::optional<BubbleMetrics> m_sendMetrics;
    std::optional<BubbleMetrics> m_receiveMetrics;
    AttachmentWords m_words;
    unsigned long long m_conversationNumber = 0;
    std::vector<QPointer<AttachmentTile>> m_thumbnailTiles; // the tiles on view that wait or wait no more
    // Thumbnails travel to the GUI thread through this; queued ones are dropped with it.
    QObject m_deliveries;
    // Last: its thread ends before anything it reports to goes.
    ThumbnailLoader m_thumbnails;
};

} // namespace lumidex::app
