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

namespace lumidex {

namespace {

// Short codes (four characters or fewer) never take a contact's name.
constexpr std::size_t longestUnnamedAddress = 4;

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
            call.duration = columnInteger(value);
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
    std::vector<ContactRecord> contacts;
    BackupDatabase callDatabase;
    BackupDatabase addressBook;
    if (const std::int32_t opened = callDatabase.open(callDbPath); opened != 0) {
        result = opened;
    } else {
        std::vector<CallRecord> stored;
        callDatabase.exec(statements::calls, [&stored](int columnCount, char** values, char**) {
            return appendCallRow(stored, columnCount, values);
        });
        calls = std::move(stored);
        if (const std::int32_t bookOpened = addressBook.open(addressBookPath); bookOpened != 0) {
            result = bookOpened;
        } else if (queryAddressBook(addressBook, contacts) != 0) {
            result = result::SqlFailed;
        }
    }
    callDatabase.close();
    addressBook.close();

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
