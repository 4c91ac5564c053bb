// skinart draws every picture of the skin package with QPainter, in one flat style: the brand
// blue, soft greys, rounded corners and white line glyphs. This header names the pictures and
// the drawing helpers they share; the regions of the pictures are listed in toolkit/LAYOUTS.md.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <vector>

namespace skinart {

namespace palette {
inline const QColor blue(0x3C, 0x98, 0xF3);
inline const QColor blueHot(0x5A, 0xAA, 0xF6);
inline const QColor bluePushed(0x2B, 0x7F, 0xD6);
inline const QColor blueDeep(0x1F, 0x6F, 0xC5);
inline const QColor blueTint(0xE1, 0xEE, 0xFC);
inline const QColor text(0x33, 0x33, 0x33);
inline const QColor grey(0x8A, 0x96, 0xA6);
inline const QColor line(0xD5, 0xDB, 0xE3);
inline const QColor surface(0xF5, 0xF7, 0xFA);
inline const QColor disabled(0xC9, 0xD1, 0xDB);
inline const QColor orange(0xF3, 0x73, 0x02);
inline const QColor red(0xE5, 0x48, 0x4D);
inline const QColor green(0x2F, 0xB6, 0x7C);
inline const QColor whatsapp(0x25, 0xD3, 0x66);
inline const QColor amber(0xF5, 0xA6, 0x23);
inline const QColor violet(0x7C, 0x5C, 0xFC);
} // namespace palette

// A transparent ARGB picture.
QImage blankImage(int width, int height);

// A painter with antialiasing on.
void prepare(QPainter& painter);

// Rounded rectangle of the box l,t,r,b (edge coordinates) filled and optionally outlined.
void roundedBox(QPainter& painter, const QRectF& box, qreal radius, const QColor& fill,
                const QColor& outline = QColor(), qreal outlineWidth = 1.0);

// A pen for line glyphs.
QPen glyphPen(const QColor& color, qreal width = 1.6);

// Glyphs drawn inside `box`, in `color`.
void drawCamera(QPainter& painter, const QRectF& box, const QColor& color);
void drawCloud(QPainter& painter, const QRectF& box, const QColor& color);
void drawPicture(QPainter& painter, const QRectF& box, const QColor& color);
void drawPlay(QPainter& painter, const QRectF& box, const QColor& color);
void drawSound(QPainter& painter, const QRectF& box, const QColor& color);
// The two rings of a Live Photo: a solid inner one inside a dotted outer one.
void drawLiveRings(QPainter& painter, const QRectF& box, const QColor& color);
void drawBubble(QPainter& painter, const QRectF& box, const QColor& color);
void drawPaperclip(QPainter& painter, const QRectF& box, const QColor& color);
void drawPerson(QPainter& painter, const QRectF& box, const QColor& color);
void drawHandset(QPainter& painter, const QRectF& box, const QColor& color);
void drawNote(QPainter& painter, const QRectF& box, const QColor& color);
void drawFolder(QPainter& painter, const QRectF& box, const QColor& color);
// The reels of a tape: two rings joined by a line (voicemail).
void drawVoicemail(QPainter& painter, const QRectF& box, const QColor& color);
// Two ticked rows of a list (reminders).
void drawChecklist(QPainter& painter, const QRectF& box, const QColor& color);
// A calendar page with its rings and a grid of days.
void drawCalendar(QPainter& painter, const QRectF& box, const QColor& color);
void drawMicrophone(QPainter& painter, const QRectF& box, const QColor& color);
// A compass: its ring and its needle (Safari).
void drawCompass(QPainter& painter, const QRectF& box, const QColor& color);
// A page with a folded corner and lines of text.
void drawDocument(QPainter& painter, const QRectF& box, const QColor& color);
void drawPhone(QPainter& painter, const QRectF& box, const QColor& body, const QColor& screen);
void drawBackupDisk(QPainter& painter, const QRectF& box, const QColor& color, const QColor& accent);
void drawLock(QPainter& painter, const QRectF& box, const QColor& color);
void drawCross(QPainter& painter, const QRectF& box, const QColor& color, qreal width = 1.6);
void drawTick(QPainter& painter, const QRectF& box, const QColor& color, qreal width = 1.8);

// The pictures, each written into `folder` (with "MessageBox/" below it for the box icons).
bool writeControls(const QString& folder);
bool writeMainWnd(const QString& folder);
bool writeSmallPictures(const QString& folder);
bool writeAnimations(const QString& folder);

// Writes frames (all of one size, on an opaque background) as a looping GIF animation with
// `delayMs` between frames. False when the file cannot be written.
bool writeGif(const QString& path, const std::vector<QImage>& frames, int delayMs);

} // namespace skinart
