// One attachment in a chat bubble's row, below the message's text: a picture as its thumbnail
// (a grey box until the thumbnail is decoded), a sound or video as a play button with its name
// and size, any other file as a chip with its name and size, a shared place as its coordinates
// and a shared contact as its name. A file the backup lacks shows its name and "not in the
// backup" and takes no click. A click on one that can be previewed sends "click" with the
// bubble's and the attachment's index (wParam, lParam).
#pragma once

#include "records/MessageAttachments.h"
#include "toolkit/ControlWidget.h"

#include <QImage>
#include <QString>

namespace lumidex::app {

// The words a tile shows: "not in the backup" and the tooltips of what can be opened.
struct AttachmentWords
{
    QString notInBackup;
    QString showPicture;
    QString playVideo;
    QString playSound;
    char decimalMark = '.'; // before the decimals of a size
};

// The height of an attachment's tile, whatever its picture turns out to be, and its width in a
// row whose widest bubble is `widestBubble`.
int attachmentTileHeight(const MessageAttachment& attachment);
int attachmentTileWidth(const MessageAttachment& attachment, int widestBubble);
// The room kept above each tile, between it and what is above it.
constexpr int attachmentTileGap = 4;
// Whether a click on the attachment opens its preview: a picture, video or sound in the backup.
bool opensPreview(const MessageAttachment& attachment);
// Whether the tile shows a thumbnail of the attachment's stored file.
bool showsThumbnail(const MessageAttachment& attachment);
// A shared place's text: latitude and longitude in degrees, five decimals.
QString coordinatesText(double latitude, double longitude);
// The name to show for a shared contact: its vCard's formatted name, else the attachment's name.
QString contactNameOf(const MessageAttachment& attachment);

class AttachmentTile : public toolkit::ControlWidget
{
public:
    static constexpr const char* controlName = "BtnAttachment";

    AttachmentTile(QWidget& parent, const MessageAttachment& attachment, const AttachmentWords& words,
                   bool fromMe, int bubble, int index);

    // Another language's words, for a tile on view.
    void setWords(const AttachmentWords& words);
    void setThumbnail(const QImage& picture);
    bool hasThumbnail() const { return !m_thumbnail.isNull(); }
    bool thumbnailFailed() const { return m_thumbnailFailed; }
    // The stored file whose thumbnail this tile shows; empty for none.
    const std::string& thumbnailPath() const { return m_thumbnailPath; }
    // The texts it shows, first line first.
    QString firstLine() const { return m_firstLine; }
    QString secondLine() const { return m_secondLine; }
    bool blocksCaptionDrag() const override { return true; }

protected:
    void paintBackground(QPainter& painter) override;
    void paintContent(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Glyph
    {
        None,
        Play,
        File,
        Place,
        Person
    };

    void paintGlyph(QPainter& painter, const QRect& box) const;

    AttachmentKind m_kind = AttachmentKind::Other;
    Glyph m_glyph = Glyph::None;
    QString m_firstLine;
    QString m_secondLine;
    std::string m_thumbnailPath;
    QImage m_thumbnail;
    bool m_thumbnailFailed = false;
    bool m_fromMe = false;
    bool m_missing = false;
    std::uint64_t m_size = 0; // bytes shown under the name; 0: none
    bool m_opens = false;
    bool m_pressed = false;
    int m_bubble = 0;
    int m_index = 0;
};

} // namespace lumidex::app
