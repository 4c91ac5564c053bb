// The shape of a property list measured before it is parsed: how deep its tree nests and how
// large it grows once every shared object of a binary list is copied out, as libplist does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumidex::platform {

// What a backup's property list may grow to; real ones nest about ten levels and hold some
// thousand nodes.
struct PropertyListLimits
{
    std::size_t depth = 256;
    std::uint64_t nodes = 1'000'000;
    std::uint64_t valueBytes = 64u << 20; // bytes of strings and data, every copy counted
};

// Whether a binary property list ("bplist00") stays within the limits as a tree. Reads its
// trailer and offset table, and from the top object every object it reaches; each length,
// offset and reference is checked against the bytes before use. False for anything malformed
// (an offset or object outside the object area, a reference to no object, an unknown object
// type) and for an object that contains itself.
bool binaryPropertyListFits(std::string_view bytes, const PropertyListLimits& limits = {});

// Whether XML property-list text opens at most `limits.nodes` elements and nests them at most
// `limits.depth` deep. Comments, CDATA sections, declarations and closing tags are passed over as
// a parser passes them; a tag without its ">" is malformed and does not fit.
bool xmlPropertyListFits(std::string_view text, const PropertyListLimits& limits = {});

} // namespace lumidex::platform
