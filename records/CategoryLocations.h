// Where the databases of voicemail, voice memos, calendar, reminders and Safari sit in a backup:
// the domain and relative path the manifest names them by. Some moved between domains from one
// iOS release to the next; the data source looks each up by every place listed here, and the
// reminder stores (one per account, with a made-up name) by isReminderStorePath.
#pragma once

#include <span>
#include <string_view>

namespace lumidex {

struct BackupLocation
{
    std::string_view domain;
    std::string_view relativePath;
};

// voicemail.db; the audio of voicemail <ROWID> is voicemailFolder + "<ROWID>.amr" in the same
// domain.
inline constexpr BackupLocation voicemailDatabase {"HomeDomain", "Library/Voicemail/voicemail.db"};
inline constexpr std::string_view voicemailFolder = "Library/Voicemail/";

// The Voice Memos database: Recordings.db up to iOS 13, CloudRecordings.db in the app's group
// from iOS 14. A memo's file name is relative to the folder of the database it came from.
inline constexpr BackupLocation oldVoiceMemoDatabase {"MediaDomain", "Media/Recordings/Recordings.db"};
inline constexpr BackupLocation voiceMemoDatabase {"AppDomainGroup-group.com.apple.VoiceMemos.shared",
                                                   "Recordings/CloudRecordings.db"};
inline constexpr BackupLocation voiceMemoDatabases[] = {voiceMemoDatabase, oldVoiceMemoDatabase};

// Calendar.sqlitedb: the events, and the reminders of iOS 12 and earlier.
inline constexpr BackupLocation calendarDatabase {"HomeDomain", "Library/Calendar/Calendar.sqlitedb"};

// The folders of the reminder stores "Data-<name>.sqlite": in HomeDomain up to iOS 16, in the
// reminders group from iOS 17.
inline constexpr BackupLocation reminderStoreFolders[] = {
    {"HomeDomain", "Library/Reminders/Container_v1/Stores/"},
    {"AppDomainGroup-group.com.apple.reminders", "Container_v1/Stores/"},
};

// Safari's history: in Safari's app domain on some releases, in HomeDomain on others.
inline constexpr BackupLocation safariHistoryDatabases[] = {
    {"HomeDomain", "Library/Safari/History.db"},
    {"AppDomain-com.apple.mobilesafari", "Library/Safari/History.db"},
};
inline constexpr BackupLocation safariBookmarksDatabase {"HomeDomain", "Library/Safari/Bookmarks.db"};
// The property list that held the history before History.db.
inline constexpr BackupLocation oldSafariHistoryList {"HomeDomain", "Library/Safari/History.plist"};

// Whether `relativePath` names a reminder store: "Data-<name>.sqlite" directly inside a
// "Container_v1/Stores/" folder, <name> not empty and without a "/". The store's journals
// (-wal, -shm) are no stores.
bool isReminderStorePath(std::string_view relativePath);

} // namespace lumidex
