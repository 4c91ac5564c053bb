// Decoding, caching and drawing of skin pictures.
#include "toolkit/SkinImages.h"

#include "toolkit/SkinPackage.h"

#include <cstdio>

namespace lumidex::toolkit {

SkinImages::SkinImages(const SkinPackage& package)
    : m_package(package)
{ }

QImage SkinImages::image(const QString& file) const
{
    const QString key = SkinPackage::lookupKey(file);
    const std::lock_guard lock(m_mutex);
    if (const auto found = m_cache.find(key); found != m_cache.end()) {
        return found->second;
    }
    QImage decoded;
    if (const std::optional<QByteArray> bytes = m_package.read(file)) {
        decoded = QImage::fromData(*bytes);
        if (decoded.isNull()) {
            std::fprintf(stderr, "skin: '%s' in the skin package is not a picture\n", qUtf8Printable(file));
        } else {
            decoded = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
    } else {
        std::fprintf(stderr, "skin: picture '%s' is not in the skin package\n", qUtf8Printable(file));
    }
    m_cache.emplace(key, decoded);
    return decoded;
}

SkinImages& SkinImages::embedded()
{
    static SkinImages images(SkinPackage::embedded());
    return images;
}

namespace {

// The source rectangle of a imageSpec, clipped to the picture; empty when nothing is left.
QRect sourceRect(const ImageSpec& imageSpec, const QImage& picture)
{
    const QRect whole = picture.rect();
    return imageSpec.source ? imageSpec.source->intersected(whole) : whole;
}

void paintNinePatch(QPainter& painter, const QRect& target, const QImage& picture, const QRect& source,
                    QMargins corners)
{
    // Corners larger than the source or the target would overlap; shrink them to fit.
    corners.setLeft(std::min({corners.left(), source.width() / 2, target.width() / 2}));
    corners.setRight(std::min({corners.right(), source.width() / 2, target.width() / 2}));
    corners.setTop(std::min({corners.top(), source.height() / 2, target.height() / 2}));
    corners.setBottom(std::min({corners.bottom(), source.height() / 2, target.height() / 2}));

    const int sx[4] = {source.left(), source.left() + corners.left(), source.right() + 1 - corners.right(),
                       source.right() + 1};
    const int sy[4] = {source.top(), source.top() + corners.top(), source.bottom() + 1 - corners.bottom(),
                       source.bottom() + 1};
    const int tx[4] = {target.left(), target.left() + corners.left(), target.right() + 1 - corners.right(),
                       target.right() + 1};
    const int ty[4] = {target.top(), target.top() + corners.top(), target.bottom() + 1 - corners.bottom(),
                       target.bottom() + 1};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRect from(QPoint(sx[column], sy[row]), QPoint(sx[column + 1] - 1, sy[row + 1] - 1));
            const QRect to(QPoint(tx[column], ty[row]), QPoint(tx[column + 1] - 1, ty[row + 1] - 1));
            if (!from.isEmpty() && !to.isEmpty()) {
                painter.drawImage(to, picture, from);
            }
        }
    }
}

} // namespace

void paintImage(QPainter& painter, const QRect& target, const ImageSpec& imageSpec, const SkinImages& images)
{
    if (imageSpec.isEmpty() || target.isEmpty()) {
        return;
    }
    const QImage picture = images.image(imageSpec.file);
    if (picture.isNull()) {
        return;
    }
    const QRect source = sourceRect(imageSpec, picture);
    if (source.isEmpty()) {
        return;
    }
    const QRect where = imageSpec.dest ? imageSpec.dest->translated(target.topLeft()) : target;
    const qreal oldOpacity = painter.opacity();
    painter.setOpacity(oldOpacity * imageSpec.alpha / 255.0);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (imageSpec.corners.isNull()) {
        painter.drawImage(where, picture, source);
    } else {
        paintNinePatch(painter, where, picture, source, imageSpec.corners);
    }
    painter.setOpacity(oldOpacity);
}

QImage cutImage(const ImageSpec& imageSpec, const SkinImages& images)
{
    if (imageSpec.isEmpty()) {
        return QImage();
    }
    const QImage picture = images.image(imageSpec.file);
    if (picture.isNull()) {
        return QImage();
    }
    const QRect source = sourceRect(imageSpec, picture);
    return source.isEmpty() ? QImage() : picture.copy(source);
}

} // namespace lumidex::toolkit
