// The call-history reader. The columns of each statement are mapped where its rows are read.
#include "records/CallHistoryReader.h"

#include "platform/ResultCodes.h"
#include "records/AddressBookQuery.h"
#include "records/BackupDatabase.h"
#include "records/ColumnValues.h"
#include "records/ContactMatching.h"
#include "records/DateText.h"
#include "records/ReaderStatements.h"
#include "records/TableColumns.h"
#include "records/TextOrder.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace lumidex {

namespace {

// Short codes (four characters or fewer) never take a contact's name.
constexpr std::size_t longestUnnamedAddress = 4;

// No call lasts longer than this; a longer stored length is damage, not a call.
constexpr double longestCallSeconds = 31.0 * 24 * 3600;

// The stored length (whole seconds of a real number, "65.8" gives 65), or unknownDuration for
// text that is no length: below zero, beyond a month, not a number at all.
std::int32_t durationOf(const char* value)
{
    char* end = nullptr;
    const double seconds = std::strtod(value, &end);
    if (end == value || !std::isfinite(seconds) || seconds < 0 || seconds > longestCallSeconds) {
        return unknownDuration;
    }
    return static_cast<std::int32_t>(seconds);
}

// A stored code as a whole number ("1", "5.0" gives 5); nothing for NULL, text that is no
// number, negative numbers and numbers beyond 32 bits, which no real code reaches.
std::optional<std::int64_t> storedCode(const char* value)
{
    if (!value || value[0] < '0' || value[0] > '9') {
        return std::nullopt;
    }
    const std::int64_t code = columnInteger64(value);
    if (code > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return code;
}

// ZORIGINATED: 1 when the user placed the call, 0 when it came in.
CallDirection directionOfOriginated(const char* value)
{
    const std::optional<std::int64_t> originated = storedCode(value);
    if (originated == 1) {
        return CallDirection::Outgoing;
    }
    return originated == 0 ? CallDirection::Incoming : CallDirection::Unknown;
}

// The flags of the older `call` table: bit 0 set for a call the user placed.
CallDirection directionOfFlags(const char* value)
{
    const std::optional<std::int64_t> flags = storedCode(value);
    if (!flags) {
        return CallDirection::Unknown;
    }
    return (*flags & 1) != 0 ? CallDirection::Outgoing : CallDirection::Incoming;
}

// ZCALLRECORD: 0 ZANSWERED, 1 ZDURATION, 2 ZADDRESS, 3 UTC date text, 4 ZORIGINATED (when the
// table has it). The date stays UTC until the calls are in order.
int appendCallRow(std::vector<CallRecord>& calls, int columnCount, char** values)
{
    CallRecord call;
    for (int column = 0; column < columnCount; ++column) {
        const char* value = values[column];
        if (!value) {
            continue;
        }
        switch (column) {
        case 0:
            call.answered = columnInteger(value);
            break;
        case 1:
            call.duration = durationOf(value);
            break;
        case 2:
            call.address = columnText(value);
            break;
        case 3:
            call.dateText = dateTextOfSqlColumn(value);
            break;
        case 4:
            call.direction = directionOfOriginated(value);
            break;
        default:
            break;
        }
    }
    if (!call.address.empty()) {
        calls.push_back(std::move(call));
    }
    return 0;
}

// The older `call` table: 0 address, 1 UTC date text of the stored Unix time, 2 duration,
// 3 flags. It keeps no answered mark: a call that lasted is one that was answered.
int appendCallTableRow(std::vector<CallRecord>& calls, int columnCount, char** values)
{
    CallRecord call;
    for (int column = 0; column < columnCount; ++column) {
        const char* value = values[column];
        if (!value) {
            continue;
        }
        switch (column) {
        case 0:
            call.address = columnText(value);
            break;
        case 1:
            call.dateText = dateTextOfSqlColumn(value);
            break;
        case 2:
            call.duration = durationOf(value);
            break;
        case 3:
            call.direction = directionOfFlags(value);
            break;
        default:
            break;
        }
    }
    call.answered = call.duration > 0 ? 1 : 0;
    if (!call.address.empty()) {
        calls.push_back(std::move(call));
    }
    return 0;
}

// The `call` table's statement from the columns it has; a missing one reads as NULL. datetime()
// gives NULL or a year that is no date text for a moment outside the calendar.
std::string callTableStatement(const TableColumns& call)
{
    const bool dated = call.has("date");
    return "SELECT " + call.orNull("address") + ", " + (dated ? "datetime(date, 'unixepoch')" : "NULL") +
        ", " + call.orNull("duration") + ", " + call.orNull("flags") + " FROM call" +
        (dated ? " ORDER BY date DESC;" : ";");
}

// Reads the calls of the open call-history database: ZCALLRECORD with the reader's own statement, or
// with ZORIGINATED where the table has it, or the `call` table of iOS 7 and earlier where there
// is no ZCALLRECORD.
std::int32_t queryCalls(BackupDatabase& database, std::vector<CallRecord>& calls)
{
    const TableColumns record(database, "ZCALLRECORD");
    if (!record.tableExists()) {
        const TableColumns call(database, "call");
        if (call.tableExists()) {
            return statementResult(
                database.exec(callTableStatement(call), [&calls](int columnCount, char** values, char**) {
                    return appendCallTableRow(calls, columnCount, values);
                }));
        }
    }
    const char* statement = record.has("ZORIGINATED") ? statements::callsWithOrigin : statements::calls;
    return statementResult(database.exec(statement, [&calls](int columnCount, char** values, char**) {
        return appendCallRow(calls, columnCount, values);
    }));
}

} // namespace

std::int32_t readCallHistory(const std::string& callDbPath, const std::string& addressBookPath,
                             std::vector<CallRecord>& calls, std::int32_t* callDatabaseResult)
{
    std::int32_t result = result::Success;
    std::int32_t callFault = result::Success;
    std::int32_t cut = result::Success; // a stop or a reached limit outranks the address book's result
    std::vector<ContactRecord> contacts;
    BackupDatabase callDatabase;
    BackupDatabase addressBook;
    const auto byDate = [](const CallRecord& call) -> std::string_view { return call.dateText; };
    bool read = false;
    if (const std::int32_t opened = callDatabase.open(callDbPath); opened != 0) {
        result = opened;
        callFault = opened;
    } else {
        read = true;
        std::vector<CallRecord> stored;
        const std::int32_t queried = queryCalls(callDatabase, stored);
        callFault = queried;
        if (endsReading(queried)) {
            cut = queried;
        }
        // UTC date text sorts in time order; local text would not in the hour that repeats when
        // summer time ends.
        sortIgnoringCase(stored, byDate);
        refreshLocalTimeZone();
        for (CallRecord& call : stored) {
            call.dateText = localDateTextOfSqlColumn(call.dateText.c_str());
        }
        calls = std::move(stored);
        if (const std::int32_t bookOpened = addressBook.open(addressBookPath); bookOpened != 0) {
            result = bookOpened;
        } else if (const std::int32_t booked = queryAddressBook(addressBook, contacts); booked != 0) {
            result = booked;
        }
    }
    callDatabase.close();
    addressBook.close();
    if (cut != result::Success) {
        result = cut;
    }

    ContactNameMatcher matcher(contacts);
    for (CallRecord& call : calls) {
        call.contactName.clear();
        if (utf16Length(call.address) > longestUnnamedAddress) {
            call.contactName = matcher.nameFor(call.address);
        }
    }
    if (!read) {
        sortIgnoringCase(calls, byDate);
    }
    if (callDatabaseResult) {
        *callDatabaseResult = callFault;
    }
    return result;
}

} // namespace lumidex
