// Manifest.plist is where the sync software records the choice. The probe, for backups without
// it, reads the first bytes of the contacts database, the one file every backup has and the sync
// software enciphers when backup encryption is on; a damaged or emptied address book would
// otherwise make a plain backup look encrypted, and every photo and message unreachable.
#include "store/BackupEncryption.h"

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "store/Manifest.h"
#include "store/PropertyListFile.h"

#include <array>
#include <cctype>

namespace lumidex {

namespace {

// SHA-1 of "HomeDomain-Library/AddressBook/AddressBook.sqlitedb".
constexpr const char* contactsDatabaseFileId = "31bb7ba8914766d4ba40d6dfb6113c8b614be442";

} // namespace

bool isBackupEncrypted(const std::string& folder)
{
    const PropertyList manifest = readPropertyListFile(platform::joinPath(folder, "Manifest.plist"));
    if (const std::optional<bool> declared = dictionaryBoolean(manifest, "IsEncrypted")) {
        return *declared;
    }
    const bool databaseLayout = platform::pathExists(platform::joinPath(folder, "Manifest.db"));
    const std::string probe = hashedFilePath(folder, contactsDatabaseFileId, false, databaseLayout);
    platform::InputFile file;
    if (file.open(probe, platform::LinkPolicy::Refuse) != 0 &&
        file.open(probe + ".mddata", platform::LinkPolicy::Refuse) != 0) {
        return false;
    }
    std::array<char, 512> head {};
    std::size_t count = 0;
    if (file.readFully(head.data(), head.size(), count) != 0) {
        count = 0;
    }
    constexpr std::string_view magic = "sqlite";
    if (count < magic.size()) {
        return true;
    }
    for (std::size_t index = 0; index < magic.size(); ++index) {
        if (std::tolower(static_cast<unsigned char>(head[index])) != magic[index]) {
            return true;
        }
    }
    return false;
}

} // namespace lumidex
