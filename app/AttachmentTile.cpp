// The tiles are painted here rather than built from a row template: a thumbnail is a picture of
// the backup, which no skin image can name.
#include "app/AttachmentTile.h"

#include "store/SizeText.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lumidex::app {

namespace {

constexpr int thumbnailHeight = 120;
constexpr int chipHeight = 44;
constexpr int widestThumbnail = 160;
constexpr int widestChip = 240;
constexpr int corner = 10;
constexpr int glyphSide = 28;
constexpr int padding = 8;

const QColor sentChip(0xDD, 0xEB, 0xFD);
const QColor receivedChip(0xEE, 0xF1, 0xF5);
const QColor placeholder(0xE3, 0xE7, 0xEC);
const QColor glyphColour(0x2F, 0x7B, 0xF5);
const QColor nameColour(0x33, 0x33, 0x33);
const QColor detailColour(0x7A, 0x86, 0x96);
const QColor missingBorder(0xC3, 0xCA, 0xD3);

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool isPlayable(const MessageAttachment& attachment)
{
    return attachment.kind == AttachmentKind::Video || attachment.kind == AttachmentKind::Sound;
}

bool hasFile(const MessageAttachment& attachment)
{
    return attachment.kind != AttachmentKind::Location && attachment.kind != AttachmentKind::Contact;
}

} // namespace

int attachmentTileHeight(const MessageAttachment& attachment)
{
    return showsThumbnail(attachment) ? thumbnailHeight : chipHeight;
}

int attachmentTileWidth(const MessageAttachment& attachment, int widestBubble)
{
    return std::min(widestBubble, showsThumbnail(attachment) ? widestThumbnail : widestChip);
}

bool opensPreview(const MessageAttachment& attachment)
{
    return attachment.inBackup() && (attachment.kind == AttachmentKind::Picture || isPlayable(attachment));
}

bool showsThumbnail(const MessageAttachment& attachment)
{
    return attachment.kind == AttachmentKind::Picture && attachment.inBackup();
}

QString coordinatesText(double latitude, double longitude)
{
    return QStringLiteral("%1, %2").arg(latitude, 0, 'f', 5).arg(longitude, 0, 'f', 5);
}

QString contactNameOf(const MessageAttachment& attachment)
{
    const QString card = fromUtf8(attachment.contactCard);
    for (const QStringView line : QStringView(card).split(u'\n')) {
        const QStringView trimmed = line.trimmed();
        // "FN:" or "FN;CHARSET=UTF-8:" starts the formatted name.
        if (trimmed.startsWith(u"FN:", Qt::CaseInsensitive) ||
            trimmed.startsWith(u"FN;", Qt::CaseInsensitive)) {
            const qsizetype colon = trimmed.indexOf(u':');
            if (colon > 0 && colon + 1 < trimmed.size()) {
                return trimmed.mid(colon + 1).toString();
            }
        }
    }
    return fromUtf8(attachment.name);
}

AttachmentTile::AttachmentTile(QWidget& parent, const MessageAttachment& attachment,
                               const AttachmentWords& words, bool fromMe, int bubble, int index)
    : ControlWidget(&parent)
    , m_kind(attachment.kind)
    , m_fromMe(fromMe)
    , m_bubble(bubble)
    , m_index(index)
{
    setName(QString::fromLatin1(controlName));
    m_missing = hasFile(attachment) && !attachment.inBackup();
    m_opens = opensPreview(attachment);
    switch (attachment.kind) {
    case AttachmentKind::Location:
        m_glyph = Glyph::Place;
        m_firstLine = fromUtf8(attachment.name);
        if (attachment.latitude && attachment.longitude) {
            m_secondLine = coordinatesText(*attachment.latitude, *attachment.longitude);
        }
        if (m_firstLine.isEmpty()) {
            std::swap(m_firstLine, m_secondLine);
        }
        break;
    case AttachmentKind::Contact:
        m_glyph = Glyph::Person;
        m_firstLine = contactNameOf(attachment);
        break;
    default:
        m_glyph = isPlayable(attachment) && !m_missing ? Glyph::Play : Glyph::File;
        m_firstLine = fromUtf8(attachment.name);
        m_size = attachment.size; // written by setWords, in the language's numbers
        break;
    }
    if (showsThumbnail(attachment)) {
        m_glyph = Glyph::None;
        m_thumbnailPath = attachment.path;
    }
    if (m_opens) {
        setCursor(Qt::PointingHandCursor);
    }
    setWords(words);
}

void AttachmentTile::setWords(const AttachmentWords& words)
{
    if (m_missing) {
        m_secondLine = words.notInBackup;
    } else if (m_size > 0) {
        m_secondLine = QString::fromStdString(sizeText(static_cast<std::int64_t>(m_size), words.decimalMark));
    }
    if (m_opens) {
        setToolTip(m_kind == AttachmentKind::Picture     ? words.showPicture
                       : m_kind == AttachmentKind::Video ? words.playVideo
                                                         : words.playSound);
    }
    update();
}

void AttachmentTile::setThumbnail(const QImage& picture)
{
    m_thumbnail = picture;
    m_thumbnailFailed = picture.isNull();
    update();
}

void AttachmentTile::paintBackground(QPainter& painter)
{
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), corner, corner);
    if (!m_thumbnailPath.empty()) {
        // The picture stands on its own once it is there.
        if (m_thumbnail.isNull()) {
            painter.fillPath(outline, placeholder);
        }
        return;
    }
    painter.fillPath(outline, m_fromMe ? sentChip : receivedChip);
    if (m_missing) {
        painter.setPen(QPen(missingBorder, 1, Qt::DashLine));
        painter.drawPath(outline);
    }
}

void AttachmentTile::paintContent(QPainter& painter)
{
    if (!m_thumbnailPath.empty()) {
        if (m_thumbnail.isNull()) {
            // The grey box until the picture is there; one that cannot be decoded shows its name.
            if (m_thumbnailFailed) {
                const QFontMetrics metrics(font());
                painter.setFont(font());
                painter.setPen(detailColour);
                painter.drawText(rect().adjusted(padding, 0, -padding, 0), Qt::AlignCenter,
                                 metrics.elidedText(m_firstLine, Qt::ElideMiddle, width() - 2 * padding));
            }
            return;
        }
        // Drawn whole at the top of the tile, on the side of its sender.
        const QSize shown = m_thumbnail.size().scaled(size(), Qt::KeepAspectRatio);
        const int left = m_fromMe ? width() - shown.width() : 0;
        const QRect target(QPoint(left, 0), shown);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(target), corner, corner);
        painter.save();
        painter.setClipPath(clip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, m_thumbnail);
        painter.restore();
        return;
    }
    const QRect glyphBox(padding, (height() - glyphSide) / 2, glyphSide, glyphSide);
    paintGlyph(painter, glyphBox);
    const int textLeft = glyphBox.right() + 1 + padding;
    const int textWidth = std::max(0, width() - textLeft - padding);
    const QFont nameFont = font();
    const QFontMetrics metrics(nameFont);
    const int lines = m_secondLine.isEmpty() ? 1 : 2;
    int top = (height() - lines * metrics.height()) / 2;
    painter.setFont(nameFont);
    painter.setPen(nameColour);
    painter.drawText(QRect(textLeft, top, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(m_firstLine, Qt::ElideMiddle, textWidth));
    if (lines == 2) {
        top += metrics.height();
        painter.setPen(detailColour);
        painter.drawText(QRect(textLeft, top, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(m_secondLine, Qt::ElideRight, textWidth));
    }
}

void AttachmentTile::paintGlyph(QPainter& painter, const QRect& box) const
{
    const QColor colour = m_missing ? detailColour : glyphColour;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const QRectF area(box);
    switch (m_glyph) {
    case Glyph::None:
        break;
    case Glyph::Play: {
        painter.drawEllipse(area);
        QPainterPath triangle;
        const QPointF centre = area.center();
        const qreal side = area.width() * 0.36;
        triangle.moveTo(centre.x() - side * 0.4, centre.y() - side * 0.6);
        triangle.lineTo(centre.x() + side * 0.7, centre.y());
        triangle.lineTo(centre.x() - side * 0.4, centre.y() + side * 0.6);
        triangle.closeSubpath();
        painter.fillPath(triangle, Qt::white);
        break;
    }
    case Glyph::File: {
        // A sheet with its top right corner folded.
        const QRectF sheet = area.adjusted(area.width() * 0.18, 0, -area.width() * 0.18, 0);
        const qreal fold = sheet.width() * 0.35;
        QPainterPath page;
        page.moveTo(sheet.topLeft());
        page.lineTo(sheet.right() - fold, sheet.top());
        page.lineTo(sheet.right(), sheet.top() + fold);
        page.lineTo(sheet.bottomRight());
        page.lineTo(sheet.bottomLeft());
        page.closeSubpath();
        painter.drawPath(page);
        break;
    }
    case Glyph::Place: {
        // A pin: a round head over a point.
        const qreal radius = area.width() * 0.32;
        const QPointF head(area.center().x(), area.top() + radius + 1);
        QPainterPath pin;
        pin.addEllipse(head, radius, radius);
        pin.moveTo(head.x() - radius * 0.8, head.y() + radius * 0.6);
        pin.lineTo(head.x(), area.bottom());
        pin.lineTo(head.x() + radius * 0.8, head.y() + radius * 0.6);
        pin.closeSubpath();
        painter.drawPath(pin.simplified());
        painter.setBrush(Qt::white);
        painter.drawEllipse(head, radius * 0.4, radius * 0.4);
        break;
    }
    case Glyph::Person: {
        const qreal radius = area.width() * 0.22;
        painter.drawEllipse(QPointF(area.center().x(), area.top() + radius + 1), radius, radius);
        painter.drawChord(QRectF(area.left() + 2, area.center().y(), area.width() - 4, area.height()), 0,
                          180 * 16);
        break;
    }
    }
    painter.restore();
}

void AttachmentTile::mousePressEvent(QMouseEvent* event)
{
    m_pressed = m_opens && event->button() == Qt::LeftButton;
    event->accept();
}

void AttachmentTile::mouseReleaseEvent(QMouseEvent* event)
{
    const bool clicked =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (clicked) {
        notify(toolkit::events::click, m_bubble, m_index);
    }
}

} // namespace lumidex::app
