// The chat bubbles of the preview pane: a conversation of messages or of WhatsApp messages as a
// column of bubbles in the list "MessagesList", under a title row. Sent messages are made from
// "xml\MessagesElementSend.xml", received ones from "xml\MessagesElementRecv.xml" (a header
// line and the bubble). Every row's height follows the bubble rule below. The first screens of
// a conversation are measured when it is shown; the rest start with the height of one line and
// are measured in short slices while the event loop runs, so a conversation of tens of
// thousands of messages shows at once. A row's controls are made only while it is on view, so
// it also scrolls as quickly as a short one.
#pragma once

#include "records/Records.h"
#include "records/WhatsAppRecords.h"

#include <QFont>
#include <QMargins>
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
};

// The bubble of a message: sent ones are headed "<date> Me:", received ones "<date> <name>:" with
// the contact's name, or the handle when no name was matched ("Unknown" stays as it is).
ChatBubble bubbleOf(const MessageRecord& message);
// WhatsApp: the sender's name, or the push name when there is none.
ChatBubble bubbleOf(const WhatsAppMessage& message);

// How often a blank line ("\n\n" or "\r\n\r\n") occurs in `text`, overlapping occurrences
// counted: each adds 30 to a bubble's height.
int blankLineCount(const QString& text);

// What the bubble rule needs of a bubble template.
struct BubbleMetrics
{
    QFont font;           // the bubble's font
    QMargins textPadding; // the bubble's text padding
    QMargins rowInset;    // the row's own padding
    int headerHeight = 0; // the header line's height
    int lineHeight = 0;   // one line of the bubble's font
};

// The height of a bubble's row in a list whose width less its inset is `listInnerWidth`:
// the text measured word-wrapped at the room the bubble leaves it (the width less the row's
// padding, 10 and the bubble's text padding; 9999 high), plus the text padding, 20, and 30 for
// each blank line; then the header line and 5.
int bubbleRowHeight(const QString& text, const BubbleMetrics& metrics, const toolkit::FontTable& fonts,
                    int listInnerWidth);

class ChatBubbles
{
public:
    static constexpr const char* titleText = "-------------------- Messages --------------------";

    explicit ChatBubbles(toolkit::ListUI& list);
    ~ChatBubbles();
    ChatBubbles(const ChatBubbles&) = delete;
    ChatBubbles& operator=(const ChatBubbles&) = delete;

    // Replaces the list's rows with the title row and one row per bubble, in order. GUI thread.
    void show(std::vector<ChatBubble> bubbles);
    // Forgets the bubbles; the list's rows stay until the list is emptied.
    void clear();
    // Whether every row has its measured height.
    bool isMeasured() const { return m_measured >= m_bubbles.size(); }

private:
    const BubbleMetrics& metricsOf(bool fromMe);
    int measuredHeight(std::size_t bubble);
    int unmeasuredHeight(std::size_t bubble);
    void measureSlice();
    toolkit::Control* makeRow(int index);

    toolkit::ListUI& m_list;
    std::vector<ChatBubble> m_bubbles;
    int m_innerWidth = 0;       // the list's width less its inset, when the bubbles were shown
    std::size_t m_measured = 0; // the bubbles measured so far, from the first on
    QTimer m_measuring;
    std::optional<BubbleMetrics> m_sendMetrics;
    std::optional<BubbleMetrics> m_receiveMetrics;
};

} // namespace lumidex::app
