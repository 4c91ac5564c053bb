// Writing GIF animations with giflib: one palette of up to 256 colours for all frames, chosen
// by popularity of 15-bit colours, each pixel mapped to its nearest palette colour.
#include "Art.h"

#include <algorithm>
#include <array>
#include <gif_lib.h>
#include <unordered_map>

namespace skinart {

namespace {

// Packs the top five bits of each channel into a 15-bit bucket: red in bits 10–14, green in 5–9,
// blue in 0–4. Alpha is ignored. For example (255, 128, 0) gives (31 << 10) | (16 << 5) | 0 =
// 32256.
int bucketOf(QRgb pixel)
{
    return ((qRed(pixel) >> 3) << 10) | ((qGreen(pixel) >> 3) << 5) | (qBlue(pixel) >> 3);
}

std::vector<QRgb> choosePalette(const std::vector<QImage>& frames)
{
    // There is one entry per possible bucket, holding its pixel count and its own bucket id, so
    // each id stays with its count after sorting.
    std::vector<std::pair<long, int>> counts(32768, {0, 0});
    for (int bucket = 0; bucket < 32768; ++bucket) {
        counts[static_cast<std::size_t>(bucket)].second = bucket;
    }
    for (const QImage& frame : frames) {
        for (int y = 0; y < frame.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            for (int x = 0; x < frame.width(); ++x) {
                ++counts[static_cast<std::size_t>(bucketOf(line[x]))].first;
            }
        }
    }
    // Sorts by count, most frequent first. std::sort is not stable, so buckets with equal counts
    // come out in unspecified order.
    std::sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<QRgb> colors;
    for (const auto& [count, bucket] : counts) {
        // Because the list is sorted, the first empty bucket means every later one is empty too.
        if (count == 0 || colors.size() == 256) {
            break;
        }
        // Turns a bucket back into the middle of its 8-value range per channel. For example 31 <<
        // 3 | 4 = 252 and 0 << 3 | 4 = 4.
        colors.push_back(
            qRgb(((bucket >> 10) & 31) << 3 | 4, ((bucket >> 5) & 31) << 3 | 4, (bucket & 31) << 3 | 4));
    }
    // Pads with white so the palette always has exactly 256 entries, which writeGif reads at
    // indices 0–255.
    colors.resize(256, qRgb(255, 255, 255));
    return colors;
}

// Linear search with squared differences weighted 3, 4 and 2 for red, green and blue. The strict <
// keeps the lowest index on ties. The largest possible distance, 255² × 9 = 585225, stays well
// under the 1 << 30 start value.
int nearest(const std::vector<QRgb>& colors, QRgb pixel)
{
    int best = 0;
    int bestDistance = 1 << 30;
    for (int index = 0; index < static_cast<int>(colors.size()); ++index) {
        const int dr = qRed(colors[static_cast<std::size_t>(index)]) - qRed(pixel);
        const int dg = qGreen(colors[static_cast<std::size_t>(index)]) - qGreen(pixel);
        const int db = qBlue(colors[static_cast<std::size_t>(index)]) - qBlue(pixel);
        const int distance = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = index;
        }
    }
    return best;
}

} // namespace

// Returns false for an empty frame list or for any giflib call that fails. Every frame is encoded
// at the first frame's width and height, and all frames share one global palette.
bool writeGif(const QString& path, const std::vector<QImage>& frames, int delayMs)
{
    if (frames.empty()) {
        return false;
    }
    std::vector<QImage> opaque;
    for (const QImage& frame : frames) {
        // RGB32 makes every pixel opaque, so transparency is lost. The output declares no
        // transparent colour.
        opaque.push_back(frame.convertToFormat(QImage::Format_RGB32));
    }
    const std::vector<QRgb> colors = choosePalette(opaque);
    std::array<GifColorType, 256> entries {};
    for (std::size_t index = 0; index < 256; ++index) {
        entries[index] = GifColorType {static_cast<GifByteType>(qRed(colors[index])),
                                       static_cast<GifByteType>(qGreen(colors[index])),
                                       static_cast<GifByteType>(qBlue(colors[index]))};
    }

    int error = 0;
    // Passing false for the existence test lets an existing file be overwritten.
    GifFileType* gif = EGifOpenFileName(path.toLocal8Bit().constData(), false, &error);
    if (gif == nullptr) {
        return false;
    }
    ColorMapObject* map = GifMakeMapObject(256, entries.data());
    const int width = opaque.front().width();
    const int height = opaque.front().height();
    // Selects GIF89, the version that defines the graphics control and application extensions
    // written below.
    EGifSetGifVersion(gif, true);
    // Writes an 8-bit colour resolution, background index 0 and the shared palette as the global
    // colour table. From here on, ok short-circuits every later step once one fails.
    bool ok = map != nullptr && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;

    // Loop for ever (the application extension that browsers and Qt understand).
    if (ok) {
        // Sub-block id 1, then the loop count as a little-endian 16-bit value; a count of 0 means
        // no limit.
        unsigned char loop[3] = {1, 0, 0};
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
            EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
            EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    // Caches each 24-bit colour's palette index across all frames, so nearest runs only once per
    // distinct colour.
    std::unordered_map<int, GifByteType> mapped;
    std::vector<GifByteType> row(static_cast<std::size_t>(width));
    for (const QImage& frame : opaque) {
        if (!ok) {
            break;
        }
        // GIF delays are in hundredths of a second, and integer division truncates: 55 ms becomes
        // 5, and anything under 10 ms becomes 0.
        GraphicsControlBlock control {DISPOSAL_UNSPECIFIED, false, delayMs / 10, NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < height; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                // Masks off the alpha byte so the cache key is just the RGB value.
                const int key = static_cast<int>(line[x] & 0xFFFFFFu);
                auto found = mapped.find(key);
                if (found == mapped.end()) {
                    found = mapped.emplace(key, static_cast<GifByteType>(nearest(colors, line[x]))).first;
                }
                row[static_cast<std::size_t>(x)] = found->second;
            }
            // A failed row clears ok, which ends both this row loop and the frame loop.
            ok = EGifPutLine(gif, row.data(), width) == GIF_OK;
        }
    }
    // Closing runs even after a failure. A failed close also makes the result false.
    if (EGifCloseFile(gif, &error) != GIF_OK) {
        ok = false;
    }
    GifFreeMapObject(map);
    return ok;
}

} // namespace skinart
