// What the item list "DataList" shows for each category: the titles (their language-file keys),
// widths and visibility of its six columns, and one row per record or file with its cells, icon and deleted
// marking. The rows' check boxes and tags are the filler's business (ItemListFiller).
#pragma once

#include "app/ListPart.h"
#include "app/ListWords.h"
#include "records/CategoryRecords.h"
#include "records/Records.h"
#include "records/WhatsAppRecords.h"
#include "store/AttachmentOwners.h"
#include "store/ItemKind.h"
#include "store/MediaItems.h"
#include "toolkit/ListTypes.h"

#include <array>
#include <string_view>

namespace lumidex::app {

// The list's shapes; the app categories show either their applications or one app's files, and
// Safari either its two groups or the bookmarks or the history.
enum class ListLayout
{
    Notes,
    Calls,
    Messages,
    CameraRoll,
    Photos, // photo stream
    Attachments,
    Apps,
    AppFiles,
    Contacts,
    WhatsApp,
    Voicemail,
    VoiceMemos,
    Calendar,
    Reminders,
    SafariGroups,
    Bookmarks,
    History
};

struct ListColumn
{
    const char* key = "";   // the title's key in the scan page's section of the language file
    const char* title = ""; // the title without that key
    int width = 0;          // 0: the rest of the width
    bool visible = false;
    bool dates = false; // at least as wide as a whole date in the rows' font
};

using ColumnSet = std::array<ListColumn, 6>;

// Whether a category lists groups first (applications, or Safari's bookmarks and history), whose
// items a double click opens.
bool listsGroups(ItemKind kind);
ListLayout listLayoutOf(ItemKind kind, ListPart part);
const ColumnSet& columnsOf(ListLayout layout);

// Whether a file name's extension (after its last dot, any case) is one of the video
// extensions; a name without a dot has none.
bool isVideoName(std::string_view name);
// The same for the sound extensions (a voice message, a voice note).
bool isSoundName(std::string_view name);

// The rows, cells by column: cell 0 belongs to the check-box column and stays empty. The words
// around the values come from `words`.
toolkit::ListRow noteRow(const NoteRecord& note);
toolkit::ListRow callRow(const CallRecord& call, const ListWords& words);
// A deleted message whose party no table names shows `words.unknown` as its address.
toolkit::ListRow messageRow(const MessageRecord& latest, const ListWords& words);
toolkit::ListRow photoRow(const MediaFileItem& item, const ListWords& words);
// A camera-roll item: the photo columns, then what the Photos library says (date taken and
// dimensions); a Live Photo has its own icon, a picture in "Recently Deleted" is marked deleted.
toolkit::ListRow cameraRollRow(const MediaFileItem& item, const ListWords& words);
// A message's or a WhatsApp attachment file, with the conversation and date of the message it
// belongs to (none: both empty).
toolkit::ListRow attachmentRow(std::string_view name, std::uint64_t size, const AttachmentOwner* owner,
                               const ListWords& words);
toolkit::ListRow appRow(const std::string& appName, const ListWords& words);
toolkit::ListRow appFileRow(const AppFileItem& item, ItemKind kind, const ListWords& words);
// One of Safari's two groups, with the number of its items on view.
toolkit::ListRow safariGroupRow(const std::string& name, std::size_t count, const ListWords& words);
// A contact without a name shows `words.noName` in place of the stand-in name the tables keep.
toolkit::ListRow contactRow(const ContactRecord& contact, const ListWords& words);
// A chat whose latest message is one of the owner's names its sender `words.me`.
toolkit::ListRow whatsAppRow(const WhatsAppMessage& latest, const ListWords& words);
// A voicemail from its caller as calls name them: the contact's name, else the number (`words.unknown`
// without either).
toolkit::ListRow voicemailRow(const VoicemailRecord& voicemail, const ListWords& words);
// A memo without a title shows its file's name.
toolkit::ListRow voiceMemoRow(const VoiceMemoRecord& memo, const ListWords& words);
toolkit::ListRow calendarRow(const CalendarEventRecord& event);
toolkit::ListRow reminderRow(const ReminderRecord& reminder, const ListWords& words);
// A page of the Reading List shows `words.readingList` as its folder.
toolkit::ListRow bookmarkRow(const SafariBookmarkRecord& bookmark, const ListWords& words);
toolkit::ListRow historyRow(const SafariHistoryRecord& visit);

// A voicemail's caller as the list, the preview and the print name it.
std::string voicemailCaller(const VoicemailRecord& voicemail, const ListWords& words);
// A length in seconds as the lists show it; empty for an unknown one.
std::string shownDuration(std::int32_t seconds, const ListWords& words);

} // namespace lumidex::app
