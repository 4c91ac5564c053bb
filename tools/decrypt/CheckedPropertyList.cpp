#include "tools/decrypt/CheckedPropertyList.h"

#include "platform/PropertyListShape.h"

#include <plist/plist.h>

#include <cstdint>

namespace lumidex::decrypt {

namespace {

// libplist takes 32-bit lengths; Manifest.plist is read up to this size and records are smaller.
constexpr std::size_t maximumListBytes = 64u << 20;

} // namespace

void PropertyListRelease::operator()(void* node) const
{
    plist_free(static_cast<plist_t>(node));
}

CheckedPropertyList parseCheckedPropertyList(std::string_view bytes, PropertyListSyntax syntax)
{
    CheckedPropertyList result;
    if (bytes.empty() || bytes.size() > maximumListBytes) {
        return result;
    }
    const bool binary = bytes.starts_with("bplist00");
    if (!binary && syntax == PropertyListSyntax::BinaryOnly) {
        return result;
    }
    result.shapeRefused =
        binary ? !platform::binaryPropertyListFits(bytes) : !platform::xmlPropertyListFits(bytes);
    if (result.shapeRefused) {
        return result;
    }
    plist_t root = nullptr;
    const auto length = static_cast<std::uint32_t>(bytes.size());
    if (binary) {
        plist_from_bin(bytes.data(), length, &root);
    } else {
        plist_from_xml(bytes.data(), length, &root);
    }
    result.root.reset(root);
    return result;
}

} // namespace lumidex::decrypt
