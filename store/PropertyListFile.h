// The property lists of a backup folder (Info.plist, Manifest.plist), XML or binary, read with
// libplist. A backup is untrusted, and libplist builds its tree by recursion and copies an
// object once for every reference to it: a binary list of a few hundred bytes can nest deeper
// than the stack holds or expand to gigabytes. So a list's shape is measured before libplist
// sees it, and one beyond what a real backup ever writes is refused.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumidex {

// The root of a parsed property list (libplist's plist_t), freed with it.
struct PropertyListFree
{
    void operator()(void* node) const;
};
using PropertyList = std::unique_ptr<void, PropertyListFree>;

// The largest property-list file that is read: real ones hold app icons and metadata, some MiB.
constexpr std::size_t maximumPropertyListBytes = 32u << 20;

// Whether the bytes begin as a binary property list does ("bplist00").
bool isBinaryPropertyList(std::string_view bytes);

// Parses XML or binary property-list bytes. Returns the root, or null when libplist cannot parse
// them or when their tree would nest deeper than 256 levels or hold more than a million nodes or
// 64 MiB of values once every shared object is copied out.
PropertyList parsePropertyList(std::string_view bytes);

// Reads the regular file at `path` (a symbolic link is not followed) of at most
// maximumPropertyListBytes and parses it. Null when it cannot be opened or read, is larger, or
// does not parse.
PropertyList readPropertyListFile(const std::string& path);

// The value of `key` in a dictionary root: nothing when the root is no dictionary, the key is
// missing, or its value has another type.
std::optional<std::string> dictionaryString(const PropertyList& root, const char* key);
std::optional<bool> dictionaryBoolean(const PropertyList& root, const char* key);
// A date as whole seconds since 1970 (UTC).
std::optional<std::int64_t> dictionaryDate(const PropertyList& root, const char* key);

} // namespace lumidex
