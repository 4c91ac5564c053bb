// An image reference of a layout: "file='Controls.png' source='l,t,r,b' dest='l,t,r,b'
// corner='l,t,r,b'", or a bare file name for the whole picture. source picks a rectangle of the
// file, dest says where inside the control it goes (else it fills the control), corner gives
// nine-patch borders that keep their size while the middle stretches.
#pragma once

#include <QMargins>
#include <QRect>
#include <QString>

#include <optional>

namespace lumidex::toolkit {

struct ImageSpec
{
    QString file;
    std::optional<QRect> source; // in the picture's pixels; whole picture when absent
    std::optional<QRect> dest;   // relative to the control's top-left corner
    QMargins corners;            // nine-patch borders, in source pixels
    int alpha = 255;             // 0..255, from fade='N'

    bool isEmpty() const { return file.isEmpty(); }
    bool operator==(const ImageSpec&) const = default;
};

// Parses an image reference. Contract: an empty text gives an empty imageSpec; a text without any
// key='value' pair is taken as a bare file name; an unknown key or a malformed rectangle is
// skipped and named in `problem` (the rest still counts); a imageSpec without file is empty.
ImageSpec parseImageSpec(const QString& text, QString* problem = nullptr);

} // namespace lumidex::toolkit
