// The chat bubbles of the preview pane: a conversation of messages or of WhatsApp messages as a
// column of bubbles in the list "MessagesList", under a title row. Sent messages are made from
// "xml\MessagesElementSend.xml", received ones from "xml\MessagesElementRecv.xml" (a header
// line and the bubble). Every row's height is measured when the conversation is shown, by the
// bubble rule below; a row's controls are made only while it is on view, so a conversation of
// tens of thousands of messages shows at once and scrolls smoothly.
#pragma once

#include "records/Records.h"
#include "records/WhatsAppRecords.h"

#include <QFont>
#include <QMargins>
#include <QString>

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

private:
    const BubbleMetrics& metricsOf(bool fromMe);
    toolkit::Control* makeRow(int index);

    toolkit::ListUI& m_list;
    std::vector<ChatBubble> m_bubbles;
    std::optional<BubbleMetrics> m_sendMetrics;
    std::optional<BubbleMetrics> m_receiveMetrics;
};

} // namespace lumidex::app
