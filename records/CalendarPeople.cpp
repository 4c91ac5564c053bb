// The calendar's people. One statement: 0 ROWID, 1 owner_id, 2 name, 3 address, 4 status.
#include "records/CalendarPeople.h"

#include "platform/ResultCodes.h"
#include "records/ColumnValues.h"
#include "records/StoredValues.h"
#include "records/TableColumns.h"

#include <string_view>

namespace lumidex {

namespace {

enum PersonColumn
{
    rowIdColumn,
    ownerColumn,
    nameColumn,
    addressColumn,
    statusColumn,
    personColumnCount
};

// A column of `table` for the select list: "<alias>.<column>", or NULL where the table lacks it.
std::string columnOf(const TableColumns& table, std::string_view alias, std::string_view column)
{
    return table.has(column) ? std::string(alias) + "." + std::string(column) : std::string("NULL");
}

std::string peopleStatement(const TableColumns& participant, const TableColumns& identity)
{
    const bool named = participant.has("identity_id") && identity.tableExists();
    const std::string name = named ? "COALESCE(NULLIF(" + columnOf(identity, "i", "display_name") +
            ", ''), NULLIF(TRIM(COALESCE(" + columnOf(identity, "i", "first_name") +
            ", '') || ' ' || COALESCE(" + columnOf(identity, "i", "last_name") + ", '')), ''))"
                                   : "NULL";
    const std::string address = "COALESCE(NULLIF(" + columnOf(participant, "p", "email") + ", ''), NULLIF(" +
        columnOf(participant, "p", "phone_number") + ", ''), " +
        (named ? "NULLIF(" + columnOf(identity, "i", "address") + ", '')" : std::string("NULL")) + ")";
    // Identity declares no ROWID of its own: the join goes by its implicit rowid.
    return "SELECT p.ROWID, p.owner_id, " + name + ", " + address + ", " +
        columnOf(participant, "p", "status") + " FROM Participant AS p" +
        (named ? " LEFT JOIN Identity AS i ON i.rowid = p.identity_id" : "") +
        " WHERE p.owner_id IS NOT NULL ORDER BY p.ROWID;";
}

std::string withoutMailto(std::string address)
{
    constexpr std::string_view mailto = "mailto:";
    if (address.size() >= mailto.size()) {
        bool matches = true;
        for (std::size_t index = 0; index < mailto.size(); ++index) {
            const char lower = static_cast<char>(address[index] | 0x20);
            matches = matches && lower == mailto[index];
        }
        if (matches) {
            address.erase(0, mailto.size());
        }
    }
    return address;
}

} // namespace

std::int32_t readCalendarPeople(BackupDatabase& database, std::vector<CalendarPerson>& people)
{
    const TableColumns participant(database, "Participant");
    if (!participant.has("owner_id")) {
        return result::Success;
    }
    const TableColumns identity(database, "Identity");
    return statementResult(database.exec(
        peopleStatement(participant, identity), [&people](int columnCount, char** values, char**) {
            if (columnCount < personColumnCount) {
                return 0;
            }
            CalendarPerson person;
            person.rowId = columnInteger64(values[rowIdColumn]);
            person.ownerId = columnInteger64(values[ownerColumn]);
            person.attendee.name = columnText(values[nameColumn]);
            person.attendee.address = withoutMailto(columnText(values[addressColumn]));
            person.attendee.status = storedInteger(values[statusColumn]);
            people.push_back(std::move(person));
            return 0;
        }));
}

} // namespace lumidex
