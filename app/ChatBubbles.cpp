// The chat bubbles: their headers, their sizes and the rows made on view.
#include "app/ChatBubbles.h"

#include "app/PreviewColours.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/GuiThread.h"
#include "toolkit/ListUI.h"
#include "toolkit/TextPainter.h"

#include <QElapsedTimer>
#include <QFontMetricsF>

#include <cmath>

namespace lumidex::app {

namespace {

// Row templates for sent and received bubbles; metricsOf reads each one once, and makeRow builds
// one per row that comes into view.
const QString sendLayout = QStringLiteral("xml\\MessagesElementSend.xml");
const QString receiveLayout = QStringLiteral("xml\\MessagesElementRecv.xml");

// Converts with the explicit size, so bytes after an embedded zero are kept too.
QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Own messages show the `me` word; others show `name`, or `fallback` when name is empty, so date
// "D", an empty name and fallback "x" give "D x:".
QString headerOf(const std::string& date, bool fromMe, const std::string& name, const std::string& fallback,
                 const std::string& me)
{
    if (fromMe) {
        return QStringLiteral("%1 %2:").arg(fromUtf8(date), fromUtf8(me));
    }
    return QStringLiteral("%1 %2:").arg(fromUtf8(date), fromUtf8(name.empty() ? fallback : name));
}

// The share of a row's width that a bubble may take, in percent.
constexpr int widestShare = 70;
// Room kept for the list's scroll bar, which takes its part of the rows' width once it shows.
constexpr int scrollBarAllowance = 10;

// The pointer refers into `messages` and is valid only as long as that vector is; senderName is
// preferred, and pushName is used when it is empty.
const std::string* firstReceivedName(const std::vector<WhatsAppMessage>& messages)
{
    for (const WhatsAppMessage& message : messages) {
        if (message.isFromMe == 0) {
            return message.senderName.empty() ? &message.pushName : &message.senderName;
        }
    }
    return nullptr;
}

} // namespace

ChatBubble bubbleOf(const MessageRecord& message, const ListWords& words)
{
    // A handle equal to unknownAddress falls back to the list's word for unknown, which the header
    // shows only when there is no contact name.
    const std::string& address = message.handle == unknownAddress ? words.unknown : message.handle;
    return {headerOf(message.dateText, message.isFromMe != 0, message.contactName, address, words.me),
            fromUtf8(message.text), message.isFromMe != 0, message.isDeleted != 0, message.attachments};
}

ChatBubble bubbleOf(const WhatsAppMessage& message, const ListWords& words)
{
    return {headerOf(message.dateText, message.isFromMe != 0, message.senderName, message.pushName, words.me),
            fromUtf8(message.text), message.isFromMe != 0, message.isDeleted != 0, message.attachments};
}

// Only the first message decides: a group's chat name, otherwise the contact name or, when that is
// empty, the handle.
QString conversationTitle(const std::vector<MessageRecord>& messages)
{
    if (messages.empty()) {
        return {};
    }
    const MessageRecord& first = messages.front();
    if (first.isGroup != 0) {
        return fromUtf8(first.chatName);
    }
    return fromUtf8(first.contactName.empty() ? first.handle : first.contactName);
}

// The first message's partner name comes first; otherwise the first received message's sender;
// empty when every message is from me.
QString conversationTitle(const std::vector<WhatsAppMessage>& messages)
{
    if (messages.empty()) {
        return {};
    }
    if (!messages.front().partnerName().empty()) {
        return fromUtf8(messages.front().partnerName());
    }
    const std::string* sender = firstReceivedName(messages);
    return sender != nullptr ? fromUtf8(*sender) : QString();
}

// With an inner width of 400 and row insets of 5 and 5, the row width is 400 - 10 - 10 = 380 and
// 70% of it is 266. The floor of padding plus one line height keeps a narrow list from giving a
// zero or negative width.
int widestBubble(const BubbleMetrics& metrics, int listInnerWidth)
{
    const int rowWidth =
        listInnerWidth - scrollBarAllowance - metrics.rowInset.left() - metrics.rowInset.right();
    const int narrowest = metrics.textPadding.left() + metrics.textPadding.right() + metrics.lineHeight;
    return std::max(narrowest, rowWidth * widestShare / 100);
}

BubbleSize bubbleSize(const QString& text, const BubbleMetrics& metrics, const toolkit::FontTable& fonts,
                      int listInnerWidth)
{
    const int horizontalPadding = metrics.textPadding.left() + metrics.textPadding.right();
    const int widest = widestBubble(metrics, listInnerWidth);
    // At least 1, so the text is never measured against a zero or negative wrap width.
    const int room = std::max(1, widest - horizontalPadding);
    toolkit::TextStyle style;
    style.font = metrics.font;
    style.wrap = true;
    style.markup = false;
    style.align = Qt::AlignLeft | Qt::AlignTop;
    const QSize measured = measureMarkupText(text, style, fonts, room);
    // The width is the measured text width, capped at the room, plus padding, and never less than
    // padding plus one line height (itself capped at the widest bubble).
    const int narrowest = std::min(widest, horizontalPadding + metrics.lineHeight);
    const int width = std::max(narrowest, std::min(measured.width(), room) + horizontalPadding);
    // The text height is capped at 9999 before padding is added; the row height then adds the
    // insets and the header.
    const int bubble =
        std::min(measured.height(), 9999) + metrics.textPadding.top() + metrics.textPadding.bottom();
    return {width, metrics.rowInset.top() + metrics.headerHeight + bubble + metrics.rowInset.bottom()};
}

int attachmentsHeight(const ChatBubble& bubble)
{
    // Each attachment adds the gap above its tile plus the tile's height; a bubble without
    // attachments gives 0.
    int height = 0;
    for (const MessageAttachment& attachment : attachmentsOf(bubble.attachments)) {
        height += attachmentTileGap + attachmentTileHeight(attachment);
    }
    return height;
}

namespace {

// Whether a bubble shows only its attachments: a message without text that has some.
bool onlyAttachments(const ChatBubble& bubble)
{
    return bubble.text.isEmpty() && !attachmentsOf(bubble.attachments).empty();
}

// How long one slice of measuring may keep the event loop waiting.
constexpr qint64 sliceNanoseconds = 15'000'000;

} // namespace

ChatBubbles::ChatBubbles(toolkit::ListUI& list)
    : m_list(list)
    , m_thumbnails([this](const std::string& path) {
        // On the loader's thread: the tiles belong to the GUI thread.
        toolkit::queueToGuiThread(m_deliveries, [this, path] { thumbnailReady(path); });
    })
{
    // With an interval of 0, the timer fires on each pass of the event loop while it is started,
    // and each firing runs one measuring slice.
    m_measuring.setInterval(0);
    QObject::connect(&m_measuring, &QTimer::timeout, [this] { measureSlice(); });
}

ChatBubbles::~ChatBubbles()
{
    // The installed row maker captures this, so it is removed before the object goes.
    m_list.setRowMaker(nullptr);
}

const BubbleMetrics& ChatBubbles::metricsOf(bool fromMe)
{
    // Cached per direction. The template row is built, read and its widget deleted; a template
    // without LblHeader or LblBubble leaves those values as BubbleMetrics defaults them.
    std::optional<BubbleMetrics>& metrics = fromMe ? m_sendMetrics : m_receiveMetrics;
    if (!metrics) {
        // Read from the template itself, so the rule follows the skin.
        toolkit::Control* row = m_list.buildTemplate(fromMe ? sendLayout : receiveLayout);
        metrics.emplace();
        if (const auto* container = dynamic_cast<const toolkit::ContainerUI*>(row)) {
            metrics->rowInset = container->inset();
        }
        if (const toolkit::Control* header = row->findControl(QStringLiteral("LblHeader"))) {
            metrics->headerHeight = header->hints().height;
        }
        if (const toolkit::Control* bubble = row->findControl(QStringLiteral("LblBubble"))) {
            metrics->font = bubble->font();
            metrics->textPadding = bubble->look().textPadding;
            metrics->lineHeight = static_cast<int>(std::ceil(QFontMetricsF(metrics->font).height()));
        }
        delete &row->widget();
    }
    return *metrics;
}

// Also records the bubble's width in m_widths; a non-zero width is what makeRow takes as the mark
// of a measured bubble.
int ChatBubbles::measuredHeight(std::size_t bubble)
{
    const ChatBubble& shown = m_bubbles[bubble];
    const BubbleMetrics& metrics = metricsOf(shown.fromMe);
    if (onlyAttachments(shown)) {
        // No text bubble: its width only marks the row as measured.
        m_widths[bubble] = widestBubble(metrics, m_innerWidth);
        return metrics.rowInset.top() + metrics.headerHeight + attachmentsHeight(shown) +
            metrics.rowInset.bottom();
    }
    const BubbleSize size = bubbleSize(shown.text, metrics, m_list.resources().fonts, m_innerWidth);
    m_widths[bubble] = size.width;
    return size.rowHeight + attachmentsHeight(shown);
}

int ChatBubbles::unmeasuredHeight(std::size_t bubble)
{
    // One line of text; the measuring slices put the real height in place.
    const ChatBubble& shown = m_bubbles[bubble];
    const BubbleMetrics& metrics = metricsOf(shown.fromMe);
    // An attachments-only bubble has no text part; any other bubble is estimated at one line plus
    // its vertical padding.
    const int text = onlyAttachments(shown)
        ? 0
        : metrics.lineHeight + metrics.textPadding.top() + metrics.textPadding.bottom();
    return metrics.rowInset.top() + metrics.headerHeight + text + attachmentsHeight(shown) +
        metrics.rowInset.bottom();
}

const MessageAttachment* ChatBubbles::attachment(std::size_t bubble, std::size_t index) const
{
    // Null for an out-of-range bubble or attachment index.
    if (bubble >= m_bubbles.size()) {
        return nullptr;
    }
    const std::vector<MessageAttachment>& attachments = attachmentsOf(m_bubbles[bubble].attachments);
    return index < attachments.size() ? &attachments[index] : nullptr;
}

void ChatBubbles::show(const QString& title, std::vector<ChatBubble> bubbles)
{
    // Before the bubbles are replaced, slicing stops, the conversation number rises and pending
    // thumbnail requests and waiting tiles are dropped.
    m_measuring.stop();
    ++m_conversationNumber;
    m_thumbnails.dropRequests();
    m_thumbnailTiles.clear();
    m_bubbles = std::move(bubbles);
    m_widths.assign(m_bubbles.size(), 0);
    // The inner width is taken once per conversation, and every later measurement of these bubbles
    // uses it.
    m_innerWidth = m_list.width() - m_list.inset().left() - m_list.inset().right();
    std::vector<toolkit::ListRow> rows;
    rows.reserve(m_bubbles.size() + 1);
    toolkit::ListRow titleRow;
    titleRow.cells = {toolkit::ListCell {title, toolkit::CellStyle::Centre, {}}};
    // Row 0 is a fixed, unselectable 24-pixel title; bubble i goes to row i + 1.
    titleRow.height = 24;
    titleRow.selectable = false;
    titleRow.textColor = previewColours::label;
    rows.push_back(std::move(titleRow));
    // The first screens are measured at once, the rest while the event loop runs.
    const int firstScreens = 3 * std::max(m_list.height(), 100);
    int measuredTop = 0;
    m_measured = 0;
    for (std::size_t index = 0; index < m_bubbles.size(); ++index) {
        toolkit::ListRow row;
        // Bubbles are measured exactly until their summed height reaches three list heights, with
        // the list height taken as at least 100: a 250-pixel list measures about 750 pixels at
        // once, and the rest get estimates.
        if (measuredTop < firstScreens) {
            row.height = measuredHeight(index);
            measuredTop += row.height;
            m_measured = index + 1;
        } else {
            row.height = unmeasuredHeight(index);
        }
        row.selectable = false;
        row.madeOnView = true;
        rows.push_back(std::move(row));
    }
    m_list.setRowMaker([this](int index) { return makeRow(index); });
    m_list.setRows(std::move(rows));
    if (!isMeasured()) {
        m_measuring.start();
    }
}

// Measures bubbles from m_measured onward until all are done or 15 ms have passed, then hands
// their heights to the list in one call starting at the matching row.
void ChatBubbles::measureSlice()
{
    QElapsedTimer slice;
    slice.start();
    const std::size_t first = m_measured;
    std::vector<int> heights;
    while (m_measured < m_bubbles.size() && slice.nsecsElapsed() < sliceNanoseconds) {
        heights.push_back(measuredHeight(m_measured));
        ++m_measured;
    }
    // Row 0 is the title: bubble i is row i + 1.
    m_list.setRowHeights(static_cast<int>(first) + 1, std::move(heights));
    if (isMeasured()) {
        m_measuring.stop();
    }
}

void ChatBubbles::clear()
{
    m_measuring.stop();
    ++m_conversationNumber;
    m_thumbnails.dropRequests();
    m_thumbnailTiles.clear();
    // The row maker is removed too, so no row is built from the cleared bubbles; the rows already
    // in the list are not touched here.
    m_list.setRowMaker(nullptr);
    m_bubbles.clear();
    m_widths.clear();
    m_measured = 0;
}

toolkit::Control* ChatBubbles::makeRow(int index)
{
    // `index` is a list row: the title row 0 and rows past the last bubble give null.
    if (index < 1 || index > static_cast<int>(m_bubbles.size())) {
        return nullptr;
    }
    const auto bubbleIndex = static_cast<std::size_t>(index - 1);
    // Measuring here fills in the width only; m_measured does not move, so the slices measure this
    // bubble again later and set its row height.
    if (m_widths[bubbleIndex] == 0) {
        // On view before the slices came to it: its height follows once they do.
        measuredHeight(bubbleIndex);
    }
    const ChatBubble& bubble = m_bubbles[bubbleIndex];
    toolkit::Control* row = m_list.buildTemplate(bubble.fromMe ? sendLayout : receiveLayout);
    // What a message holds is shown as it stands, whatever the skin says about markup.
    if (toolkit::Control* header = row->findControl(QStringLiteral("LblHeader"))) {
        header->applyAttribute(QStringLiteral("markup"), QStringLiteral("false"));
        header->setText(bubble.header);
    }
    if (toolkit::Control* text = row->findControl(QStringLiteral("LblBubble"))) {
        text->applyAttribute(QStringLiteral("markup"), QStringLiteral("false"));
        text->applyAttribute(QStringLiteral("wordwrap"), QStringLiteral("true"));
        text->setText(bubble.text);
        // The label's width is the bubble width from measuring.
        text->hints().width = m_widths[bubbleIndex];
        if (bubble.deleted) {
            text->setTextColor(previewColours::deleted);
        }
        if (onlyAttachments(bubble)) {
            text->setVisible(false);
        } else if (!attachmentsOf(bubble.attachments).empty()) {
            // The row is as high as its parts: the text takes its own height, not what is left.
            text->hints().height = measuredTextHeight(bubbleIndex);
        }
    }
    // Tiles may span the widest bubble width, whatever the text's own width is.
    addTiles(*row, bubbleIndex, widestBubble(metricsOf(bubble.fromMe), m_innerWidth));
    return row;
}

// The text part of the row height: bubbleSize's row height minus the insets and header, which is
// the text height plus its padding.
int ChatBubbles::measuredTextHeight(std::size_t bubble)
{
    const ChatBubble& shown = m_bubbles[bubble];
    const BubbleMetrics& metrics = metricsOf(shown.fromMe);
    const BubbleSize size = bubbleSize(shown.text, metrics, m_list.resources().fonts, m_innerWidth);
    return size.rowHeight - metrics.rowInset.top() - metrics.headerHeight - metrics.rowInset.bottom();
}

void ChatBubbles::addTiles(toolkit::Control& row, std::size_t bubble, int widest)
{
    const ChatBubble& shown = m_bubbles[bubble];
    const std::vector<MessageAttachment>& attachments = attachmentsOf(shown.attachments);
    // One tile per attachment on the row's widget, sized by the attachment's rules within
    // `widest`, with the gap as its top padding.
    for (std::size_t index = 0; index < attachments.size(); ++index) {
        const MessageAttachment& attachment = attachments[index];
        auto* tile = new AttachmentTile(row.widget(), attachment, m_words, shown.fromMe,
                                        static_cast<int>(bubble), static_cast<int>(index));
        tile->setResources(row.sharedResources());
        if (const toolkit::Control* text = row.findControl(QStringLiteral("LblBubble"))) {
            tile->applyAttribute(QStringLiteral("font"), QString::number(text->look().font));
        }
        tile->hints().width = attachmentTileWidth(attachment, widest);
        tile->hints().height = attachmentTileHeight(attachment);
        tile->hints().padding = QMargins(0, attachmentTileGap, 0, 0);
        // A cached thumbnail is set at once; otherwise the tile is requested and kept in
        // m_thumbnailTiles until thumbnailReady handles it.
        if (!tile->thumbnailPath().empty()) {
            if (const std::optional<QImage> picture = m_thumbnails.thumbnail(tile->thumbnailPath())) {
                tile->setThumbnail(*picture);
            } else {
                m_thumbnailTiles.emplace_back(tile);
                m_thumbnails.request(tile->thumbnailPath());
            }
        }
    }
}

void ChatBubbles::setWords(AttachmentWords words)
{
    m_words = std::move(words);
    // Only rows that have content now are updated; rows made later take m_words in addTiles. The
    // loop starts at 1 because row 0 is the title.
    for (int row = 1; row < m_list.rowCount(); ++row) {
        if (QWidget* content = m_list.row(row).content) {
            for (QObject* child : content->children()) {
                if (auto* tile = dynamic_cast<AttachmentTile*>(child)) {
                    tile->setWords(m_words);
                }
            }
        }
    }
}

void ChatBubbles::thumbnailReady(const std::string& path)
{
    // Tiles destroyed since their request are dropped first, so the loops below only see live
    // tiles.
    std::erase_if(m_thumbnailTiles, [](const QPointer<AttachmentTile>& tile) { return tile.isNull(); });
    for (const QPointer<AttachmentTile>& tile : m_thumbnailTiles) {
        if (tile->thumbnailPath() == path) {
            if (const std::optional<QImage> picture = m_thumbnails.thumbnail(path)) {
                tile->setThumbnail(*picture);
            }
        }
    }
    // Tiles of this path that now have a thumbnail or have failed stop waiting; any other tile
    // stays in the list for a later delivery.
    std::erase_if(m_thumbnailTiles, [&path](const QPointer<AttachmentTile>& tile) {
        return tile->thumbnailPath() == path && (tile->hasThumbnail() || tile->thumbnailFailed());
    });
}

} // namespace lumidex::app
