// The calendar reader. Three statements besides the column probes: the items (0 ROWID,
// 1 summary, 2 description, 3 start_date, 4 start_tz, 5 end_date, 6 end_tz, 7 all_day, 8 the
// calendar's title, 9 the place's title, 10 its address, 11 url, 12 organizer_id,
// 13 creation_date, 14 last_modified, with NULL for what the database lacks); the recurrence
// rules (0 owner_id, 1 frequency, 2 interval, 3 count, 4 end_date, 5 specifier); and the people
// (records/CalendarPeople.h). Rules and people go to their events by the events' ROWID.
#include "records/CalendarReader.h"

#include "platform/ResultCodes.h"
#include "records/BackupDatabase.h"
#include "records/CalendarPeople.h"
#include "records/CarvedTables.h"
#include "records/ColumnValues.h"
#include "records/DateText.h"
#include "records/StoredValues.h"
#include "records/TableColumns.h"

#include <optional>
#include <string_view>
#include <unordered_map>

namespace lumidex {

namespace {

// The longest zone name that is taken for one; real ones are some 30 characters.
constexpr std::size_t longestZoneName = 64;

// The longest by-day / by-month rule text that is kept; real ones are a few dozen characters.
constexpr std::size_t longestSpecifier = 256;

// No rule repeats more often than this, nor every more periods than this.
constexpr std::int32_t largestRecurrenceCount = 100'000;
constexpr std::int32_t largestRecurrenceInterval = 10'000;

// CalendarItem.entity_type of a reminder.
constexpr std::int32_t reminderEntity = 3;

enum ItemColumn
{
    rowIdColumn,
    summaryColumn,
    descriptionColumn,
    startDateColumn,
    startZoneColumn,
    endDateColumn,
    endZoneColumn,
    allDayColumn,
    calendarTitleColumn,
    locationTitleColumn,
    locationAddressColumn,
    urlColumn,
    organizerColumn,
    createdColumn,
    modifiedColumn,
    itemColumnCount
};

enum RuleColumn
{
    ownerColumn,
    frequencyColumn,
    intervalColumn,
    countColumn,
    untilColumn,
    specifierColumn,
    ruleColumnCount
};

using EventIndex = std::unordered_map<std::int64_t, std::size_t>;

std::string itemColumn(const TableColumns& item, std::string_view column)
{
    return item.has(column) ? "item." + std::string(column) : std::string("NULL");
}

// A column of the row that an item's key column points to, or NULL without either.
std::string joinedColumn(const TableColumns& item, std::string_view key, const TableColumns& table,
                         std::string_view tableName, std::string_view column)
{
    if (!item.has(key) || !table.has(column)) {
        return "NULL";
    }
    return "(SELECT joined." + std::string(column) + " FROM " + std::string(tableName) +
        " AS joined WHERE joined.ROWID = item." + std::string(key) + " LIMIT 1)";
}

std::string itemStatement(BackupDatabase& database, const TableColumns& item)
{
    const TableColumns calendar(database, "Calendar");
    const TableColumns location(database, "Location");
    std::string statement = "SELECT item.ROWID, " + itemColumn(item, "summary") + ", " +
        itemColumn(item, "description") + ", " + itemColumn(item, "start_date") + ", " +
        itemColumn(item, "start_tz") + ", " + itemColumn(item, "end_date") + ", " +
        itemColumn(item, "end_tz") + ", " + itemColumn(item, "all_day") + ", " +
        joinedColumn(item, "calendar_id", calendar, "Calendar", "title") + ", " +
        joinedColumn(item, "location_id", location, "Location", "title") + ", " +
        joinedColumn(item, "location_id", location, "Location", "address") + ", " + itemColumn(item, "url") +
        ", " + itemColumn(item, "organizer_id") + ", " + itemColumn(item, "creation_date") + ", " +
        itemColumn(item, "last_modified") + " FROM CalendarItem AS item";
    if (item.has("entity_type")) {
        statement += " WHERE item.entity_type IS NOT " + std::to_string(reminderEntity);
    }
    return statement +
        (item.has("start_date") ? " ORDER BY item.start_date, item.ROWID;" : " ORDER BY item.ROWID;");
}

bool isFloatingZone(const char* stored)
{
    return !stored || stored[0] == '\0' || std::string_view(stored) == "_float";
}

std::string eventTime(const char* value, bool floating)
{
    return floating ? utcDateTextOfAppleSeconds(value) : localDateTextOfAppleSeconds(value);
}

int appendItemRow(std::vector<CalendarEventRecord>& events, std::vector<std::int64_t>& organizers,
                  int columnCount, char** values)
{
    if (columnCount < itemColumnCount || !values[rowIdColumn]) {
        return 0;
    }
    CalendarEventRecord event;
    event.rowId = columnInteger64(values[rowIdColumn]);
    event.title = columnText(values[summaryColumn]);
    event.notes = columnText(values[descriptionColumn]);
    const char* endZone = values[endZoneColumn] ? values[endZoneColumn] : values[startZoneColumn];
    event.floating = isFloatingZone(values[startZoneColumn]);
    event.startTimeZone = event.floating ? std::string() : calendarZoneName(values[startZoneColumn]);
    event.endTimeZone = isFloatingZone(endZone) ? std::string() : calendarZoneName(endZone);
    event.startText = eventTime(values[startDateColumn], event.floating);
    event.endText = eventTime(values[endDateColumn], isFloatingZone(endZone));
    event.allDay = storedInteger(values[allDayColumn]) != 0;
    event.calendarName = columnText(values[calendarTitleColumn]);
    event.location = columnText(values[locationTitleColumn]);
    event.locationAddress = columnText(values[locationAddressColumn]);
    event.url = columnText(values[urlColumn]);
    event.createdText = localDateTextOfAppleSeconds(values[createdColumn]);
    event.modifiedText = localDateTextOfAppleSeconds(values[modifiedColumn]);
    organizers.push_back(values[organizerColumn] ? columnInteger64(values[organizerColumn]) : 0);
    events.push_back(std::move(event));
    return 0;
}

const char* frequencyName(std::int32_t code)
{
    switch (code) {
    case 1:
        return "DAILY";
    case 2:
        return "WEEKLY";
    case 3:
        return "MONTHLY";
    case 4:
        return "YEARLY";
    default:
        return nullptr;
    }
}

// The stored by-day / by-month text where it is made of what such a rule holds; empty otherwise.
std::string cleanSpecifier(const char* value)
{
    if (!value) {
        return {};
    }
    const std::string_view text(value);
    if (text.size() > longestSpecifier) {
        return {};
    }
    for (const char character : text) {
        const bool allowed = (character >= 'A' && character <= 'Z') ||
            (character >= 'a' && character <= 'z') || (character >= '0' && character <= '9') ||
            character == '=' || character == ',' || character == ';' || character == '-' || character == '+';
        if (!allowed) {
            return {};
        }
    }
    return std::string(text);
}

// The rule of one Recurrence row; a rule without a known frequency is none.
CalendarRecurrence recurrenceOf(char** values)
{
    CalendarRecurrence rule;
    const char* frequency = frequencyName(storedInteger(values[frequencyColumn]));
    if (!frequency) {
        return rule;
    }
    rule.frequency = frequency;
    const std::int32_t interval = storedInteger(values[intervalColumn], 1);
    rule.interval = interval >= 1 && interval <= largestRecurrenceInterval ? interval : 1;
    const std::int32_t count = storedInteger(values[countColumn]);
    rule.count = count > 0 && count <= largestRecurrenceCount ? count : 0;
    const std::optional<double> until = storedNumber(values[untilColumn]);
    if (until && *until != 0) {
        rule.untilText = localDateTextOfAppleSeconds(values[untilColumn]);
    }
    rule.specifier = cleanSpecifier(values[specifierColumn]);
    return rule;
}

std::int32_t readRecurrences(BackupDatabase& database, std::vector<CalendarEventRecord>& events,
                             const EventIndex& index)
{
    const TableColumns recurrence(database, "Recurrence");
    if (!recurrence.has("owner_id") || !recurrence.has("frequency")) {
        return result::Success;
    }
    const std::string statement = "SELECT owner_id, frequency, " + recurrence.orNull("interval") + ", " +
        recurrence.orNull("count") + ", " + recurrence.orNull("end_date") + ", " +
        recurrence.orNull("specifier") + " FROM Recurrence ORDER BY ROWID;";
    std::vector<bool> ruled(events.size(), false);
    return statementResult(database.exec(statement, [&](int columnCount, char** values, char**) {
        if (columnCount < ruleColumnCount || !values[ownerColumn]) {
            return 0;
        }
        const auto found = index.find(columnInteger64(values[ownerColumn]));
        if (found == index.end() || ruled[found->second]) {
            return 0;
        }
        ruled[found->second] = true;
        events[found->second].recurrence = recurrenceOf(values);
        return 0;
    }));
}

std::int32_t attachPeople(BackupDatabase& database, std::vector<CalendarEventRecord>& events,
                          const std::vector<std::int64_t>& organizers, const EventIndex& index)
{
    std::vector<CalendarPerson> people;
    const std::int32_t read = readCalendarPeople(database, people);
    std::unordered_map<std::int64_t, const CalendarPerson*> byRowId;
    for (const CalendarPerson& person : people) {
        byRowId.emplace(person.rowId, &person);
    }
    for (std::size_t position = 0; position < events.size(); ++position) {
        const auto organizer = organizers[position] != 0 ? byRowId.find(organizers[position]) : byRowId.end();
        if (organizer != byRowId.end()) {
            const CalendarAttendee& who = organizer->second->attendee;
            events[position].organizer = who.name.empty() ? who.address : who.name;
        }
    }
    for (CalendarPerson& person : people) {
        const auto found = index.find(person.ownerId);
        if (found == index.end() || person.rowId == organizers[found->second]) {
            continue;
        }
        events[found->second].attendees.push_back(std::move(person.attendee));
    }
    return read;
}

} // namespace

std::string calendarZoneName(std::string_view stored)
{
    if (stored.empty() || stored.size() > longestZoneName || stored == "_float") {
        return {};
    }
    for (const char character : stored) {
        const bool allowed = (character >= 'A' && character <= 'Z') ||
            (character >= 'a' && character <= 'z') || (character >= '0' && character <= '9') ||
            character == '_' || character == '/' || character == '+' || character == '-';
        if (!allowed) {
            return {};
        }
    }
    return std::string(stored);
}

std::int32_t readCalendarEvents(const std::string& path, std::vector<CalendarEventRecord>& events)
{
    events.clear();
    BackupDatabase database;
    if (const std::int32_t opened = database.open(path); opened != 0) {
        return opened;
    }
    refreshLocalTimeZone();
    const TableColumns item(database, "CalendarItem");
    if (!item.tableExists()) {
        const std::int32_t ended = endedReading();
        return ended != result::Success ? ended : result::SqlFailed;
    }
    std::vector<std::int64_t> organizers;
    const std::int32_t read = statementResult(
        database.exec(itemStatement(database, item), [&](int columnCount, char** values, char**) {
            return appendItemRow(events, organizers, columnCount, values);
        }));
    if (read != result::Success) {
        return read;
    }
    EventIndex index;
    for (std::size_t position = 0; position < events.size(); ++position) {
        index.emplace(events[position].rowId, position);
    }
    const std::int32_t rules = readRecurrences(database, events, index);
    const std::int32_t people = attachPeople(database, events, organizers, index);
    if (const std::int32_t ended = endedReading(); ended != result::Success) {
        return ended;
    }
    return rules != result::Success ? rules : people;
}

} // namespace lumidex
