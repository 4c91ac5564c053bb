// The chat bubbles: their headers, the height rule and the rows made on view.
#include "app/ChatBubbles.h"

#include "app/PreviewColours.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/ListUI.h"
#include "toolkit/TextPainter.h"

#include <QElapsedTimer>
#include <QFontMetricsF>

#include <cmath>

namespace lumidex::app {

namespace {

const QString sendLayout = QStringLiteral("xml\\MessagesElementSend.xml");
const QString receiveLayout = QStringLiteral("xml\\MessagesElementRecv.xml");

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString headerOf(const std::string& date, bool fromMe, const std::string& name, const std::string& fallback)
{
    if (fromMe) {
        return fromUtf8(date) + QStringLiteral(" Me:");
    }
    return QStringLiteral("%1 %2:").arg(fromUtf8(date), fromUtf8(name.empty() ? fallback : name));
}

int countOf(const QString& text, const QString& part)
{
    int count = 0;
    for (qsizetype at = text.indexOf(part); at >= 0; at = text.indexOf(part, at + 1)) {
        ++count;
    }
    return count;
}

// The title line, with as many of its dashes taken off both ends as a narrow list needs to show
// it whole.
QString fittedTitle(const toolkit::ListUI& list, int width)
{
    QString title = QString::fromLatin1(ChatBubbles::titleText);
    while (title.startsWith(QLatin1String("--")) && list.cellWidthFor(title) > width) {
        title = title.mid(1, title.size() - 2);
    }
    return title;
}

} // namespace

ChatBubble bubbleOf(const MessageRecord& message)
{
    return {headerOf(message.dateText, message.isFromMe != 0, message.contactName, message.handle),
            fromUtf8(message.text), message.isFromMe != 0, message.isDeleted != 0};
}

ChatBubble bubbleOf(const WhatsAppMessage& message)
{
    return {headerOf(message.dateText, message.isFromMe != 0, message.senderName, message.pushName),
            fromUtf8(message.text), message.isFromMe != 0, message.isDeleted != 0};
}

int blankLineCount(const QString& text)
{
    return countOf(text, QStringLiteral("\n\n")) + countOf(text, QStringLiteral("\r\n\r\n"));
}

int bubbleRowHeight(const QString& text, const BubbleMetrics& metrics, const toolkit::FontTable& fonts,
                    int listInnerWidth)
{
    const int room = listInnerWidth - metrics.rowInset.left() - metrics.rowInset.right() - 10 -
        metrics.textPadding.left() - metrics.textPadding.right();
    toolkit::TextStyle style;
    style.font = metrics.font;
    style.wrap = true;
    style.markup = false;
    style.align = Qt::AlignLeft | Qt::AlignTop;
    const int measured = std::min(measureMarkupText(text, style, fonts, std::max(1, room)).height(), 9999);
    const int bubble =
        measured + metrics.textPadding.top() + metrics.textPadding.bottom() + 20 + 30 * blankLineCount(text);
    return metrics.headerHeight + bubble + 5;
}

namespace {

// How long one slice of measuring may keep the event loop waiting.
constexpr qint64 sliceNanoseconds = 15'000'000;

} // namespace

ChatBubbles::ChatBubbles(toolkit::ListUI& list)
    : m_list(list)
{
    m_measuring.setInterval(0);
    QObject::connect(&m_measuring, &QTimer::timeout, [this] { measureSlice(); });
}

ChatBubbles::~ChatBubbles()
{
    m_list.setRowMaker(nullptr);
}

const BubbleMetrics& ChatBubbles::metricsOf(bool fromMe)
{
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

int ChatBubbles::measuredHeight(std::size_t bubble)
{
    const ChatBubble& shown = m_bubbles[bubble];
    return bubbleRowHeight(shown.text, metricsOf(shown.fromMe), m_list.resources().fonts, m_innerWidth);
}

int ChatBubbles::unmeasuredHeight(std::size_t bubble)
{
    // One line of text; the measuring slices put the real height in place.
    const BubbleMetrics& metrics = metricsOf(m_bubbles[bubble].fromMe);
    return metrics.headerHeight + metrics.lineHeight + metrics.textPadding.top() +
        metrics.textPadding.bottom() + 20 + 5;
}

void ChatBubbles::show(std::vector<ChatBubble> bubbles)
{
    m_measuring.stop();
    m_bubbles = std::move(bubbles);
    m_innerWidth = m_list.width() - m_list.inset().left() - m_list.inset().right();
    std::vector<toolkit::ListRow> rows;
    rows.reserve(m_bubbles.size() + 1);
    toolkit::ListRow title;
    title.cells = {toolkit::ListCell {fittedTitle(m_list, m_innerWidth), toolkit::CellStyle::Centre, {}}};
    title.height = 20;
    title.selectable = false;
    title.textColor = previewColours::separator;
    rows.push_back(std::move(title));
    // The first screens are measured at once, the rest while the event loop runs.
    const int firstScreens = 3 * std::max(m_list.height(), 100);
    int measuredTop = 0;
    m_measured = 0;
    for (std::size_t index = 0; index < m_bubbles.size(); ++index) {
        toolkit::ListRow row;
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
    m_list.setRowMaker(nullptr);
    m_bubbles.clear();
    m_measured = 0;
}

toolkit::Control* ChatBubbles::makeRow(int index)
{
    if (index < 1 || index > static_cast<int>(m_bubbles.size())) {
        return nullptr;
    }
    const ChatBubble& bubble = m_bubbles[static_cast<std::size_t>(index - 1)];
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
        if (bubble.deleted) {
            text->setTextColor(previewColours::deleted);
        }
    }
    return row;
}

} // namespace lumidex::app
