// The databases of a backup that the record categories read, found by their fixed hashed
// names, and the search for the WhatsApp chat database.
#pragma once

#include "store/Manifest.h"
#include "store/StoredFiles.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumidex {

enum class WellKnownDatabase
{
    Messages,         // HomeDomain-Library/SMS/sms.db
    Contacts,         // HomeDomain-Library/AddressBook/AddressBook.sqlitedb
    CallHistory,      // HomeDomain-Library/CallHistoryDB/CallHistory.storedata
    OldCallHistory,   // WirelessDomain-Library/CallHistory/call_history.db
    Notes,            // HomeDomain-Library/Notes/notes.sqlite
    NoteStore,        // AppDomainGroup-group.com.apple.notes-NoteStore.sqlite
    WhatsAppChats,    // AppDomainGroup-group.net.whatsapp.WhatsApp.shared-ChatStorage.sqlite
    OldWhatsAppChats, // AppDomain-net.whatsapp.WhatsApp-Documents/ChatStorage.sqlite
    PhotoLibrary,     // CameraRollDomain-Media/PhotoData/Photos.sqlite
};

// The hashed name (SHA-1 of domain and path) under which the database is stored.
std::string_view wellKnownFileId(WellKnownDatabase database);

// The database as the backup names it: domain, "/", path ("HomeDomain/Library/SMS/sms.db").
std::string_view wellKnownFileName(WellKnownDatabase database);

// The database as the manifest names it: domain, "-", path ("HomeDomain-Library/SMS/sms.db").
std::string wellKnownDomainPath(WellKnownDatabase database);

// The hashed name of the write-ahead log of the database that the manifest names `domainPath`:
// SHA-1 of domainPath followed by "-wal".
std::string logFileId(std::string_view domainPath);

// The path of the database's stored file in the backup (it may not exist).
std::string wellKnownDatabasePath(const StoredFiles& files, WellKnownDatabase database);

// The newer call-history database when its file exists, otherwise the older one.
WellKnownDatabase callHistoryDatabase(const StoredFiles& files);
std::string callHistoryDatabasePath(const StoredFiles& files);

// Walks the manifest in order for the WhatsApp chat database: every entry ending in
// "ChatStorage.sqlite" makes its stored file the chat database, an entry ending in
// "Contacts.sqlite" counts as a find too, and the walk stops at the second find. Entries of the
// databases' journals (-wal, -shm) are not databases and are passed over. Empty when none.
std::string findWhatsAppChatDatabase(const std::vector<ManifestEntry>& manifest, const StoredFiles& files);

// The manifest entry of that database, found the same way; null when none.
const ManifestEntry* findWhatsAppChatEntry(const std::vector<ManifestEntry>& manifest);

// How the backup names a stored file to the user: domain, "/", path for the well-known databases,
// the manifest's domain-and-path text for any other.
std::string storedFileName(const ManifestEntry& entry);

} // namespace lumidex
