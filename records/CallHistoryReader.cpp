// Call statement columns: 0 ZANSWERED, 1 ZDURATION (whole seconds), 2 ZADDRESS, 3 UTC date text.
#include "records/CallHistoryReader.h"

#include "platform/ResultCodes.h"
#include "records/AddressBookQuery.h"
#include "records/BackupDatabase.h"
#include "records/ColumnValues.h"
#include "records/ContactMatching.h"
#include "records/DateText.h"
#include "records/ReaderStatements.h"
#include "records/TextOrder.h"

#include <cmath>
#include <cstdlib>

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
        default:
            break;
        }
    }
    if (!call.address.empty()) {
        calls.push_back(std::move(call));
    }
    return 0;
}

} // namespace

std::int32_t readCallHistory(const std::string& callDbPath, const std::string& addressBookPath,
                             std::vector<CallRecord>& calls)
{
    std::int32_t result = result::Success;
    std::int32_t cut = result::Success; // a stop or a reached limit outranks the address book's result
    std::vector<ContactRecord> contacts;
    BackupDatabase callDatabase;
    BackupDatabase addressBook;
    if (const std::int32_t opened = callDatabase.open(callDbPath); opened != 0) {
        result = opened;
    } else {
        std::vector<CallRecord> stored;
        const std::int32_t queried = statementResult(
            callDatabase.exec(statements::calls, [&stored](int columnCount, char** values, char**) {
                return appendCallRow(stored, columnCount, values);
            }));
        if (endsReading(queried)) {
            cut = queried;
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
    sortIgnoringCase(calls, [](const CallRecord& call) -> std::string_view { return call.dateText; });
    return result;
}

} // namespace lumidex
