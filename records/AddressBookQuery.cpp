// The address-book statements and their column use: 0 first name, 1 last name,
// 2 organization, 3 phone, 4 e-mail, 5 URL, 6 person id (the search table's docid, the ABPerson
// ROWID). The stored values of ABMultiValue come as 0 record_id, 1 property, 2 value.
#include "records/AddressBookQuery.h"

#include "platform/ResultCodes.h"
#include "records/ColumnValues.h"
#include "records/ReaderStatements.h"
#include "records/TableColumns.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace lumidex {

namespace {

// ABMultiValue property numbers.
constexpr std::int64_t phoneProperty = 3;
constexpr std::int64_t emailProperty = 4;
constexpr std::int64_t urlProperty = 22;

// The whole text as a decimal integer ("12", "-3"); nothing for NULL, "12.0", "12a" or a
// number beyond 64 bits, so that a damaged id never lands on another person.
std::optional<std::int64_t> wholeInteger(const char* value)
{
    if (!value) {
        return std::nullopt;
    }
    const char* end = value + std::strlen(value);
    std::int64_t number = 0;
    const auto parsed = std::from_chars(value, end, number);
    if (parsed.ec != std::errc() || parsed.ptr != end) {
        return std::nullopt;
    }
    return number;
}

// The rows one query appends, with the person id of each (when it has a usable one).
struct PersonRows
{
    std::vector<ContactRecord>& contacts;
    std::size_t first = contacts.size();
    std::vector<std::optional<std::int64_t>> personIds {};
    // Rows without a number are kept for now: the contacts list keeps them, and the ABPerson
    // layout learns the numbers only later. dropUnkept sorts them out at the end.
    bool keepWithoutPhone = false;
};

// Naming messages and calls needs a number; the contacts list keeps everyone the address book
// shows: a person with a name, an organisation or any value.
bool isKept(const ContactRecord& contact, bool forListing)
{
    if (!forListing) {
        return !contact.phone.empty();
    }
    return !contact.name.empty() || !contact.organization.empty() || !contact.phone.empty() ||
        !contact.email.empty() || !contact.homePage.empty();
}

void dropUnkept(PersonRows& rows, bool forListing)
{
    rows.contacts.erase(
        std::remove_if(rows.contacts.begin() + static_cast<std::ptrdiff_t>(rows.first), rows.contacts.end(),
                       [forListing](const ContactRecord& contact) { return !isKept(contact, forListing); }),
        rows.contacts.end());
}

int appendContactRow(PersonRows& rows, int columnCount, char** values)
{
    ContactRecord contact;
    std::optional<std::int64_t> personId;
    for (int column = 0; column < columnCount; ++column) {
        if (!values[column]) {
            continue;
        }
        switch (column) {
        case 0:
            contact.name = columnText(values[column]);
            break;
        case 1:
            // "Ben" and "Carter" make "Ben Carter": the two parts glued together would read
            // as one word on every page and in every chat folder name.
            if (!contact.name.empty() && values[column][0] != '\0') {
                contact.name += ' ';
            }
            contact.name += columnText(values[column]);
            break;
        case 2:
            contact.organization = columnText(values[column]);
            break;
        case 3:
            contact.phone = columnText(values[column]);
            break;
        case 4:
            contact.email = columnText(values[column]);
            break;
        case 5:
            contact.homePage = columnText(values[column]);
            break;
        case 6:
            personId = wholeInteger(values[column]);
            contact.rowId = personId.value_or(0);
            break;
        default:
            break;
        }
    }
    if (!contact.phone.empty() || rows.keepWithoutPhone) {
        rows.contacts.push_back(std::move(contact));
        rows.personIds.push_back(personId);
    }
    return 0;
}

// Runs the newer full-text layout's statement and, only when it fails, the older one's.
std::int32_t querySearchTable(BackupDatabase& database, PersonRows& rows)
{
    const BackupDatabase::RowCallback onRow = [&rows](int columnCount, char** values, char**) {
        return appendContactRow(rows, columnCount, values);
    };
    const std::int32_t newer = statementResult(database.exec(statements::addressBookNewer, onRow));
    if (newer == result::Success || endsReading(newer)) {
        return newer;
    }
    // An address book of the older layout read whole is no failure: its contacts are all there.
    return statementResult(database.exec(statements::addressBookOlder, onRow));
}

// The persons of an address book without the full-text table (iOS 4 and 5), in the column use
// of the search table's statements.
std::int32_t queryPersonTable(BackupDatabase& database, const TableColumns& person, PersonRows& rows)
{
    const std::string statement = "SELECT " + person.orNull("First") + ", " + person.orNull("Last") + ", " +
        person.orNull("Organization") + ", NULL, NULL, NULL, ROWID FROM ABPerson;";
    return statementResult(database.exec(statement, [&rows](int columnCount, char** values, char**) {
        return appendContactRow(rows, columnCount, values);
    }));
}

// The stored values of one person, each value once, in stored order.
struct StoredValues
{
    std::vector<std::string> phones;
    std::vector<std::string> emails;
    std::vector<std::string> urls;
};

std::string joinedLines(const std::vector<std::string>& values)
{
    std::string text;
    for (const std::string& value : values) {
        if (!text.empty()) {
            text += '\n';
        }
        text += value;
    }
    return text;
}

// Reads ABMultiValue into one StoredValues per row of `rows` (by person id). Rows of another
// property, of no known person or without a value are passed over.
std::int32_t queryStoredValues(BackupDatabase& database, const PersonRows& rows,
                               std::vector<StoredValues>& stored)
{
    std::unordered_map<std::int64_t, std::size_t> rowOfPerson;
    for (std::size_t index = 0; index < rows.personIds.size(); ++index) {
        if (rows.personIds[index]) {
            rowOfPerson.emplace(*rows.personIds[index], index);
        }
    }
    stored.assign(rows.personIds.size(), {});
    // Row, property and value of every value taken, to drop exact repeats however many there are.
    std::unordered_set<std::string> taken;
    return statementResult(
        database.exec(statements::addressBookStoredValues, [&](int columnCount, char** values, char**) {
            if (columnCount < 3 || !values[2] || values[2][0] == '\0') {
                return 0;
            }
            const std::optional<std::int64_t> personId = wholeInteger(values[0]);
            const std::optional<std::int64_t> property = wholeInteger(values[1]);
            const auto row = personId ? rowOfPerson.find(*personId) : rowOfPerson.end();
            if (row == rowOfPerson.end() || !property) {
                return 0;
            }
            std::vector<std::string>* list = *property == phoneProperty ? &stored[row->second].phones
                : *property == emailProperty                            ? &stored[row->second].emails
                : *property == urlProperty                              ? &stored[row->second].urls
                                                                        : nullptr;
            if (!list) {
                return 0;
            }
            std::string value = columnText(values[2]);
            if (taken.insert(std::to_string(row->second) + '\n' + std::to_string(*property) + '\n' + value)
                    .second) {
                list->push_back(std::move(value));
            }
            return 0;
        }));
}

// Puts the stored values in place of the search table's texts, where a person has them.
void showStoredValues(PersonRows& rows, const std::vector<StoredValues>& stored)
{
    for (std::size_t index = 0; index < stored.size(); ++index) {
        ContactRecord& contact = rows.contacts[rows.first + index];
        if (!stored[index].phones.empty()) {
            contact.phoneSearchText = std::move(contact.phone);
            contact.phone = joinedLines(stored[index].phones);
        }
        if (!stored[index].emails.empty()) {
            contact.email = joinedLines(stored[index].emails);
        }
        if (!stored[index].urls.empty()) {
            contact.homePage = joinedLines(stored[index].urls);
        }
    }
}

std::int32_t query(BackupDatabase& database, std::vector<ContactRecord>& contacts, bool forListing)
{
    PersonRows rows {.contacts = contacts, .keepWithoutPhone = forListing};
    const std::int32_t searched = querySearchTable(database, rows);
    if (searched == result::Success && forListing && TableColumns(database, "ABMultiValue").tableExists()) {
        std::vector<StoredValues> stored;
        const std::int32_t valued = queryStoredValues(database, rows, stored);
        // Values read only in part would show a person with some numbers missing: the search
        // text, which holds them all, stays then.
        if (valued == result::Success) {
            showStoredValues(rows, stored);
        }
        dropUnkept(rows, forListing);
        return endsReading(valued) ? valued : result::Success;
    }
    if (searched == result::Success || endsReading(searched) ||
        TableColumns(database, "ABPersonFullTextSearch_content").tableExists()) {
        dropUnkept(rows, forListing);
        return searched;
    }
    const TableColumns person(database, "ABPerson");
    if (!person.tableExists()) {
        return searched;
    }
    // Both search statements failed at their start, as the table is missing: no row came yet.
    rows.keepWithoutPhone = true;
    const std::int32_t persons = queryPersonTable(database, person, rows);
    if (endsReading(persons)) {
        contacts.resize(rows.first);
        return persons;
    }
    std::vector<StoredValues> stored;
    const std::int32_t valued = queryStoredValues(database, rows, stored);
    showStoredValues(rows, stored);
    dropUnkept(rows, forListing);
    return persons != result::Success ? persons : valued;
}

} // namespace

std::int32_t queryAddressBook(BackupDatabase& database, std::vector<ContactRecord>& contacts)
{
    return query(database, contacts, false);
}

std::int32_t queryAddressBookWithStoredValues(BackupDatabase& database, std::vector<ContactRecord>& contacts)
{
    return query(database, contacts, true);
}

} // namespace lumidex
