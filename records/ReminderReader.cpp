// The reminder reader. Whatever the layout, one statement gives the same columns: 0 title,
// 1 notes, 2 due date, 3 all-day mark, 4 completed mark, 5 completion date, 6 creation date,
// 7 the list's name, 8 priority, 9 flag, 10 deletion mark, with NULL for what the layout lacks.
#include "records/ReminderReader.h"

#include "platform/ResultCodes.h"
#include "records/BackupDatabase.h"
#include "records/CarvedTables.h"
#include "records/ColumnValues.h"
#include "records/DateText.h"
#include "records/StoredValues.h"
#include "records/TableColumns.h"

#include <optional>
#include <string_view>

namespace lumidex {

namespace {

// Positions of the result columns, in the order statement() writes them; reminderColumnCount (11)
// is the fewest columns appendReminderRow accepts, so the enum and statement() must change
// together.
enum ReminderColumn
{
    titleColumn,
    notesColumn,
    dueColumn,
    allDayColumn,
    completedColumn,
    completionDateColumn,
    createdColumn,
    listColumn,
    priorityColumn,
    flaggedColumn,
    markedColumn,
    reminderColumnCount
};

// The columns of one layout, each an expression over the table aliased "item".
struct ReminderSelect
{
    // Each field holds SQL text: a column of "item", a subquery, or "NULL" when the layout lacks
    // the value, so every layout yields the same eleven columns.
    std::string title;
    std::string notes;
    std::string due;
    std::string allDay;
    std::string completed;
    std::string completionDate;
    std::string created;
    std::string list;
    std::string priority;
    std::string flagged;
    std::string marked;
    std::string from; // the table, its alias and any condition
    // The ORDER BY expression, such as item.Z_PK or item.ROWID.
    std::string order;

    // Joins the expressions in ReminderColumn order; the calendar layout, for example, gives
    // "SELECT item.summary, ..., NULL, NULL FROM CalendarItem AS item WHERE item.entity_type = 3
    // ORDER BY item.ROWID;". Every field must be set first, or the SQL has empty gaps.
    std::string statement() const
    {
        return "SELECT " + title + ", " + notes + ", " + due + ", " + allDay + ", " + completed + ", " +
            completionDate + ", " + created + ", " + list + ", " + priority + ", " + flagged + ", " + marked +
            " FROM " + from + " ORDER BY " + order + ";";
    }
};

// A missing column becomes the literal NULL rather than a reference that would make the statement
// fail.
std::string itemColumn(const TableColumns& table, std::string_view column)
{
    return table.has(column) ? "item." + std::string(column) : std::string("NULL");
}

// The first of the columns that is set (not NULL, not empty), or NULL when the table has none.
std::string firstSet(const TableColumns& table, std::string_view alias, std::string_view one,
                     std::string_view other)
{
    std::string expression;
    for (const std::string_view column : {one, other}) {
        if (!table.has(column)) {
            continue;
        }
        const std::string named = std::string(alias) + "." + std::string(column);
        // Each later column is used only where the earlier ones are NULL or empty: with ZTITLE and
        // ZTITLE1 both present this gives "COALESCE(NULLIF(item.ZTITLE, ''), item.ZTITLE1)", with
        // only ZTITLE1 just "item.ZTITLE1".
        expression = expression.empty() ? named : "COALESCE(NULLIF(" + expression + ", ''), " + named + ")";
    }
    return expression.empty() ? "NULL" : expression;
}

// The name of the list that `key` of the item names, from the list table (Z_PK, ZNAME or ZNAME1).
std::string listName(const TableColumns& item, std::string_view key, const TableColumns& lists,
                     std::string_view listTable)
{
    const std::string name = firstSet(lists, "list", "ZNAME", "ZNAME1");
    // Without the item's key, the list's Z_PK or any name column there is nothing to join on; the
    // check against "NULL" relies on firstSet's text for no column.
    if (!item.has(key) || !lists.has("Z_PK") || name == "NULL") {
        return "NULL";
    }
    // A correlated subquery on the list's Z_PK; LIMIT 1 keeps it to one value per reminder.
    return "(SELECT " + name + " FROM " + std::string(listTable) + " AS list WHERE list.Z_PK = item." +
        std::string(key) + " LIMIT 1)";
}

// The store columns that ZREMCDREMINDER and ZREMCDOBJECT share.
ReminderSelect storeSelect(const TableColumns& item)
{
    // Leaves title, list and from empty: every caller must fill them before statement().
    ReminderSelect select;
    select.notes = itemColumn(item, "ZNOTES");
    select.due = itemColumn(item, "ZDUEDATE");
    select.allDay = itemColumn(item, "ZALLDAY");
    select.completed = itemColumn(item, "ZCOMPLETED");
    select.completionDate = itemColumn(item, "ZCOMPLETIONDATE");
    select.created = itemColumn(item, "ZCREATIONDATE");
    select.priority = itemColumn(item, "ZPRIORITY");
    select.flagged = itemColumn(item, "ZFLAGGED");
    select.marked = itemColumn(item, "ZMARKEDFORDELETION");
    // Tables without Z_PK are read in SQLite's rowid order.
    select.order = item.has("Z_PK") ? "item.Z_PK" : "item.rowid";
    return select;
}

// iOS 16 and later.
ReminderSelect reminderTableSelect(BackupDatabase& database, const TableColumns& item)
{
    ReminderSelect select = storeSelect(item);
    select.title = firstSet(item, "item", "ZTITLE", "ZTITLE1");
    // Lists are taken from ZREMCDBASELIST when it exists, otherwise from rows of ZREMCDOBJECT;
    // when the chosen table lacks Z_PK or a name column the list name is NULL.
    const TableColumns baseList(database, "ZREMCDBASELIST");
    select.list = baseList.tableExists()
        ? listName(item, "ZLIST", baseList, "ZREMCDBASELIST")
        : listName(item, "ZLIST", TableColumns(database, "ZREMCDOBJECT"), "ZREMCDOBJECT");
    select.from = "ZREMCDREMINDER AS item";
    return select;
}

// The entity number of REMCDReminder in Z_PRIMARYKEY; nothing when the store names none.
std::int32_t reminderEntity(BackupDatabase& database, std::optional<std::int64_t>& entity)
{
    // Leaves `entity` unset and reports Success when Z_PRIMARYKEY lacks either column; the caller
    // then reads no reminders.
    const TableColumns primaryKeys(database, "Z_PRIMARYKEY");
    if (!primaryKeys.has("Z_ENT") || !primaryKeys.has("Z_NAME")) {
        return result::Success;
    }
    return statementResult(
        database.exec("SELECT Z_ENT FROM Z_PRIMARYKEY WHERE Z_NAME = 'REMCDReminder' LIMIT 1;",
                      [&entity](int columnCount, char** values, char**) {
                          // A NULL Z_ENT also leaves `entity` unset.
                          if (columnCount > 0 && values[0]) {
                              entity = columnInteger64(values[0]);
                          }
                          // Returning 0 lets exec go on; LIMIT 1 gives at most one row.
                          return 0;
                      }));
}

// iOS 13 to 15: one table for reminders, lists and more, told apart by Z_ENT.
ReminderSelect objectTableSelect(const TableColumns& item, std::int64_t entity)
{
    ReminderSelect select = storeSelect(item);
    select.title = firstSet(item, "item", "ZTITLE", "ZTITLE1");
    // Lists are rows of the same table, found through ZLIST.
    select.list = listName(item, "ZLIST", item, "ZREMCDOBJECT");
    // The entity number keeps list and other rows of the shared table out of the result.
    select.from = "ZREMCDOBJECT AS item WHERE item.Z_ENT = " + std::to_string(entity);
    return select;
}

// iOS 12 and earlier: the calendar's items of the reminder kind.
ReminderSelect calendarSelect(BackupDatabase& database, const TableColumns& item)
{
    ReminderSelect select;
    select.title = itemColumn(item, "summary");
    select.notes = itemColumn(item, "description");
    select.due = itemColumn(item, "due_date");
    select.allDay = itemColumn(item, "due_all_day");
    // The calendar stores no completed mark, so this derives 1 or 0 from whether a completion date
    // is stored.
    select.completed = item.has("completion_date") ? "item.completion_date IS NOT NULL" : "NULL";
    select.completionDate = itemColumn(item, "completion_date");
    select.created = itemColumn(item, "creation_date");
    const TableColumns calendar(database, "Calendar");
    select.list = item.has("calendar_id") && calendar.has("title")
        ? "(SELECT calendar.title FROM Calendar AS calendar WHERE calendar.ROWID = item.calendar_id LIMIT 1)"
        : "NULL";
    select.priority = itemColumn(item, "priority");
    // The calendar layout has no flag or deletion mark.
    select.flagged = "NULL";
    select.marked = "NULL";
    // entity_type 3 picks reminders from the calendar's other items.
    select.from = "CalendarItem AS item WHERE item.entity_type = 3";
    select.order = "item.ROWID";
    return select;
}

// Always returns 0 so exec keeps going; a row with fewer than eleven columns is passed over. Dates
// are stored as seconds since 2001 and turned into local date text.
int appendReminderRow(std::vector<ReminderRecord>& reminders, int columnCount, char** values)
{
    if (columnCount < reminderColumnCount) {
        return 0;
    }
    ReminderRecord reminder;
    reminder.title = columnText(values[titleColumn]);
    reminder.notes = columnText(values[notesColumn]);
    reminder.dueText = localDateTextOfAppleSeconds(values[dueColumn]);
    reminder.dueAllDay = storedInteger(values[allDayColumn]) != 0;
    reminder.completed = storedInteger(values[completedColumn]) != 0;
    reminder.completedText = localDateTextOfAppleSeconds(values[completionDateColumn]);
    reminder.createdText = localDateTextOfAppleSeconds(values[createdColumn]);
    reminder.listName = columnText(values[listColumn]);
    reminder.priority = storedInteger(values[priorityColumn]);
    reminder.flagged = storedInteger(values[flaggedColumn]) != 0;
    // A store's deletion mark makes the reminder a deleted one from the trash; otherwise the
    // record keeps its defaults.
    if (storedInteger(values[markedColumn]) != 0) {
        reminder.isDeleted = 1;
        reminder.deletedSource = DeletedSource::Trash;
    }
    reminders.push_back(std::move(reminder));
    return 0;
}

// A stop or read limit from the scope takes precedence over SqlFailed.
std::int32_t missingLayout()
{
    const std::int32_t ended = endedReading();
    return ended != result::Success ? ended : result::SqlFailed;
}

} // namespace

// Appends without clearing, so several stores can be read into one list.
std::int32_t readReminders(const std::string& path, std::vector<ReminderRecord>& reminders)
{
    BackupDatabase database;
    if (const std::int32_t opened = database.open(path); opened != 0) {
        return opened;
    }
    // Refreshed before any date text is made, so every date of this read uses the current zone.
    refreshLocalTimeZone();
    std::optional<ReminderSelect> select;
    // Layouts are tried in this order; a database holding several tables is read by the first one
    // found.
    if (const TableColumns reminderTable(database, "ZREMCDREMINDER"); reminderTable.tableExists()) {
        select = reminderTableSelect(database, reminderTable);
    } else if (const TableColumns objects(database, "ZREMCDOBJECT"); objects.tableExists()) {
        std::optional<std::int64_t> entity;
        if (const std::int32_t read = reminderEntity(database, entity); read != result::Success) {
            return read;
        }
        // Without a reminder entity or a Z_ENT column there is no way to tell reminders apart, so
        // nothing is read and only the scope's state is returned.
        if (!entity || !objects.has("Z_ENT")) {
            return endedReading();
        }
        select = objectTableSelect(objects, *entity);
    } else if (const TableColumns items(database, "CalendarItem"); items.tableExists()) {
        if (!items.has("entity_type")) {
            return endedReading();
        }
        select = calendarSelect(database, items);
    } else {
        return missingLayout();
    }
    const std::int32_t read = statementResult(
        database.exec(select->statement(), [&reminders](int columnCount, char** values, char**) {
            return appendReminderRow(reminders, columnCount, values);
        }));
    // A failed statement's code wins; otherwise endedReading gives Success or the scope's stop or
    // limit code.
    return read != result::Success ? read : endedReading();
}

} // namespace lumidex
