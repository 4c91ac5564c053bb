// The columns and rows of the item lists.
#include "app/ItemListRows.h"

#include "export/CallStatus.h"
#include "export/DurationText.h"
#include "store/FileType.h"
#include "store/SizeText.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>

namespace lumidex::app {

namespace {

using toolkit::CellStyle;
using toolkit::ListCell;
using toolkit::ListRow;

// Parsed once: a list of tens of thousands of rows shares them.
const toolkit::ImageSpec& image(const char* description)
{
    // Keyed by the description's characters, but the key views the caller's own text, so every
    // description passed in must live as long as the program, as the string constants below do; a
    // temporary text would leave a key viewing freed memory.
    static std::map<std::string_view, toolkit::ImageSpec> parsed;
    // A description already seen returns its parsed spec, so each distinct icon is parsed only on
    // its first request.
    auto found = parsed.find(description);
    if (found == parsed.end()) {
        // emplace returns the pair's iterator in first; the spec is parsed from the Latin-1
        // reading of the description.
        found = parsed.emplace(description, toolkit::parseImageSpec(QString::fromLatin1(description))).first;
    }
    // The reference stays valid across later insertions, because std::map never moves its
    // elements.
    return found->second;
}

// Each icon is a region of one shared image, given as a spec text that image() parses on first
// use.
constexpr const char* deletedImage = "file='Controls.png' source='182,312,198,328'";
constexpr const char* folderImage = "file='Controls.png' source='2,465,20,483'";
constexpr const char* photoImage = "file='Controls.png' source='29,465,47,483'";
constexpr const char* videoImage = "file='Controls.png' source='56,465,74,483'";
constexpr const char* soundImage = "file='Controls.png' source='83,465,101,483'";
constexpr const char* liveImage = "file='Controls.png' source='110,465,128,483'";
constexpr const char* documentImage = "file='Controls.png' source='137,465,155,483'";
// Deleted records show their whole row in this colour, set by markDeleted.
const QColor deletedTextColor(0xF3, 0x73, 0x02);

// A column with no key, no title, width 0 and not visible; it pads each set to the six entries a
// ColumnSet holds.
constexpr ListColumn hidden {};

// A cell shows one line of at most a column's width, so a long note or message keeps only its
// beginning: measuring and cutting a whole long text for every row on view would slow the
// list down for nothing.
constexpr std::size_t longestCellText = 512;

// Turns UTF-8 bytes into a QString, first cutting a text longer than longestCellText bytes down to
// at most that many.
QString text(std::string_view value)
{
    // Only texts over the limit are cut, so a text of exactly 512 bytes stays whole, and
    // value[end] below is always in range.
    if (value.size() > longestCellText) {
        std::size_t end = longestCellText;
        // A byte of the form 10xxxxxx continues a character, so the cut moves back to the first
        // byte of the character that holds position 512. For example, if a two-byte character
        // starts at byte 511, end becomes 511 and 511 bytes are kept.
        while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) {
            --end; // not inside a character's bytes
        }
        // The cut always falls on a character boundary, so fromUtf8 never meets a broken character
        // at the end.
        value = value.substr(0, end);
    }
    // Converting with an explicit length means the view needs no terminating null.
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// A cell with no image; the style defaults to Plain, and the callers choose Left or Centre for
// free texts.
ListCell cell(std::string_view value, CellStyle style = CellStyle::Plain)
{
    return ListCell {text(value), style, {}};
}

// Every row is 30 high, and its first cell is left empty for the check-box column, so cells[1] is
// the first value and index n of the caller's list becomes cell n + 1.
ListRow rowOf(std::vector<ListCell> cells)
{
    ListRow row;
    row.height = 30;
    row.cells.reserve(cells.size() + 1);
    // The check-box cell; the filler is the one that gives it content.
    row.cells.emplace_back();
    for (ListCell& each : cells) {
        row.cells.push_back(std::move(each));
    }
    return row;
}

// Records keep deletion as a number, and any value other than zero counts as deleted.
void markDeleted(ListRow& row, std::int32_t isDeleted)
{
    if (isDeleted != 0) {
        row.textColor = deletedTextColor;
        // The deleted icon replaces whatever icon the row builder set on cells[1] before, so
        // builders call this last; a deleted camera-roll photo shows this icon, not its live or
        // video icon.
        row.cells[1].image = image(deletedImage);
    }
}

// What a column sorts by where its text would mislead: "2.00 KB" after "1023 Bytes", "1 Hour"
// before "4 Sec".
void sortBy(ListRow& row, std::size_t column, std::optional<qint64> value)
{
    // With no value the row is left unchanged, and that column sorts by its text.
    if (value) {
        // Grows sortValues only as far as needed; columns in between stay empty, that is, sorted
        // as text. The index counts the check-box cell, so column 2 is the first value column
        // after the name.
        row.sortValues.resize(std::max(row.sortValues.size(), column + 1));
        row.sortValues[column] = value;
    }
}

// Sizes above the largest qint64 sort as that largest value, not as negative numbers.
std::optional<qint64> bytes(std::uint64_t size)
{
    return static_cast<qint64>(std::min<std::uint64_t>(size, std::numeric_limits<qint64>::max()));
}

// A date text "YYYY-MM-DD HH:MM:SS" as the number YYYYMMDDHHMMSS, which orders as the moments
// do; any other text has no moment and sorts as text.
std::optional<qint64> moment(std::string_view dateText)
{
    // A '0' in the shape stands for any digit; every other character must match exactly.
    static constexpr std::string_view shape = "0000-00-00 00:00:00";
    // A text that is empty or of another length, such as a date without its time, has no sort
    // value.
    if (dateText.size() != shape.size()) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (std::size_t index = 0; index < shape.size(); ++index) {
        const char character = dateText[index];
        if (shape[index] != '0') {
            if (character != shape[index]) {
                return std::nullopt;
            }
        } else if (character < '0' || character > '9') {
            // A letter or other character where a digit belongs rejects the whole text.
            return std::nullopt;
        } else {
            // Only the 14 digits count, so "1234-56-78 90:12:34" becomes 12345678901234; the
            // largest possible value has 14 digits and fits easily in qint64.
            value = value * 10 + (character - '0');
        }
    }
    // Digits are read from the most significant field to the least, so the numbers order as the
    // texts do character by character.
    return value;
}

std::string_view firstLine(std::string_view value)
{
    // Cuts at whichever of '\n' or '\r' comes first; with neither, find returns npos, and substr
    // keeps the whole text.
    return value.substr(0, std::min(value.find('\n'), value.find('\r')));
}

} // namespace

// Only these four kinds list groups first; every other kind lists its records directly.
bool listsGroups(ItemKind kind)
{
    return kind == ItemKind::AppPhotos || kind == ItemKind::AppVideos || kind == ItemKind::AppDocument ||
        kind == ItemKind::SafariBookmark;
}

// Picks the column layout for a category; only the app kinds and Safari depend on which part of
// the list is on view.
ListLayout listLayoutOf(ItemKind kind, ListPart part)
{
    switch (kind) {
    case ItemKind::CameraRoll:
        return ListLayout::CameraRoll;
    case ItemKind::PhotoStream:
        return ListLayout::Photos;
    case ItemKind::AppPhotos:
    case ItemKind::AppVideos:
    case ItemKind::AppDocument:
        // All three app kinds share one app list and one file list; their icons differ only in
        // appFileRow.
        return part == ListPart::AppFiles ? ListLayout::AppFiles : ListLayout::Apps;
    case ItemKind::Messages:
        return ListLayout::Messages;
    case ItemKind::MessagesAttachments:
    case ItemKind::WhatsAppAttachments:
        return ListLayout::Attachments;
    case ItemKind::Contacts:
        return ListLayout::Contacts;
    case ItemKind::CallHistory:
        return ListLayout::Calls;
    case ItemKind::Notes:
        return ListLayout::Notes;
    case ItemKind::WhatsApp:
        return ListLayout::WhatsApp;
    case ItemKind::Voicemail:
        return ListLayout::Voicemail;
    case ItemKind::Reminders:
        return ListLayout::Reminders;
    case ItemKind::Calendar:
        return ListLayout::Calendar;
    case ItemKind::VoiceMemos:
        return ListLayout::VoiceMemos;
    case ItemKind::SafariBookmark:
        // Any part other than Bookmarks or History shows Safari's two groups.
        return part == ListPart::Bookmarks ? ListLayout::Bookmarks
            : part == ListPart::History    ? ListLayout::History
                                           : ListLayout::SafariGroups;
    }
    // Reached only for a kind outside the enumerators above.
    return ListLayout::Photos;
}

// Sets are built once on first call and returned by reference, so callers may keep the reference.
// In each set, a width of 0 gives that column the rest of the width, dates marks columns that must
// fit a whole date, and hidden pads the set to six.
const ColumnSet& columnsOf(ListLayout layout)
{
    // Column n of a set shows cell n + 1 of the matching row; the check-box cell comes first.
    static const ColumnSet notes = {{{"ColumnTitle", "Title", 100, true},
                                     {"ColumnDate", "Date", 110, true, true},
                                     {"ColumnNote", "Note", 0, true},
                                     hidden,
                                     hidden,
                                     hidden}};
    static const ColumnSet calls = {{{"ColumnUserName", "User Name", 150, true},
                                     {"ColumnPhoneNumber", "Phone Number", 150, true},
                                     {"ColumnDate", "Date", 130, true, true},
                                     {"ColumnCallType", "Call Type", 100, true},
                                     {"ColumnDuration", "Duration", 100, true},
                                     {"ColumnStatus", "Status", 0, true}}};
    static const ColumnSet messages = {{{"ColumnUserName", "User Name", 100, true},
                                        {"ColumnPhoneNumber", "Phone Number", 100, true},
                                        {"ColumnDate", "Date", 120, true, true},
                                        {"ColumnMessage", "Message", 0, true},
                                        hidden,
                                        hidden}};
    static const ColumnSet photos = {{{"ColumnFileName", "File Name", 200, true},
                                      {"ColumnFileSize", "File Size", 0, true},
                                      hidden,
                                      hidden,
                                      hidden,
                                      hidden}};
    static const ColumnSet cameraRoll = {{{"ColumnFileName", "File Name", 150, true},
                                          {"ColumnFileSize", "File Size", 90, true},
                                          {"ColumnDateTaken", "Date Taken", 130, true, true},
                                          {"ColumnDimensions", "Dimensions", 0, true},
                                          hidden,
                                          hidden}};
    static const ColumnSet attachments = {{{"ColumnFileName", "File Name", 160, true},
                                           {"ColumnFileSize", "File Size", 80, true},
                                           {"ColumnDate", "Date", 130, true, true},
                                           {"ColumnConversation", "Conversation", 0, true},
                                           hidden,
                                           hidden}};
    static const ColumnSet apps = {{{"ColumnAppName", "App Name", 300, true},
                                    {"ColumnType", "Type", 0, true},
                                    hidden,
                                    hidden,
                                    hidden,
                                    hidden}};
    static const ColumnSet appFiles = {{{"ColumnFileName", "File Name", 200, true},
                                        {"ColumnAppName", "App Name", 200, true},
                                        {"ColumnSize", "Size", 0, true},
                                        hidden,
                                        hidden,
                                        hidden}};
    static const ColumnSet contacts = {{{"ColumnName", "Name", 100, true},
                                        {"ColumnCompany", "Company", 100, true},
                                        {"ColumnPhone", "Phone", 100, true},
                                        {"ColumnEmail", "Email", 100, true},
                                        {"ColumnHomePage", "Home Page", 0, true},
                                        hidden}};
    static const ColumnSet whatsApp = {{{"ColumnChats", "Chats", 150, true},
                                        {"ColumnName", "Name", 150, true},
                                        {"ColumnPhone", "Phone", 0, true},
                                        hidden,
                                        hidden,
                                        hidden}};
    static const ColumnSet voicemail = {{{"ColumnFrom", "From", 160, true},
                                         {"ColumnDate", "Date", 130, true, true},
                                         {"ColumnDuration", "Duration", 110, true},
                                         {"ColumnStatus", "Status", 0, true},
                                         hidden,
                                         hidden}};
    static const ColumnSet voiceMemos = {{{"ColumnTitle", "Title", 220, true},
                                          {"ColumnDate", "Date", 130, true, true},
                                          {"ColumnDuration", "Duration", 0, true},
                                          hidden,
                                          hidden,
                                          hidden}};
    static const ColumnSet calendar = {{{"ColumnTitle", "Title", 160, true},
                                        {"ColumnStart", "Starts", 130, true, true},
                                        {"ColumnEnd", "Ends", 130, true, true},
                                        {"ColumnCalendar", "Calendar", 110, true},
                                        {"ColumnLocation", "Location", 0, true},
                                        hidden}};
    static const ColumnSet reminders = {{{"ColumnTitle", "Title", 200, true},
                                         {"ColumnList", "List", 120, true},
                                         {"ColumnDue", "Due", 130, true, true},
                                         {"ColumnCompleted", "Completed", 0, true},
                                         hidden,
                                         hidden}};
    static const ColumnSet safariGroups = {
        {{"ColumnName", "Name", 300, true}, {"ColumnType", "Type", 0, true}, hidden, hidden, hidden, hidden}};
    static const ColumnSet bookmarks = {{{"ColumnTitle", "Title", 180, true},
                                         {"ColumnUrl", "URL", 260, true},
                                         {"ColumnFolder", "Folder", 0, true},
                                         hidden,
                                         hidden,
                                         hidden}};
    static const ColumnSet history = {{{"ColumnTitle", "Title", 180, true},
                                       {"ColumnUrl", "URL", 220, true},
                                       {"ColumnLastVisit", "Last visit", 130, true, true},
                                       {"ColumnVisits", "Visits", 0, true},
                                       hidden,
                                       hidden}};
    // Each layout has its own set; Photos and AppFiles differ only in their widths and columns.
    switch (layout) {
    case ListLayout::Notes:
        return notes;
    case ListLayout::Calls:
        return calls;
    case ListLayout::Messages:
        return messages;
    case ListLayout::CameraRoll:
        return cameraRoll;
    case ListLayout::Photos:
        return photos;
    case ListLayout::Attachments:
        return attachments;
    case ListLayout::Apps:
        return apps;
    case ListLayout::AppFiles:
        return appFiles;
    case ListLayout::Contacts:
        return contacts;
    case ListLayout::WhatsApp:
        return whatsApp;
    case ListLayout::Voicemail:
        return voicemail;
    case ListLayout::VoiceMemos:
        return voiceMemos;
    case ListLayout::Calendar:
        return calendar;
    case ListLayout::Reminders:
        return reminders;
    case ListLayout::SafariGroups:
        return safariGroups;
    case ListLayout::Bookmarks:
        return bookmarks;
    case ListLayout::History:
        return history;
    }
    // Reached only for a value outside the enumerators; the photo set is the plainest fallback.
    return photos;
}

// The list is compared in lower case, so the extension is lower-cased before the search.
bool isVideoName(std::string_view name)
{
    static constexpr std::string_view videoExtensions[] = {
        "rmvb", "rm",  "mpeg", "mov", "avi", "wmv", "asf", "mp4",   "flv",  "fla", "swf",
        "ape",  "m4v", "3gp",  "dv",  "3g2", "m4b", "mkv", "mts",   "divx", "ogm", "moi",
        "vob",  "ajp", "f4v",  "mqv", "svi", "vid", "tod", "hdmov", "mod",  "m2t", "lrv"};
    // Only the text after the last dot counts: "a.mp4.txt" is not a video, while "clip.MOV" is,
    // and "clip." has an empty extension that matches nothing.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    // A copy, because the view cannot be changed in place; tolower takes an unsigned char so bytes
    // of 0x80 and above are not passed as negative values.
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A linear search of the 33 entries, made once for every row that asks.
    return std::find(std::begin(videoExtensions), std::end(videoExtensions), extension) !=
        std::end(videoExtensions);
}

bool isSoundName(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    // Video is checked first, so an extension that is also a sound extension counts as video only.
    return dot != std::string_view::npos && !isVideoName(name) &&
        extensionListContains(ExtensionList::Sounds, name.substr(dot + 1));
}

// Cells: title, date, body; the body is cut by text() to its first 512 bytes.
ListRow noteRow(const NoteRecord& note)
{
    ListRow row =
        rowOf({cell(note.title, CellStyle::Left), cell(note.dateText), cell(note.body, CellStyle::Left)});
    // Cell 2 is the date; a date that does not fit the shape sorts as text.
    sortBy(row, 2, moment(note.dateText));
    markDeleted(row, note.isDeleted);
    return row;
}

ListRow callRow(const CallRecord& call, const ListWords& words)
{
    // The same direction and outcome as the call-history page shows.
    const std::string outcome = callOutcomeText(call, words.call);
    // The Duration column shows the outcome text, and the last cell shows the words for deleted or
    // normal.
    ListRow row = rowOf({cell(call.contactName), cell(call.address), cell(call.dateText),
                         cell(callDirectionText(call, words.call)), cell(outcome),
                         cell(call.isDeleted != 0 ? words.deleted : words.normal)});
    // Cell 3 is the date.
    sortBy(row, 3, moment(call.dateText));
    // A missed or canceled call lasted no time; a call of unknown length has none to sort by.
    if (!outcome.empty()) {
        // Cell 5 is the outcome. It sorts by the length only when the outcome is the length's own
        // text; any other outcome, such as a missed call, sorts as 0. For example, 65 seconds with
        // the outcome durationText(65) sorts as 65.
        sortBy(row, 5,
               call.duration > 0 && outcome == durationText(call.duration, words.call.units) ? call.duration
                                                                                             : 0);
    }
    // Applied after the cells are built, so the deleted word in the status cell and the row colour
    // agree.
    markDeleted(row, call.isDeleted);
    return row;
}

ListRow messageRow(const MessageRecord& latest, const ListWords& words)
{
    // A handle equal to unknownAddress shows the language's word for unknown.
    const std::string& address = latest.handle == unknownAddress ? words.unknown : latest.handle;
    ListRow row = rowOf(
        {cell(latest.contactName), cell(address), cell(latest.dateText), cell(latest.text, CellStyle::Left)});
    // Cell 3 is the date of the latest message.
    sortBy(row, 3, moment(latest.dateText));
    markDeleted(row, latest.isDeleted);
    return row;
}

// Photo-stream items are never marked deleted and always carry the photo icon.
ListRow photoRow(const MediaFileItem& item, const ListWords& words)
{
    ListRow row =
        rowOf({cell(item.name), cell(sizeText(static_cast<std::int64_t>(item.size), words.decimalMark))});
    // Cell 2 sorts by bytes, so a size shown as "2.00 KB" comes after one shown as "1023 Bytes".
    sortBy(row, 2, bytes(item.size));
    // The icon goes on the name cell, cells[1].
    row.cells[1].image = image(photoImage);
    return row;
}

// Without a library entry, the date and dimensions cells stay empty and sort as text.
ListRow cameraRollRow(const MediaFileItem& item, const ListWords& words)
{
    const PhotoAsset* library = item.library.get();
    std::string dimensions;
    // Dimensions appear only when both sides are positive, written as width × height.
    if (library != nullptr && library->width > 0 && library->height > 0) {
        dimensions = std::to_string(library->width) + " \u00D7 " + std::to_string(library->height);
    }
    ListRow row =
        rowOf({cell(item.name), cell(sizeText(static_cast<std::int64_t>(item.size), words.decimalMark)),
               cell(library != nullptr ? std::string_view(library->dateTaken) : std::string_view()),
               cell(dimensions)});
    // The empty-library case still sorts the size cell by bytes.
    sortBy(row, 2, bytes(item.size));
    if (library != nullptr) {
        sortBy(row, 3, moment(library->dateTaken));
        if (!dimensions.empty()) {
            // Bounded, so that no stored value can overflow the product.
            constexpr std::int64_t largest = std::int64_t {1} << 30;
            // Sorts by area, with each side capped at 2^30 so that the product stays under 2^60.
            // For example, 4032 × 3024 sorts as 12192768.
            sortBy(row, 4, std::min(library->width, largest) * std::min(library->height, largest));
        }
    }
    // Live Photo first, then video by extension, otherwise a photo.
    row.cells[1].image = image(item.isLivePhoto()           ? liveImage
                                   : isVideoName(item.name) ? videoImage
                                                            : photoImage);
    // A deleted item's icon is then replaced by the deleted icon.
    markDeleted(row, item.isDeleted);
    return row;
}

// Attachments are never marked deleted here.
ListRow attachmentRow(std::string_view name, std::uint64_t size, const AttachmentOwner* owner,
                      const ListWords& words)
{
    // With no owner, both the conversation and the date are empty, and the date then has no sort
    // value.
    const std::string_view conversation = owner != nullptr ? std::string_view(owner->conversation) : "";
    const std::string_view date = owner != nullptr ? std::string_view(owner->dateText) : "";
    ListRow row = rowOf({cell(name), cell(sizeText(static_cast<std::int64_t>(size), words.decimalMark)),
                         cell(date), cell(conversation, CellStyle::Left)});
    sortBy(row, 2, bytes(size));
    sortBy(row, 3, moment(date));
    // Video is tested before sound, matching isSoundName's own order.
    row.cells[1].image = image(isVideoName(name) ? videoImage : isSoundName(name) ? soundImage : photoImage);
    return row;
}

// An application row: its name, then the folder word with the folder icon.
ListRow appRow(const std::string& appName, const ListWords& words)
{
    ListRow row = rowOf({cell(appName), cell(words.folder)});
    row.cells[1].image = image(folderImage);
    return row;
}

// The icon follows the category, not the file's extension; AppPhotos and any other kind get the
// photo icon.
ListRow appFileRow(const AppFileItem& item, ItemKind kind, const ListWords& words)
{
    ListRow row = rowOf({cell(item.name), cell(item.appName),
                         cell(sizeText(static_cast<std::int64_t>(item.size), words.decimalMark))});
    // Cell 3 is the size; cell 2 is the app name.
    sortBy(row, 3, bytes(item.size));
    row.cells[1].image = image(kind == ItemKind::AppVideos         ? videoImage
                                   : kind == ItemKind::AppDocument ? documentImage
                                                                   : photoImage);
    return row;
}

// The count is appended to the name: "X" with 12 items shows "X (12)", and that cell sorts as
// text.
ListRow safariGroupRow(const std::string& name, std::size_t count, const ListWords& words)
{
    ListRow row = rowOf({cell(name + " (" + std::to_string(count) + ")"), cell(words.folder)});
    row.cells[1].image = image(folderImage);
    return row;
}

// No sort values are set, so every column sorts by its text; the phone cell shows only the first
// line of the stored phone text.
ListRow contactRow(const ContactRecord& contact, const ListWords& words)
{
    ListRow row =
        rowOf({cell(contact.unnamed ? words.noName : contact.name, CellStyle::Centre),
               cell(contact.organization, CellStyle::Left), cell(firstLine(contact.phone), CellStyle::Centre),
               cell(contact.email, CellStyle::Centre), cell(contact.homePage, CellStyle::Left)});
    markDeleted(row, contact.isDeleted);
    return row;
}

// With no member names the sender is shown, with no member JIDs the push name; no column has sort
// values.
ListRow whatsAppRow(const WhatsAppMessage& latest, const ListWords& words)
{
    const std::string& sender = latest.isFromMe != 0 ? words.me : latest.senderName;
    // The references bind to the records' own strings or to words, so no copy is made.
    const std::string& names = latest.memberNames().empty() ? sender : latest.memberNames();
    const std::string& phones = latest.memberJids().empty() ? latest.pushName : latest.memberJids();
    ListRow row = rowOf({cell(latest.partnerName(), CellStyle::Left), cell(names, CellStyle::Centre),
                         cell(phones, CellStyle::Centre)});
    markDeleted(row, latest.isDeleted);
    return row;
}

// A negative length means unknown and shows as empty.
std::string shownDuration(std::int32_t seconds, const ListWords& words)
{
    return seconds < 0 ? std::string() : durationText(seconds, words.call.units);
}

// The first non-empty one of contact name, sender and callback number, in that order; if all three
// are empty, the word for unknown.
std::string voicemailCaller(const VoicemailRecord& voicemail, const ListWords& words)
{
    // The pointers avoid copying the strings until one is returned.
    for (const std::string* name : {&voicemail.contactName, &voicemail.sender, &voicemail.callbackNumber}) {
        if (!name->empty()) {
            return *name;
        }
    }
    return words.unknown;
}

// Cells: caller, date, duration, and the deleted or normal word.
ListRow voicemailRow(const VoicemailRecord& voicemail, const ListWords& words)
{
    ListRow row = rowOf({cell(voicemailCaller(voicemail, words)), cell(voicemail.dateText),
                         cell(shownDuration(voicemail.duration, words)),
                         cell(voicemail.isDeleted != 0 ? words.deleted : words.normal)});
    sortBy(row, 2, moment(voicemail.dateText));
    // Cell 3 sorts by the stored seconds, so a negative, unknown length sorts before every known
    // one even though its cell is empty.
    sortBy(row, 3, voicemail.duration);
    // The sound icon may then be replaced by markDeleted.
    row.cells[1].image = image(soundImage);
    markDeleted(row, voicemail.isDeleted);
    return row;
}

// Cells: title, date, duration.
ListRow voiceMemoRow(const VoiceMemoRecord& memo, const ListWords& words)
{
    // An empty title falls back to the file's name.
    const std::string& title = memo.title.empty() ? memo.fileName : memo.title;
    ListRow row =
        rowOf({cell(title, CellStyle::Left), cell(memo.dateText), cell(shownDuration(memo.duration, words))});
    sortBy(row, 2, moment(memo.dateText));
    // Cell 3 is the duration, sorted as the stored number of seconds.
    sortBy(row, 3, memo.duration);
    row.cells[1].image = image(soundImage);
    markDeleted(row, memo.isDeleted);
    return row;
}

// Both the start and the end cells sort by their moment, when their text fits the date shape.
ListRow calendarRow(const CalendarEventRecord& event)
{
    ListRow row = rowOf({cell(event.title, CellStyle::Left), cell(event.startText), cell(event.endText),
                         cell(event.calendarName), cell(event.location, CellStyle::Left)});
    sortBy(row, 2, moment(event.startText));
    sortBy(row, 3, moment(event.endText));
    markDeleted(row, event.isDeleted);
    return row;
}

// Cells: title, list, due date, and the yes or no word for completion.
ListRow reminderRow(const ReminderRecord& reminder, const ListWords& words)
{
    ListRow row = rowOf({cell(reminder.title, CellStyle::Left), cell(reminder.listName),
                         cell(reminder.dueText), cell(reminder.completed ? words.yes : words.no)});
    sortBy(row, 3, moment(reminder.dueText));
    // The completed cell sorts as 0 or 1, so the order does not depend on the language's words for
    // yes and no.
    sortBy(row, 4, reminder.completed ? 1 : 0);
    markDeleted(row, reminder.isDeleted);
    return row;
}

// Reading-list pages show the reading-list word in the folder cell, and no column has sort values.
ListRow bookmarkRow(const SafariBookmarkRecord& bookmark, const ListWords& words)
{
    ListRow row =
        rowOf({cell(bookmark.title, CellStyle::Left), cell(bookmark.url, CellStyle::Left),
               cell(bookmark.readingList ? words.readingList : bookmark.folderPath, CellStyle::Left)});
    markDeleted(row, bookmark.isDeleted);
    return row;
}

// Cells: title, URL, last visit, and the visit count written as digits.
ListRow historyRow(const SafariHistoryRecord& visit)
{
    ListRow row = rowOf({cell(visit.title, CellStyle::Left), cell(visit.url, CellStyle::Left),
                         cell(visit.lastVisitText), cell(std::to_string(visit.visitCount))});
    sortBy(row, 3, moment(visit.lastVisitText));
    // Sorting by the number puts 10 visits after 9, which the text alone would not.
    sortBy(row, 4, visit.visitCount);
    markDeleted(row, visit.isDeleted);
    return row;
}

} // namespace lumidex::app
