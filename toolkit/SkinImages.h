// Pictures of the skin package, decoded once and kept for the life of the process, and the one
// routine that draws an ImageSpec into a control: source rectangle, destination, nine-patch
// corners and fade. A picture that the package lacks or cannot decode is drawn as nothing and
// reported once on stderr.
#pragma once

#include "toolkit/ImageSpec.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include <mutex>
#include <unordered_map>

namespace lumidex::toolkit {

class SkinPackage;

class SkinImages
{
public:
    explicit SkinImages(const SkinPackage& package);

    // The decoded picture, or a null image when the package has no such file or it is not a
    // picture. Safe to call from any thread.
    QImage image(const QString& file) const;

    // The images of the embedded package.
    static SkinImages& embedded();

private:
    const SkinPackage& m_package;
    mutable std::mutex m_mutex;
    mutable std::unordered_map<QString, QImage> m_cache;
};

// Draws `imageSpec` into `target` (the control's rectangle): the source part of the picture goes to
// dest (relative to target's top-left) or fills target; corners are kept unscaled. Nothing is
// drawn for an empty imageSpec, a missing picture or a source outside the picture.
void paintImage(QPainter& painter, const QRect& target, const ImageSpec& imageSpec,
                const SkinImages& images = SkinImages::embedded());

// The part of the picture that `imageSpec` selects, at its own size; null when there is none.
QImage cutImage(const ImageSpec& imageSpec, const SkinImages& images = SkinImages::embedded());

} // namespace lumidex::toolkit
