#include "store/WellKnownDatabases.h"

#include "platform/Folders.h"

namespace lumidex {

std::string_view wellKnownFileId(WellKnownDatabase database)
{
    switch (database) {
    case WellKnownDatabase::Messages:
        return "3d0d7e5fb2ce288813306e4d4636395e047a3d28";
    case WellKnownDatabase::Contacts:
        return "31bb7ba8914766d4ba40d6dfb6113c8b614be442";
    case WellKnownDatabase::CallHistory:
        return "5a4935c78a5255723f707230a451d79c540d2741";
    case WellKnownDatabase::OldCallHistory:
        return "2b2b0084a1bc3a5ac8c27afdf14afb42c61a19ca";
    case WellKnownDatabase::Notes:
        return "ca3bc056d4da0bbf88b5fb3be254f3b7147e639c";
    case WellKnownDatabase::NoteStore:
        return "4f98687d8ab0d6d1a371110e6b7300f6e465bef2";
    case WellKnownDatabase::WhatsAppChats:
        return "7c7fba66680ef796b916b067077cc246adacf01d";
    case WellKnownDatabase::OldWhatsAppChats:
        return "1b6b187a1b60b9ae8b720c79e2c67f472bab09c0";
    case WellKnownDatabase::PhotoLibrary:
        return "12b144c0bd44f2b3dffd9186d3f9c05b917cee25";
    }
    return {};
}

std::string_view wellKnownFileName(WellKnownDatabase database)
{
    switch (database) {
    case WellKnownDatabase::Messages:
        return "HomeDomain/Library/SMS/sms.db";
    case WellKnownDatabase::Contacts:
        return "HomeDomain/Library/AddressBook/AddressBook.sqlitedb";
    case WellKnownDatabase::CallHistory:
        return "HomeDomain/Library/CallHistoryDB/CallHistory.storedata";
    case WellKnownDatabase::OldCallHistory:
        return "WirelessDomain/Library/CallHistory/call_history.db";
    case WellKnownDatabase::Notes:
        return "HomeDomain/Library/Notes/notes.sqlite";
    case WellKnownDatabase::NoteStore:
        return "AppDomainGroup-group.com.apple.notes/NoteStore.sqlite";
    case WellKnownDatabase::WhatsAppChats:
        return "AppDomainGroup-group.net.whatsapp.WhatsApp.shared/ChatStorage.sqlite";
    case WellKnownDatabase::OldWhatsAppChats:
        return "AppDomain-net.whatsapp.WhatsApp/Documents/ChatStorage.sqlite";
    case WellKnownDatabase::PhotoLibrary:
        return "CameraRollDomain/Media/PhotoData/Photos.sqlite";
    }
    return {};
}

std::string wellKnownDomainPath(WellKnownDatabase database)
{
    std::string name(wellKnownFileName(database));
    name[name.find('/')] = '-';
    return name;
}

std::string logFileId(std::string_view domainPath)
{
    return sha1Hex(std::string(domainPath) + "-wal");
}

std::string wellKnownDatabasePath(const StoredFiles& files, WellKnownDatabase database)
{
    return files.reachablePathOf(wellKnownFileId(database));
}

WellKnownDatabase callHistoryDatabase(const StoredFiles& files)
{
    return platform::isRegularFile(wellKnownDatabasePath(files, WellKnownDatabase::CallHistory))
        ? WellKnownDatabase::CallHistory
        : WellKnownDatabase::OldCallHistory;
}

std::string callHistoryDatabasePath(const StoredFiles& files)
{
    return wellKnownDatabasePath(files, callHistoryDatabase(files));
}

const ManifestEntry* findWhatsAppChatEntry(const std::vector<ManifestEntry>& manifest)
{
    const ManifestEntry* chatDatabase = nullptr;
    int finds = 0;
    for (const ManifestEntry& entry : manifest) {
        if (entry.domainPath.ends_with("ChatStorage.sqlite")) {
            chatDatabase = &entry;
            ++finds;
        } else if (entry.domainPath.ends_with("Contacts.sqlite")) {
            ++finds;
        }
        if (finds == 2) {
            break;
        }
    }
    return chatDatabase;
}

std::string findWhatsAppChatDatabase(const std::vector<ManifestEntry>& manifest, const StoredFiles& files)
{
    const ManifestEntry* entry = findWhatsAppChatEntry(manifest);
    return entry ? files.reachablePathOf(entry->fileId) : std::string();
}

std::string storedFileName(const ManifestEntry& entry)
{
    for (const WellKnownDatabase database :
         {WellKnownDatabase::WhatsAppChats, WellKnownDatabase::OldWhatsAppChats, WellKnownDatabase::Messages,
          WellKnownDatabase::Contacts, WellKnownDatabase::CallHistory, WellKnownDatabase::OldCallHistory,
          WellKnownDatabase::Notes, WellKnownDatabase::NoteStore}) {
        if (entry.fileId == wellKnownFileId(database)) {
            return std::string(wellKnownFileName(database));
        }
    }
    return entry.domainPath;
}

} // namespace lumidex
