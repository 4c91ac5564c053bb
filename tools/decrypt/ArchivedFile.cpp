// Reading one archived MBFile record of Manifest.db with libplist.
#include "tools/decrypt/CheckedPropertyList.h"
#include "tools/decrypt/ManifestEntries.h"

#include <plist/plist.h>

namespace lumidex::decrypt {

namespace {

// Archived records are a few hundred bytes; a bigger one is not parsed.
constexpr std::size_t maximumBlobSize = 1 << 20;

// The object a UID node points at in $objects, or the node itself when it is no UID.
plist_t resolve(plist_t objects, plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_UID) {
        return node;
    }
    std::uint64_t index = 0;
    plist_get_uid_val(node, &index);
    if (index >= plist_array_get_size(objects)) {
        return nullptr;
    }
    return plist_array_get_item(objects, static_cast<std::uint32_t>(index));
}

std::string dataOf(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_DATA) {
        return {};
    }
    std::uint64_t length = 0;
    const char* bytes = plist_get_data_ptr(node, &length);
    return bytes ? std::string(bytes, length) : std::string();
}

} // namespace

bool isFileId(std::string_view text)
{
    if (text.size() != 40) {
        return false;
    }
    for (const char letter : text) {
        if (!((letter >= '0' && letter <= '9') || (letter >= 'a' && letter <= 'f'))) {
            return false;
        }
    }
    return true;
}

ManifestEntry parseArchivedFile(std::string_view blob)
{
    ManifestEntry entry;
    if (blob.size() < 8 || blob.size() > maximumBlobSize || blob.substr(0, 8) != "bplist00") {
        entry.error = "its record is no binary property list";
        return entry;
    }
    const CheckedPropertyList archive = parseCheckedPropertyList(blob, PropertyListSyntax::BinaryOnly);
    if (archive.shapeRefused) {
        entry.error = "its record is malformed, nested too deep or too large once expanded";
        return entry;
    }
    plist_t root = archive.root.get();
    plist_t objects =
        root && plist_get_node_type(root) == PLIST_DICT ? plist_dict_get_item(root, "$objects") : nullptr;
    plist_t top = root && objects ? plist_dict_get_item(root, "$top") : nullptr;
    if (!objects || plist_get_node_type(objects) != PLIST_ARRAY || !top ||
        plist_get_node_type(top) != PLIST_DICT) {
        entry.error = "its record is no archived file";
        return entry;
    }
    plist_t file = resolve(objects, plist_dict_get_item(top, "root"));
    if (!file || plist_get_node_type(file) != PLIST_DICT) {
        entry.error = "its record is no archived file";
        return entry;
    }
    plist_t size = plist_dict_get_item(file, "Size");
    if (size && plist_get_node_type(size) == PLIST_UINT) {
        std::uint64_t value = 0;
        plist_get_uint_val(size, &value);
        entry.size = value;
    }
    plist_t key = resolve(objects, plist_dict_get_item(file, "EncryptionKey"));
    if (key && plist_get_node_type(key) == PLIST_DICT) {
        key = resolve(objects, plist_dict_get_item(key, "NS.data"));
    }
    entry.encryptionKey = dataOf(key);
    return entry;
}

} // namespace lumidex::decrypt
