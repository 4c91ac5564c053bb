// A binary property list is 8 header bytes, the objects, an offset table of `objectCount`
// big-endian offsets of `offsetSize` bytes, and a 32-byte trailer: 6 unused bytes, offsetSize,
// referenceSize, objectCount, topObject and the table's offset (the last three 64-bit big-endian).
// An object starts with a marker byte: its type in the high nibble, a small count in the low one
// (0xF: the count follows as an integer object). Arrays and sets hold `count` references,
// dictionaries `count` key references and then `count` value references.
#include "platform/PropertyListShape.h"

#include <optional>
#include <vector>

namespace lumidex::platform {

namespace {

constexpr std::size_t headerSize = 8;
constexpr std::size_t trailerSize = 32;

std::uint64_t bigEndian(std::string_view bytes, std::size_t at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t index = 0; index < width; ++index) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + index]);
    }
    return value;
}

// One object as far as the tree's shape needs it.
struct ObjectExtent
{
    std::size_t referencesAt = 0; // where its references start
    std::uint64_t references = 0; // how many it holds (0 for a value)
    std::uint64_t valueBytes = 0; // the bytes of its value
};

class BinaryShape
{
public:
    BinaryShape(std::string_view bytes, const PropertyListLimits& limits)
        : m_bytes(bytes)
        , m_limits(limits)
    { }

    bool fits()
    {
        if (m_bytes.size() < headerSize + trailerSize) {
            return false;
        }
        const std::size_t trailer = m_bytes.size() - trailerSize;
        m_offsetSize = static_cast<unsigned char>(m_bytes[trailer + 6]);
        m_referenceSize = static_cast<unsigned char>(m_bytes[trailer + 7]);
        const std::uint64_t objectCount = bigEndian(m_bytes, trailer + 8, 8);
        const std::uint64_t topObject = bigEndian(m_bytes, trailer + 16, 8);
        const std::uint64_t tableOffset = bigEndian(m_bytes, trailer + 24, 8);
        // Checked in this order, no product below can overflow.
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_referenceSize < 1 || m_referenceSize > 8 ||
            objectCount == 0 || objectCount > m_limits.nodes || topObject >= objectCount ||
            tableOffset < headerSize || tableOffset > trailer ||
            objectCount * m_offsetSize > trailer - tableOffset) {
            return false;
        }
        m_objectCount = objectCount;
        m_tableOffset = static_cast<std::size_t>(tableOffset);
        return walk(topObject);
    }

private:
    // The object's extent, or nothing when it does not lie whole in the object area.
    std::optional<ObjectExtent> extentOf(std::uint64_t index) const
    {
        const std::uint64_t offset =
            bigEndian(m_bytes, m_tableOffset + static_cast<std::size_t>(index) * m_offsetSize, m_offsetSize);
        if (offset < headerSize || offset >= m_tableOffset) {
            return std::nullopt;
        }
        std::size_t position = static_cast<std::size_t>(offset);
        const unsigned marker = static_cast<unsigned char>(m_bytes[position++]);
        const unsigned type = marker >> 4;
        const unsigned info = marker & 0x0F;
        const auto left = [&] { return m_tableOffset - position; };

        std::uint64_t count = info;
        const bool counted =
            type == 0x4 || type == 0x5 || type == 0x6 || type == 0xA || type == 0xC || type == 0xD;
        if (counted && info == 0x0F) {
            if (left() < 1) {
                return std::nullopt;
            }
            const unsigned countMarker = static_cast<unsigned char>(m_bytes[position++]);
            const std::size_t width = std::size_t {1} << (countMarker & 0x0F);
            if (countMarker >> 4 != 0x1 || width > 8 || left() < width) {
                return std::nullopt;
            }
            count = bigEndian(m_bytes, position, width);
            position += width;
        }

        ObjectExtent extent;
        std::uint64_t length = 0;
        switch (type) {
        case 0x0: // null, booleans, fill
            break;
        case 0x1: // integers of 1 to 16 bytes
            if (info > 4) {
                return std::nullopt;
            }
            length = std::uint64_t {1} << info;
            break;
        case 0x2: // reals of 4 or 8 bytes
            if (info != 2 && info != 3) {
                return std::nullopt;
            }
            length = std::uint64_t {1} << info;
            break;
        case 0x3: // date: a real of 8 bytes
            length = 8;
            break;
        case 0x4: // data
        case 0x5: // ASCII string
            length = count;
            break;
        case 0x6: // UTF-16 string
            if (count > left()) {
                return std::nullopt;
            }
            length = count * 2;
            break;
        case 0x8: // UID
            length = info + 1;
            break;
        case 0xA: // array
        case 0xC: // set
        case 0xD: // dictionary
            extent.references = type == 0xD ? count * 2 : count;
            if (count > left() || extent.references > left() / m_referenceSize) {
                return std::nullopt;
            }
            extent.referencesAt = position;
            length = extent.references * m_referenceSize;
            break;
        default:
            return std::nullopt;
        }
        if (length > left()) {
            return std::nullopt;
        }
        extent.valueBytes = extent.references == 0 ? length : 0;
        return extent;
    }

    // Depth-first from the top object, each object measured once: its tree's nodes and value
    // bytes are its own plus those of every reference, however often an object is referenced.
    bool walk(std::uint64_t top)
    {
        enum : std::uint8_t
        {
            unseen,
            open,
            measured
        };
        struct Frame
        {
            std::uint64_t index;
            ObjectExtent extent;
            std::uint64_t nextReference = 0;
            std::uint64_t nodes = 1;
            std::uint64_t valueBytes = 0;
        };
        std::vector<std::uint8_t> state(static_cast<std::size_t>(m_objectCount), unseen);
        std::vector<std::uint64_t> nodes(static_cast<std::size_t>(m_objectCount), 0);
        std::vector<std::uint64_t> valueBytes(static_cast<std::size_t>(m_objectCount), 0);
        std::vector<Frame> stack;

        const auto openObject = [&](std::uint64_t index) {
            const std::optional<ObjectExtent> extent = extentOf(index);
            if (!extent || stack.size() >= m_limits.depth) {
                return false;
            }
            state[static_cast<std::size_t>(index)] = open;
            stack.push_back({index, *extent, 0, 1, extent->valueBytes});
            return true;
        };
        const auto withinLimits = [&](const Frame& frame) {
            return frame.nodes <= m_limits.nodes && frame.valueBytes <= m_limits.valueBytes;
        };
        if (!openObject(top)) {
            return false;
        }
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.nextReference < frame.extent.references) {
                const std::uint64_t child =
                    bigEndian(m_bytes,
                              frame.extent.referencesAt +
                                  static_cast<std::size_t>(frame.nextReference++) * m_referenceSize,
                              m_referenceSize);
                if (child >= m_objectCount || state[static_cast<std::size_t>(child)] == open) {
                    return false;
                }
                if (state[static_cast<std::size_t>(child)] == measured) {
                    frame.nodes += nodes[static_cast<std::size_t>(child)];
                    frame.valueBytes += valueBytes[static_cast<std::size_t>(child)];
                    if (!withinLimits(frame)) {
                        return false;
                    }
                } else if (!openObject(child)) {
                    return false;
                }
                continue;
            }
            const Frame done = frame;
            stack.pop_back();
            state[static_cast<std::size_t>(done.index)] = measured;
            nodes[static_cast<std::size_t>(done.index)] = done.nodes;
            valueBytes[static_cast<std::size_t>(done.index)] = done.valueBytes;
            if (!stack.empty()) {
                stack.back().nodes += done.nodes;
                stack.back().valueBytes += done.valueBytes;
                if (!withinLimits(stack.back())) {
                    return false;
                }
            }
        }
        return true;
    }

    std::string_view m_bytes;
    const PropertyListLimits& m_limits;
    std::size_t m_offsetSize = 0;
    std::size_t m_referenceSize = 0;
    std::uint64_t m_objectCount = 0;
    std::size_t m_tableOffset = 0;
};

} // namespace

bool binaryPropertyListFits(std::string_view bytes, const PropertyListLimits& limits)
{
    return BinaryShape(bytes, limits).fits();
}

bool xmlPropertyListFits(std::string_view text, const PropertyListLimits& limits)
{
    std::size_t depth = 0;
    std::uint64_t elements = 0;
    std::size_t position = 0;
    // Passes over a construct that ends in `end`; false when it never ends.
    const auto skipTo = [&](std::string_view end) {
        const std::size_t found = text.find(end, position);
        if (found == std::string_view::npos) {
            return false;
        }
        position = found + end.size();
        return true;
    };
    while ((position = text.find('<', position)) != std::string_view::npos) {
        const std::string_view rest = text.substr(position);
        if (rest.starts_with("<!--")) {
            position += 4;
            if (!skipTo("-->")) {
                return false;
            }
        } else if (rest.starts_with("<![CDATA[")) {
            position += 9;
            if (!skipTo("]]>")) {
                return false;
            }
        } else if (rest.starts_with("<?") || rest.starts_with("<!")) {
            if (!skipTo(">")) {
                return false;
            }
        } else if (rest.starts_with("</")) {
            depth = depth > 0 ? depth - 1 : 0;
            if (!skipTo(">")) {
                return false;
            }
        } else {
            if (!skipTo(">")) {
                return false;
            }
            if (text[position - 2] != '/') {
                ++depth;
            }
            if (++elements > limits.nodes || depth > limits.depth) {
                return false;
            }
        }
    }
    return true;
}

} // namespace lumidex::platform
