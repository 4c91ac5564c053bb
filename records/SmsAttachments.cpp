// Statement columns: 0 message ROWID, 1 attachment ROWID, 2 filename, 3 transfer_name,
// 4 mime_type, 5 uti, 6 total_bytes, 7 created_date in seconds since 2001, 8 is_outgoing. CROSS
// JOIN keeps the join table the outer loop, so its rows come in their stored order, which is the
// order the message shows its attachments in.
#include "records/SmsAttachments.h"

#include "records/ColumnValues.h"
#include "records/DateText.h"

#include <algorithm>
#include <functional>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace lumidex {

namespace {

// The name of a link preview's payload file, which the conversation shows as the preview.
constexpr std::string_view pluginPayloadSuffix = ".pluginPayloadAttachment";

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size()) {
        return false;
    }
    const std::string_view end = text.substr(text.size() - suffix.size());
    for (std::size_t index = 0; index < suffix.size(); ++index) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(end[index]) != lower(suffix[index])) {
            return false;
        }
    }
    return true;
}

std::string_view lastPathPart(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

struct PairHash
{
    std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& pair) const
    {
        return std::hash<std::int64_t> {}(pair.first) * 31 + std::hash<std::int64_t> {}(pair.second);
    }
};

// created_date holds seconds since 2001 on older releases and nanoseconds on newer ones: as with
// message.date, a raw value longer than 14 characters is nanoseconds. 0 is the column's default,
// no moment; so is a long text that is no number.
constexpr std::string_view createdSecondsOfColumn =
    "nullif(CASE WHEN length(attachment.created_date) > 14 THEN attachment.created_date / 1000000000 "
    "ELSE attachment.created_date END, 0)";

constexpr int statementColumns = 9;

MessageAttachment attachmentOfRow(char** values, LocalDateTexts& dates)
{
    MessageAttachment attachment;
    attachment.devicePath = columnText(values[2]);
    attachment.name = columnText(values[3]);
    if (attachment.name.empty()) {
        attachment.name = std::string(lastPathPart(attachment.devicePath));
    }
    attachment.kind = attachmentKindOfMimeType(values[4] ? values[4] : "");
    if (attachment.kind == AttachmentKind::Other) {
        attachment.kind = attachmentKindOfUti(values[5] ? values[5] : "");
    }
    if (attachment.kind == AttachmentKind::Other) {
        attachment.kind = attachmentKindOfFileName(attachment.name);
    }
    const std::int64_t bytes = columnInteger64(values[6]);
    attachment.size = bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
    if (values[7]) {
        attachment.dateText = dates.ofColumn(values[7]);
    }
    if (values[8]) {
        attachment.isFromMe = columnInteger64(values[8]) != 0;
    }
    return attachment;
}

// The columns of the attachment rows, from the names `has` knows: those a release lacks are NULL.
std::string attachmentColumns(const std::function<bool(const char*)>& has)
{
    const auto column = [&has](const char* name) {
        return has(name) ? std::string(name) : std::string("NULL");
    };
    return "attachment.ROWID, attachment.filename, " + column("attachment.transfer_name") + ", " +
        column("attachment.mime_type") + ", " + column("attachment.uti") + ", " +
        column("attachment.total_bytes") + ", " +
        (has("attachment.created_date") ? std::string(createdSecondsOfColumn) : std::string("NULL")) + ", " +
        column("attachment.is_outgoing");
}

// The names "table.column" (lower case; the join table as "join") of the columns that the
// statements use and the database has. Returns 0 or the result of the look.
std::int32_t presentColumns(BackupDatabase& database, std::set<std::string>& present)
{
    // Only the columns asked about come back, so the look counts for little against the read
    // limits (the message table alone has some fifty columns).
    const std::int32_t looked = database.exec(
        "SELECT t || '.' || lower(name) FROM (SELECT 'join' AS t, name FROM "
        "pragma_table_info('message_attachment_join') UNION ALL SELECT 'attachment', name FROM "
        "pragma_table_info('attachment') UNION ALL SELECT 'message', name FROM pragma_table_info('message')) "
        "WHERE lower(name) IN ('message_id', 'attachment_id', 'filename', 'transfer_name', 'mime_type', "
        "'uti', 'total_bytes', 'created_date', 'is_outgoing', 'is_sticker', 'associated_message_type');",
        [&present](int columnCount, char** values, char**) {
            if (columnCount > 0 && values[0]) {
                present.insert(values[0]);
            }
            return 0;
        });
    return statementResult(looked);
}

// Whether the join and attachment tables have the columns that pair them.
bool canPair(const std::set<std::string>& present)
{
    return present.contains("join.message_id") && present.contains("join.attachment_id") &&
        present.contains("attachment.filename");
}

} // namespace

std::int32_t smsAttachmentStatement(BackupDatabase& database, std::string& statement)
{
    statement.clear();
    std::set<std::string> present;
    if (const std::int32_t looked = presentColumns(database, present); looked != 0) {
        return looked;
    }
    if (!canPair(present)) {
        return 0;
    }
    const auto has = [&present](const char* column) { return present.contains(column); };
    statement = "SELECT message.ROWID, " + attachmentColumns(has) +
        " FROM message_attachment_join CROSS JOIN attachment ON attachment.ROWID = "
        "message_attachment_join.attachment_id CROSS JOIN message ON message.ROWID = "
        "message_attachment_join.message_id WHERE 1";
    if (has("attachment.is_sticker")) {
        statement += " AND coalesce(attachment.is_sticker, 0) = 0";
    }
    // Tapbacks (2000 and up) and stickers placed on a message (1000) are reactions, not content.
    if (has("message.associated_message_type")) {
        statement += " AND coalesce(message.associated_message_type, 0) = 0";
    }
    statement += ";";
    return 0;
}

void AttachmentsByMessage::assign(std::vector<std::pair<std::int32_t, AttachmentList>> lists)
{
    std::sort(lists.begin(), lists.end(),
              [](const auto& left, const auto& right) { return left.first < right.first; });
    m_ids.clear();
    m_lists.clear();
    m_ids.reserve(lists.size());
    m_lists.reserve(lists.size());
    for (auto& [message, list] : lists) {
        m_ids.push_back(message);
        m_lists.push_back(std::move(list));
    }
    m_next = 0;
}

const AttachmentList* AttachmentsByMessage::find(std::int32_t messageRowId) const
{
    const bool aboveLast = m_next == 0 || m_ids[m_next - 1] < messageRowId;
    if (!aboveLast || (m_next < m_ids.size() && m_ids[m_next] < messageRowId)) {
        m_next = static_cast<std::size_t>(std::lower_bound(m_ids.begin(), m_ids.end(), messageRowId) -
                                          m_ids.begin());
    }
    if (m_next < m_ids.size() && m_ids[m_next] == messageRowId) {
        return &m_lists[m_next++];
    }
    return nullptr;
}

std::int32_t readSmsAttachments(BackupDatabase& database, const AttachmentLocator& locate,
                                AttachmentsByMessage& attachments)
{
    attachments.assign({});
    std::string statement;
    if (const std::int32_t looked = smsAttachmentStatement(database, statement);
        looked != 0 || statement.empty()) {
        return looked;
    }
    refreshLocalTimeZone();
    LocalDateTexts dates;
    std::unordered_map<std::int32_t, std::vector<MessageAttachment>> lists;
    std::unordered_set<std::pair<std::int64_t, std::int64_t>, PairHash> seen;
    const std::int32_t read =
        statementResult(database.exec(statement, [&](int columnCount, char** values, char**) {
            if (columnCount < statementColumns ||
                !seen.emplace(columnInteger64(values[0]), columnInteger64(values[1])).second) {
                return 0;
            }
            MessageAttachment attachment = attachmentOfRow(values, dates);
            if (endsWithIgnoringCase(attachment.name, pluginPayloadSuffix) ||
                endsWithIgnoringCase(attachment.devicePath, pluginPayloadSuffix)) {
                return 0;
            }
            if (locate) {
                locate(attachment);
            }
            lists[columnInteger(values[0])].push_back(std::move(attachment));
            return 0;
        }));
    std::vector<std::pair<std::int32_t, AttachmentList>> shared;
    shared.reserve(lists.size());
    for (auto& [message, list] : lists) {
        shared.emplace_back(message, std::make_shared<const std::vector<MessageAttachment>>(std::move(list)));
    }
    attachments.assign(std::move(shared));
    return read;
}

std::int32_t readSmsAttachmentsWithoutMessage(BackupDatabase& database, const AttachmentLocator& locate,
                                              std::vector<MessageAttachment>& attachments)
{
    attachments.clear();
    std::set<std::string> present;
    if (const std::int32_t looked = presentColumns(database, present); looked != 0 || !canPair(present)) {
        return looked;
    }
    const auto has = [&present](const char* column) { return present.contains(column); };
    // The subquery runs once into a temporary index, whatever indexes the database declares; its
    // NULLs are left out, as NOT IN over a NULL would keep no row at all.
    const std::string statement = "SELECT NULL, " + attachmentColumns(has) +
        " FROM attachment WHERE attachment.ROWID NOT IN (SELECT message_attachment_join.attachment_id "
        "FROM message_attachment_join CROSS JOIN message ON message.ROWID = "
        "message_attachment_join.message_id WHERE message_attachment_join.attachment_id IS NOT NULL);";
    refreshLocalTimeZone();
    LocalDateTexts dates;
    return statementResult(database.exec(statement, [&](int columnCount, char** values, char**) {
        if (columnCount < statementColumns) {
            return 0;
        }
        MessageAttachment attachment = attachmentOfRow(values, dates);
        if (locate) {
            locate(attachment);
        }
        attachments.push_back(std::move(attachment));
        return 0;
    }));
}

std::string withoutAttachmentMarks(std::string_view text)
{
    constexpr std::string_view mark = "\xEF\xBF\xBC";
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t start = 0;;) {
        const std::size_t found = text.find(mark, start);
        kept.append(
            text.substr(start, found == std::string_view::npos ? std::string_view::npos : found - start));
        if (found == std::string_view::npos) {
            return kept;
        }
        start = found + mark.size();
    }
}

} // namespace lumidex
