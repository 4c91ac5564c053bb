// libplist is handed only what the shape checks let through, and its lengths are 32-bit: the
// size cap keeps every file far below that.
#include "store/PropertyListFile.h"

#include "platform/Files.h"
#include "platform/PropertyListShape.h"
#include "records/DateText.h"

#include <plist/plist.h>

#include <climits>

namespace lumidex {

namespace {

plist_t dictionaryValue(const PropertyList& root, const char* key, plist_type type)
{
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) {
        return nullptr;
    }
    plist_t value = plist_dict_get_item(root.get(), key);
    return value && plist_get_node_type(value) == type ? value : nullptr;
}

} // namespace

void PropertyListFree::operator()(void* node) const
{
    plist_free(static_cast<plist_t>(node));
}

bool isBinaryPropertyList(std::string_view bytes)
{
    return bytes.starts_with("bplist00");
}

PropertyList parsePropertyList(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > maximumPropertyListBytes) {
        return {};
    }
    const auto length = static_cast<std::uint32_t>(bytes.size());
    plist_t root = nullptr;
    if (isBinaryPropertyList(bytes)) {
        if (platform::binaryPropertyListFits(bytes)) {
            plist_from_bin(bytes.data(), length, &root);
        }
    } else if (platform::xmlPropertyListFits(bytes)) {
        plist_from_xml(bytes.data(), length, &root);
    }
    return PropertyList(root);
}

PropertyList readPropertyListFile(const std::string& path)
{
    platform::InputFile file;
    if (file.open(path, platform::LinkPolicy::Refuse) != 0 || file.size() > maximumPropertyListBytes) {
        return {};
    }
    std::string bytes(static_cast<std::size_t>(file.size()), '\0');
    std::size_t count = 0;
    if (file.readFully(bytes.data(), bytes.size(), count) != 0) {
        return {};
    }
    bytes.resize(count);
    return parsePropertyList(bytes);
}

std::optional<std::string> dictionaryString(const PropertyList& root, const char* key)
{
    plist_t value = dictionaryValue(root, key, PLIST_STRING);
    if (!value) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(value, &length);
    return text ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

std::optional<bool> dictionaryBoolean(const PropertyList& root, const char* key)
{
    plist_t value = dictionaryValue(root, key, PLIST_BOOLEAN);
    if (!value) {
        return std::nullopt;
    }
    std::uint8_t flag = 0;
    plist_get_bool_val(value, &flag);
    return flag != 0;
}

std::optional<std::int64_t> dictionaryDate(const PropertyList& root, const char* key)
{
    plist_t value = dictionaryValue(root, key, PLIST_DATE);
    if (!value) {
        return std::nullopt;
    }
    std::int32_t seconds = 0;
    std::int32_t microseconds = 0;
    plist_get_date_val(value, &seconds, &microseconds);
    // libplist keeps a date as a real number of seconds since 2001 and hands it out as a 32-bit
    // integer; a moment outside that range comes out as INT_MIN, which is no date.
    if (seconds == INT_MIN) {
        return std::nullopt;
    }
    return std::int64_t {seconds} + appleEpochOffsetSeconds;
}

} // namespace lumidex
