// The bounded walk to the data of grid and overlay items: the top-level boxes up to meta, its
// children iinf, iloc and idat (the first of each, as libheif takes them), the item entries of
// iinf and the item locations of iloc. Nothing is recursed into, and every loop moves on by at
// least one box header or one entry of bytes it has checked.
#include "media/HeifCanvases.h"

#include "media/HeifPicture.h"
#include "platform/ResultCodes.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace lumidex::media {

namespace {

// An iPhone photo has one grid and perhaps a second for its thumbnail, and some fifty items in
// all (the tiles, the thumbnail, the metadata); files with far more are refused, not walked.
constexpr std::size_t largestDerivedItemCount = 1024;
constexpr std::uint64_t largestLocatedItemCount = 1 << 16;

// The item data that holds a canvas size: an overlay's comes after its version, flags and fill
// colour; a grid's after its version, flags and tile counts. Both sizes are 16 or 32 bits each.
constexpr std::size_t overlaySizeAt = 2 + 8;
constexpr std::size_t gridSizeAt = 4;
constexpr std::size_t canvasDataLength = overlaySizeAt + 2 * 4;

struct BoxView
{
    std::string_view type;
    std::size_t content = 0; // first byte after the size and type
    std::size_t end = 0;
};

struct DerivedItem
{
    std::uint32_t id = 0;
    bool overlay = false;
};

// Reads big-endian numbers from a checked position that moves along. Once a read reaches past
// the end, every later one fails too, so a caller may check only the last value it needs.
class Cursor
{
public:
    Cursor(std::string_view bytes, std::size_t at, std::size_t end)
        : m_bytes(bytes.substr(0, end))
        , m_at(at)
    { }

    // A number of `length` bytes (0 to 8); nothing when it reaches past the end.
    std::optional<std::uint64_t> next(std::size_t length)
    {
        if (m_failed || m_at > m_bytes.size() || length > m_bytes.size() - m_at || length > 8) {
            m_failed = true;
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (std::size_t index = 0; index < length; ++index) {
            value = value << 8 | static_cast<std::uint8_t>(m_bytes[m_at + index]);
        }
        m_at += length;
        return value;
    }

    void skip(std::size_t length) { next(length); }

    bool ok() const { return !m_failed; }

    std::size_t at() const { return m_at; }

private:
    std::string_view m_bytes;
    std::size_t m_at;
    bool m_failed = false;
};

// The box whose header is at `at`; nothing when its header or body reaches past `end`.
std::optional<BoxView> boxAt(std::string_view file, std::size_t at, std::size_t end)
{
    Cursor cursor(file, at, end);
    const std::optional<std::uint64_t> size32 = cursor.next(4);
    if (!size32 || !cursor.next(4)) {
        return std::nullopt;
    }
    std::uint64_t size = *size32;
    if (size == 1) {
        const std::optional<std::uint64_t> size64 = cursor.next(8);
        if (!size64) {
            return std::nullopt;
        }
        size = *size64;
    } else if (size == 0) {
        size = end - at; // the box runs to the end of its parent
    }
    const std::size_t headerLength = cursor.at() - at;
    if (size < headerLength || size > end - at) {
        return std::nullopt;
    }
    return BoxView {file.substr(at + 4, 4), cursor.at(), at + static_cast<std::size_t>(size)};
}

struct MetaChildren
{
    std::optional<BoxView> iinf;
    std::optional<BoxView> iloc;
    std::optional<BoxView> idat;
};

// The first meta box at the top level of the file, or nothing. False when a top-level box before
// it does not fit in the file.
bool findMeta(std::string_view file, std::optional<BoxView>& meta)
{
    for (std::size_t at = 0; at < file.size();) {
        const std::optional<BoxView> box = boxAt(file, at, file.size());
        if (!box) {
            return false;
        }
        if (box->type == "meta") {
            meta = box;
            return true;
        }
        at = box->end;
    }
    return true;
}

// The children of a full box start after its version and flags.
bool findMetaChildren(std::string_view file, const BoxView& meta, MetaChildren& children)
{
    if (meta.end - meta.content < 4) {
        return false;
    }
    for (std::size_t at = meta.content + 4; at < meta.end;) {
        const std::optional<BoxView> box = boxAt(file, at, meta.end);
        if (!box) {
            return false;
        }
        std::optional<BoxView>* slot = box->type == "iinf" ? &children.iinf
            : box->type == "iloc"                          ? &children.iloc
            : box->type == "idat"                          ? &children.idat
                                                           : nullptr;
        if (slot && !*slot) {
            *slot = box;
        }
        at = box->end;
    }
    return true;
}

// The grid and overlay items that iinf lists. Returns 0, PictureTooLarge for too many of them,
// or PictureUnreadable for an entry that does not fit.
std::int32_t findDerivedItems(std::string_view file, const BoxView& iinf, std::vector<DerivedItem>& items)
{
    Cursor header(file, iinf.content, iinf.end);
    const std::optional<std::uint64_t> version = header.next(1);
    header.skip(3);
    if (!version || !header.next(*version == 0 ? 2 : 4)) {
        return result::PictureUnreadable;
    }
    for (std::size_t at = header.at(); at < iinf.end;) {
        const std::optional<BoxView> box = boxAt(file, at, iinf.end);
        if (!box) {
            return result::PictureUnreadable;
        }
        at = box->end;
        Cursor entry(file, box->content, box->end);
        const std::optional<std::uint64_t> entryVersion = entry.next(1);
        if (box->type != "infe" || !entryVersion || *entryVersion < 2) {
            continue; // entries before version 2 name no item type
        }
        entry.skip(3);
        const std::optional<std::uint64_t> id = entry.next(*entryVersion == 2 ? 2 : 4);
        entry.skip(2); // item_protection_index
        if (!id || !entry.ok() || entry.at() + 4 > box->end) {
            return result::PictureUnreadable;
        }
        const std::string_view type = file.substr(entry.at(), 4);
        if (type != "grid" && type != "iovl") {
            continue;
        }
        if (items.size() == largestDerivedItemCount) {
            return result::PictureTooLarge;
        }
        items.push_back({static_cast<std::uint32_t>(*id), type == "iovl"});
    }
    return 0;
}

// Appends to `data` what an extent holds, up to canvasDataLength bytes in all: construction
// method 0 reads the file, 1 the idat box; other methods and extents outside their source add
// nothing (libheif cannot read them either).
void appendExtent(std::string_view file, const std::optional<BoxView>& idat, std::uint64_t method,
                  std::uint64_t offset, std::uint64_t length, std::string& data)
{
    std::string_view source;
    if (method == 0) {
        source = file;
    } else if (method == 1 && idat) {
        source = file.substr(idat->content, idat->end - idat->content);
    } else {
        return;
    }
    if (offset > source.size()) {
        return;
    }
    const std::uint64_t available = source.size() - offset;
    const std::uint64_t taken = length == 0 ? available : std::min(length, available);
    const std::size_t wanted = canvasDataLength - std::min(canvasDataLength, data.size());
    data.append(source.substr(static_cast<std::size_t>(offset),
                              static_cast<std::size_t>(std::min<std::uint64_t>(taken, wanted))));
}

// Whether the canvas that a grid's or overlay's data declares exceeds largestPicturePixels. Data
// too short to declare one passes: libheif refuses it.
bool canvasTooLarge(const std::string& data, bool overlay)
{
    if (data.size() < 2) {
        return false;
    }
    const std::size_t fieldLength = (static_cast<std::uint8_t>(data[1]) & 1) ? 4 : 2;
    Cursor fields(data, overlay ? overlaySizeAt : gridSizeAt, data.size());
    const std::optional<std::uint64_t> width = fields.next(fieldLength);
    const std::optional<std::uint64_t> height = fields.next(fieldLength);
    return width && height && *width * *height > largestPicturePixels;
}

// Walks the locations in iloc and checks the canvas of every derived item among them.
std::int32_t checkItemLocations(std::string_view file, const MetaChildren& boxes,
                                const std::vector<DerivedItem>& items)
{
    Cursor cursor(file, boxes.iloc->content, boxes.iloc->end);
    const std::optional<std::uint64_t> version = cursor.next(1);
    cursor.skip(3);
    const std::optional<std::uint64_t> lengths = cursor.next(2);
    if (!lengths || *version > 2) {
        return result::PictureUnreadable;
    }
    const bool indexed = *version == 1 || *version == 2;
    const std::size_t offsetLength = (*lengths >> 12) & 0x0F;
    const std::size_t lengthLength = (*lengths >> 8) & 0x0F;
    const std::size_t baseLength = (*lengths >> 4) & 0x0F;
    const std::size_t indexLength = indexed ? *lengths & 0x0F : 0;
    const std::size_t idLength = *version < 2 ? 2 : 4;
    const std::optional<std::uint64_t> itemCount = cursor.next(idLength);
    if (!itemCount) {
        return result::PictureUnreadable;
    }
    if (*itemCount > largestLocatedItemCount) {
        return result::PictureTooLarge;
    }
    for (std::uint64_t item = 0; item < *itemCount; ++item) {
        const std::optional<std::uint64_t> id = cursor.next(idLength);
        const std::optional<std::uint64_t> method =
            indexed ? cursor.next(2) : std::optional<std::uint64_t>(0);
        cursor.skip(2); // data_reference_index: checked as if in this file, the stricter reading
        const std::optional<std::uint64_t> base = cursor.next(baseLength);
        const std::optional<std::uint64_t> extentCount = cursor.next(2);
        if (!extentCount) {
            return result::PictureUnreadable;
        }
        const auto derived = std::find_if(items.begin(), items.end(),
                                          [&](const DerivedItem& candidate) { return candidate.id == *id; });
        // Extents of no length in the box are all the same one.
        const bool emptyExtents = indexLength + offsetLength + lengthLength == 0;
        const std::uint64_t extents = emptyExtents ? std::min<std::uint64_t>(*extentCount, 1) : *extentCount;
        std::string data;
        for (std::uint64_t extent = 0; extent < extents; ++extent) {
            cursor.skip(indexLength);
            const std::optional<std::uint64_t> offset = cursor.next(offsetLength);
            const std::optional<std::uint64_t> length = cursor.next(lengthLength);
            if (!length) {
                return result::PictureUnreadable;
            }
            if (derived != items.end() && *offset <= std::numeric_limits<std::uint64_t>::max() - *base) {
                appendExtent(file, boxes.idat, *method & 0x0F, *base + *offset, *length, data);
            }
        }
        if (derived != items.end() && canvasTooLarge(data, derived->overlay)) {
            return result::PictureTooLarge;
        }
    }
    return 0;
}

} // namespace

std::int32_t checkDerivedCanvases(std::string_view file)
{
    std::optional<BoxView> meta;
    if (!findMeta(file, meta)) {
        return result::PictureUnreadable;
    }
    MetaChildren boxes;
    if (!meta) {
        return 0;
    }
    if (!findMetaChildren(file, *meta, boxes)) {
        return result::PictureUnreadable;
    }
    if (!boxes.iinf || !boxes.iloc) {
        return 0;
    }
    std::vector<DerivedItem> items;
    if (const std::int32_t code = findDerivedItems(file, *boxes.iinf, items); code != 0 || items.empty()) {
        return code;
    }
    return checkItemLocations(file, boxes, items);
}

} // namespace lumidex::media
