// Four statements, each on its own connection: sessions (0 Z_PK, 1 ZPARTNERNAME,
// 2 ZCONTACTJID), members (0 ZCHATSESSION, 1 ZCONTACTNAME, 2 ZMEMBERJID), messages (0 Z_PK,
// 1 ZISFROMME, 2 ZCHATSESSION, 3 ZMESSAGEDATE, 4 ZPUSHNAME, 5 ZTEXT, 6 ZMESSAGETYPE) and media
// items (0 ZMESSAGE, 1 ZTITLE, 2 ZMEDIALOCALPATH, 3 ZFILESIZE, 4 ZVCARDNAME, 5 ZVCARDSTRING,
// 6 ZLATITUDE, 7 ZLONGITUDE). A store of another app version that lacks one of the columns that
// only fill a field is read again with NULL in that column's place. Then members are joined into
// sessions, media items into messages (as attachments, their captions standing in for missing
// texts), and sessions into messages.
#include "records/WhatsAppReader.h"

#include "platform/ResultCodes.h"
#include "records/BackupDatabase.h"
#include "records/ColumnValues.h"
#include "records/DateText.h"
#include "records/PresentColumns.h"
#include "records/ReaderStatements.h"
#include "records/SubstringSearch.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumidex {

namespace {

// One chat's messages in statement order. Grouping them as they are read lets a chat's list
// become the result's list whole when it is already in date order, which the watch tells.
struct ChatMessages
{
    std::vector<WhatsAppMessage> messages;
    DateOrderWatch dates;
    // Whether a message may take a media item: one without text, or of a type other than text.
    bool mayHaveMedia = false;
};

using MessagesByChat = std::unordered_map<std::int32_t, ChatMessages>;

// The message rows: the messages by chat, and the type of each message whose type is not 0
// (text), which says what its media item holds.
struct MessageRows
{
    MessagesByChat byChat;
    // The chat of the row before: rows of one chat often follow each other.
    std::int32_t lastChatSession = 0;
    ChatMessages* lastChat = nullptr;
    std::unordered_map<std::int32_t, std::int32_t> types;
    LocalDateTexts dates {}; // the local dates of the hours met so far
};

// ZMESSAGETYPE values that decide what a media item is.
enum WhatsAppMessageType : std::int32_t
{
    textType = 0,
    imageType = 1,
    videoType = 2,
    audioType = 3,
    contactType = 4,
    locationType = 5,
    groupEventType = 6,
    linkPreviewType = 7,
    systemNoticeType = 10,
    gifType = 11,
    deletedType = 14,
    stickerType = 15,
};

struct ChatTables
{
    std::vector<WhatsAppSession> sessions;
    std::vector<WhatsAppMember> members;
    MessageRows messages;
    std::vector<WhatsAppMedia> media;
};

int appendSessionRow(std::vector<WhatsAppSession>& sessions, int columnCount, char** values)
{
    WhatsAppSession session;
    for (int column = 0; column < columnCount; ++column) {
        const char* value = values[column];
        if (!value) {
            continue;
        }
        switch (column) {
        case 0:
            session.pk = columnInteger(value);
            break;
        case 1:
            session.partnerName = columnText(value);
            break;
        case 2:
            session.contactJid = columnText(value);
            break;
        default:
            break;
        }
    }
    if (session.pk != 0) {
        sessions.push_back(std::move(session));
    }
    return 0;
}

int appendMemberRow(std::vector<WhatsAppMember>& members, int columnCount, char** values)
{
    WhatsAppMember member;
    for (int column = 0; column < columnCount; ++column) {
        const char* value = values[column];
        if (!value) {
            continue;
        }
        switch (column) {
        case 0:
            member.chatSession = columnInteger(value);
            break;
        case 1:
            member.contactName = columnText(value);
            break;
        case 2:
            member.memberJid = columnText(value);
            break;
        default:
            break;
        }
    }
    if (member.chatSession != 0) {
        members.push_back(std::move(member));
    }
    return 0;
}

int appendMessageRow(MessageRows& rows, int columnCount, char** values)
{
    // The keep-test needs only ZCHATSESSION, which also says where the message goes: take it
    // first and fill the kept message in place.
    constexpr int chatSessionColumn = 2;
    const std::int32_t chatSession =
        columnCount > chatSessionColumn ? columnInteger(values[chatSessionColumn]) : 0;
    if (chatSession == 0) {
        return 0;
    }
    if (!rows.lastChat || rows.lastChatSession != chatSession) {
        rows.lastChat = &rows.byChat[chatSession];
        rows.lastChatSession = chatSession;
    }
    ChatMessages& chat = *rows.lastChat;
    WhatsAppMessage& message = chat.messages.emplace_back();
    message.chatSession = chatSession;
    for (int column = 0; column < columnCount; ++column) {
        const char* value = values[column];
        if (!value) {
            continue;
        }
        switch (column) {
        case 0:
            message.pk = columnInteger(value);
            break;
        case 1:
            message.isFromMe = columnInteger(value);
            break;
        case 3:
            message.dateText = rows.dates.ofColumn(value);
            break;
        case 4:
            message.pushName = columnText(value);
            break;
        case 5:
            message.text = columnText(value);
            break;
        case 6:
            if (const std::int32_t type = columnInteger(value); type != textType && message.pk != 0) {
                rows.types[message.pk] = type;
                chat.mayHaveMedia = true;
            }
            break;
        default:
            break;
        }
    }
    chat.dates.add(message.dateText);
    chat.mayHaveMedia = chat.mayHaveMedia || message.text.empty();
    return 0;
}

// A coordinate's column as a finite number; nothing for NULL, text or a value out of range.
std::optional<double> columnCoordinate(const char* value, double limit)
{
    if (!value) {
        return std::nullopt;
    }
    const std::string_view text(value);
    double number = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || !std::isfinite(number) ||
        std::fabs(number) > limit) {
        return std::nullopt;
    }
    return number;
}

int appendMediaRow(std::vector<WhatsAppMedia>& media, int columnCount, char** values)
{
    WhatsAppMedia item;
    for (int column = 0; column < columnCount; ++column) {
        const char* value = values[column];
        if (!value) {
            continue;
        }
        switch (column) {
        case 0:
            item.messagePk = columnInteger(value);
            break;
        case 1:
            item.title = columnText(value);
            break;
        case 2:
            item.localPath = columnText(value);
            break;
        case 3:
            item.fileSize = columnInteger64(value);
            break;
        case 4:
            item.cardName = columnText(value);
            break;
        case 5:
            item.cardText = columnText(value);
            break;
        case 6:
            item.latitude = columnCoordinate(value, 90);
            break;
        case 7:
            item.longitude = columnCoordinate(value, 180);
            break;
        default:
            break;
        }
    }
    if (item.messagePk != 0) {
        media.push_back(std::move(item));
    }
    return 0;
}

// A statement of the reader with the columns it reads, in its order. Only the columns that fill a
// field alone are optional: without a key or a JID, a row has no place in the joins.
struct TableStatement
{
    const char* text;
    std::string_view table;
    std::span<const SelectedColumn> columns;
};

constexpr SelectedColumn sessionColumns[] = {{"Z_PK"}, {"ZPARTNERNAME"}, {"ZCONTACTJID"}};
constexpr SelectedColumn memberColumns[] = {{"ZCHATSESSION"}, {"ZCONTACTNAME", true}, {"ZMEMBERJID"}};
constexpr SelectedColumn messageColumns[] = {
    {"Z_PK"},  {"ZISFROMME"},         {"ZCHATSESSION"}, {"ZMESSAGEDATE"}, {"ZPUSHNAME", true},
    {"ZTEXT"}, {"ZMESSAGETYPE", true}};
constexpr SelectedColumn mediaColumns[] = {
    {"ZMESSAGE"},         {"ZTITLE", true},       {"ZMEDIALOCALPATH", true}, {"ZFILESIZE", true},
    {"ZVCARDNAME", true}, {"ZVCARDSTRING", true}, {"ZLATITUDE", true},       {"ZLONGITUDE", true}};

constexpr TableStatement sessionStatement {statements::whatsAppSessions, "ZWACHATSESSION", sessionColumns};
constexpr TableStatement memberStatement {statements::whatsAppMembers, "ZWAGROUPMEMBER", memberColumns};
constexpr TableStatement messageStatement {statements::whatsAppMessages, "ZWAMESSAGE", messageColumns};
constexpr TableStatement mediaStatement {statements::whatsAppMedia, "ZWAMEDIAITEM", mediaColumns};

// Opens the database anew, runs one statement into `rows` and closes it again. When the
// statement fails, a table that only lacks optional columns is read again without them. Returns
// the open code, 1006 when the statement failed, 2 or 1007 when a stop or a read limit ended it,
// or 0.
template <typename Rows>
std::int32_t readTable(const std::string& path, const TableStatement& statement, Rows& rows,
                       int (*appendRow)(Rows&, int, char**))
{
    BackupDatabase database;
    if (const std::int32_t opened = database.open(path); opened != 0) {
        return opened;
    }
    const auto onRow = [&rows, appendRow](int columnCount, char** values, char**) {
        return appendRow(rows, columnCount, values);
    };
    const std::int32_t read = statementResult(database.exec(statement.text, onRow));
    if (read != result::SqlFailed) {
        return read;
    }
    const std::string overPresentColumns =
        statementOverPresentColumns(database, statement.table, statement.columns);
    if (overPresentColumns.empty()) {
        return read;
    }
    return statementResult(database.exec(overPresentColumns, onRow));
}

// Join 1: each session collects the JIDs and names of its members in statement order. A member
// without a name adds nothing to the names, except as the first member, whose name (even an
// empty one) starts them.
void joinMembersIntoSessions(std::vector<WhatsAppSession>& sessions,
                             const std::vector<WhatsAppMember>& members)
{
    std::unordered_map<std::int32_t, std::vector<const WhatsAppMember*>> membersBySession;
    for (const WhatsAppMember& member : members) {
        membersBySession[member.chatSession].push_back(&member);
    }
    for (WhatsAppSession& session : sessions) {
        const auto found = membersBySession.find(session.pk);
        if (found == membersBySession.end()) {
            continue;
        }
        for (const WhatsAppMember* member : found->second) {
            if (session.memberJids.empty()) {
                session.memberJids = member->memberJid;
                session.memberNames = member->contactName;
            } else {
                session.memberJids.append(",").append(member->memberJid);
                if (!member->contactName.empty()) {
                    session.memberNames.append(",").append(member->contactName);
                }
            }
        }
    }
}

// The text a push name is looked for by in the members' JIDs: the push name without its first
// character.
std::string_view pushNameSearchText(std::string_view pushName)
{
    if (pushName.empty()) {
        return {};
    }
    std::size_t firstLength = 1;
    while (firstLength < pushName.size() &&
           (static_cast<unsigned char>(pushName[firstLength]) & 0xC0) == 0x80) {
        ++firstLength;
    }
    return pushName.substr(firstLength);
}

// Finds, for a push name, the first member of any chat (in statement order) whose JID contains
// the push name's search text, remembering the answer per push name. An empty search text
// matches no member: it would match every JID.
class MemberFinder
{
public:
    explicit MemberFinder(const std::vector<WhatsAppMember>& members)
        : m_members(members)
        , m_jids(memberJids(members))
    { }

    const WhatsAppMember* memberFor(const std::string& pushName)
    {
        const auto known = m_answers.find(pushName);
        if (known != m_answers.end()) {
            return known->second;
        }
        const std::size_t found = m_jids.firstContaining(pushNameSearchText(pushName));
        const WhatsAppMember* answer = found == FirstContainingSearch::none ? nullptr : &m_members[found];
        m_answers.emplace(pushName, answer);
        return answer;
    }

private:
    static std::vector<std::string_view> memberJids(const std::vector<WhatsAppMember>& members)
    {
        std::vector<std::string_view> jids;
        jids.reserve(members.size());
        for (const WhatsAppMember& member : members) {
            jids.emplace_back(member.memberJid);
        }
        return jids;
    }

    const std::vector<WhatsAppMember>& m_members;
    FirstContainingSearch m_jids;
    std::unordered_map<std::string, const WhatsAppMember*> m_answers;
};

// What the messages of a session's chat show of it: its members, or its partner when it has none.
std::shared_ptr<const WhatsAppChatNames> chatNames(const WhatsAppSession& session)
{
    return std::make_shared<const WhatsAppChatNames>(WhatsAppChatNames {
        session.memberNames.empty() ? session.partnerName : session.memberNames,
        session.memberJids.empty() ? session.contactJid : session.memberJids, session.partnerName});
}

// Join 2 for one message of a chat that has a session row.
void joinSession(WhatsAppMessage& message, const std::shared_ptr<const WhatsAppChatNames>& chat,
                 bool groupChat, MemberFinder& finder)
{
    message.chat = chat;
    message.senderName = chat->partnerName;
    if (message.isFromMe != 0) {
        message.senderName = "Me";
        message.pushName.clear();
    } else if (groupChat) {
        if (const WhatsAppMember* member = finder.memberFor(message.pushName)) {
            message.senderName = member->contactName;
        }
    }
}

// Join 2: every message with a session shares the chat's names and JIDs and takes its sender's
// name.
void joinSessionsIntoMessages(ChatTables& tables)
{
    std::unordered_map<std::int32_t, const WhatsAppSession*> firstSessionByPk;
    for (const WhatsAppSession& session : tables.sessions) {
        firstSessionByPk.emplace(session.pk, &session);
    }
    MemberFinder finder(tables.members);
    for (auto& [chatSession, chat] : tables.messages.byChat) {
        const auto found = firstSessionByPk.find(chatSession);
        if (found == firstSessionByPk.end() || chat.messages.empty()) {
            continue;
        }
        const std::shared_ptr<const WhatsAppChatNames> names = chatNames(*found->second);
        const bool groupChat = names->memberJids.find(',') != std::string::npos;
        for (WhatsAppMessage& message : chat.messages) {
            joinSession(message, names, groupChat, finder);
        }
    }
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t index = 0; index < prefix.size(); ++index) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(text[index]) != lower(prefix[index])) {
            return false;
        }
    }
    return true;
}

// What a media item of a message of `type` is, as an attachment; nothing for the items of
// stickers, link previews, group events, notices and deleted messages, and for an item that
// names neither a file nor a card of a message of no media type.
std::optional<MessageAttachment> attachmentOf(const WhatsAppMedia& item, std::int32_t type,
                                              const AttachmentLocator& locate)
{
    switch (type) {
    case groupEventType:
    case linkPreviewType:
    case systemNoticeType:
    case deletedType:
    case stickerType:
        return std::nullopt;
    default:
        break;
    }
    const bool card = type == contactType || startsWithIgnoringCase(item.cardText, "BEGIN:VCARD");
    if (type == textType && !card && item.localPath.empty()) {
        return std::nullopt;
    }
    MessageAttachment attachment;
    attachment.devicePath = item.localPath;
    if (card) {
        attachment.kind = AttachmentKind::Contact;
        attachment.contactCard = item.cardText;
        attachment.name = item.cardName.empty() ? item.title : item.cardName;
    } else if (type == locationType) {
        attachment.kind = AttachmentKind::Location;
        attachment.name = item.title;
        // For other media the two columns may hold a picture's dimensions.
        if (item.latitude && item.longitude) {
            attachment.latitude = item.latitude;
            attachment.longitude = item.longitude;
        }
    } else {
        // A place's or card's size would be that of its map or card preview, not of a file.
        attachment.size = item.fileSize > 0 ? static_cast<std::uint64_t>(item.fileSize) : 0;
        const std::size_t slash = item.localPath.rfind('/');
        attachment.name = slash == std::string::npos ? item.localPath : item.localPath.substr(slash + 1);
        if (attachment.name.empty()) {
            attachment.name = item.title;
        }
        switch (type) {
        case imageType:
            attachment.kind = AttachmentKind::Picture;
            break;
        case videoType:
        case gifType: // sent as a looping video
            attachment.kind = AttachmentKind::Video;
            break;
        case audioType:
            attachment.kind = AttachmentKind::Sound;
            break;
        default:
            // Beside a file ZVCARDSTRING holds its MIME type; some files have no extension.
            attachment.kind = attachmentKindOfMimeType(item.cardText);
            if (attachment.kind == AttachmentKind::Other) {
                attachment.kind = attachmentKindOfFileName(attachment.name);
            }
            break;
        }
    }
    if (!attachment.devicePath.empty() && locate) {
        locate(attachment);
    }
    return attachment;
}

// Join 3: a message with a media item carries it as its attachment (the first item, where the
// store has several for one message), and a message without text takes the item's title (a
// caption, a document's or a place's name); messages still without text or attachment are
// dropped.
void joinMediaIntoMessages(MessageRows& messages, const std::vector<WhatsAppMedia>& media,
                           const AttachmentLocator& locate)
{
    std::unordered_map<std::int32_t, const WhatsAppMedia*> firstMediaByMessage;
    for (const WhatsAppMedia& item : media) {
        firstMediaByMessage.emplace(item.messagePk, &item);
    }
    for (auto& [chatSession, chat] : messages.byChat) {
        // A chat of text messages that all have their text has nothing to join.
        if (!chat.mayHaveMedia) {
            continue;
        }
        for (WhatsAppMessage& message : chat.messages) {
            // A text message (type 0, or no type column) has no media of its own; only one
            // without text may take an item's title. Most messages are such texts.
            const bool textMessage = messages.types.empty() || !messages.types.contains(message.pk);
            if (message.pk == 0 || (textMessage && !message.text.empty())) {
                continue;
            }
            const auto found = firstMediaByMessage.find(message.pk);
            if (found == firstMediaByMessage.end()) {
                continue;
            }
            const WhatsAppMedia& item = *found->second;
            const auto type = messages.types.find(message.pk);
            if (auto attachment =
                    attachmentOf(item, type == messages.types.end() ? textType : type->second, locate)) {
                message.attachments = std::make_shared<const std::vector<MessageAttachment>>(
                    std::vector<MessageAttachment> {std::move(*attachment)});
            }
            if (message.text.empty()) {
                message.text = item.title;
            }
        }
        std::erase_if(chat.messages, [](const WhatsAppMessage& message) {
            return message.text.empty() && !message.attachments;
        });
    }
}

// Sorts each chat's messages by date text (case-insensitive, not stable) and appends them to the
// chat's list in `chats`. A chat that is new to `chats` and already in date order (messages are
// usually stored as they arrive) is handed over whole.
void appendToChats(MessagesByChat& messages, WhatsAppChatMap& chats)
{
    // A named reference rather than a structured binding: clang 14, which the fuzzing build
    // uses, cannot capture a binding in a lambda.
    for (auto& [chatSession, chatMessages] : messages) {
        std::vector<WhatsAppMessage>& chat = chatMessages.messages;
        std::vector<WhatsAppMessage>& list = chats[chatSession];
        // The watch saw the messages before the media join dropped some; what stays of a list in
        // order is in order too.
        if (chatMessages.dates.inOrder()) {
            if (list.empty()) {
                list = std::move(chat);
            } else {
                list.insert(list.end(), std::make_move_iterator(chat.begin()),
                            std::make_move_iterator(chat.end()));
            }
            continue;
        }
        const std::vector<std::size_t> order =
            orderByDateText(chat.size(), [&chat](std::size_t position) -> std::string_view {
                return chat[position].dateText;
            });
        bool inOrder = true;
        for (std::size_t position = 0; inOrder && position < order.size(); ++position) {
            inOrder = order[position] == position;
        }
        if (inOrder && list.empty()) {
            list = std::move(chat);
            continue;
        }
        list.reserve(list.size() + chat.size());
        for (const std::size_t position : order) {
            list.push_back(std::move(chat[position]));
        }
    }
}

} // namespace

std::int32_t readWhatsAppChats(const std::string& chatStoragePath, WhatsAppChatMap& chats,
                               const AttachmentLocator& locateAttachment)
{
    refreshLocalTimeZone();
    ChatTables tables;
    const std::int32_t sessions =
        readTable(chatStoragePath, sessionStatement, tables.sessions, appendSessionRow);
    const std::int32_t members = readTable(chatStoragePath, memberStatement, tables.members, appendMemberRow);
    const std::int32_t messages =
        readTable(chatStoragePath, messageStatement, tables.messages, appendMessageRow);
    const std::int32_t media = readTable(chatStoragePath, mediaStatement, tables.media, appendMediaRow);
    // The first stop or reached limit outranks the media's result; messages that cannot be read
    // at all leave the store unread even when its media items could be.
    std::int32_t result = media;
    for (const std::int32_t read : {media, messages, members, sessions}) {
        if (endsReading(read)) {
            result = read;
        }
    }
    if (result == result::Success && messages == result::SqlFailed) {
        result = messages;
    }

    joinMembersIntoSessions(tables.sessions, tables.members);
    // Media items neither need nor change what the session join gives, so they go first and the
    // messages that stay without text or attachment are dropped before the join.
    joinMediaIntoMessages(tables.messages, tables.media, locateAttachment);
    joinSessionsIntoMessages(tables);
    appendToChats(tables.messages.byChat, chats);
    return result;
}

} // namespace lumidex
