// Property lists of an encrypted backup (Manifest.plist, the archived record of each Manifest.db
// row) handed to libplist only after their shape is measured. libplist parses nesting by
// recursion and copies a shared object once for every reference to it, so a list of some hundred
// bytes could overflow the stack or grow to gigabytes; one beyond what a backup writes is refused.
#pragma once

#include <memory>
#include <string_view>

namespace lumidex::decrypt {

struct PropertyListRelease
{
    void operator()(void* node) const;
};
// A parsed root (libplist's plist_t), freed with it.
using PropertyListRoot = std::unique_ptr<void, PropertyListRelease>;

enum class PropertyListSyntax
{
    BinaryOnly, // an archived record: "bplist00" and nothing else
    BinaryOrXml // Manifest.plist, which other writers keep as XML
};

struct CheckedPropertyList
{
    PropertyListRoot root;     // null when refused or when libplist cannot parse the bytes
    bool shapeRefused = false; // refused unparsed: malformed, too deep, or too large once expanded
};

// Parses the bytes (at most 64 MiB) when their shape fits the limits the reader of backups uses.
CheckedPropertyList parseCheckedPropertyList(std::string_view bytes, PropertyListSyntax syntax);

} // namespace lumidex::decrypt
