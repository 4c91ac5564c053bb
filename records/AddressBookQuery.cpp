// The two address-book statements and their column use: 0 first name, 1 last name,
// 2 organization, 3 phone, 4 e-mail, 5 URL, 6 docid (ignored).
#include "records/AddressBookQuery.h"

#include "platform/ResultCodes.h"
#include "records/ColumnValues.h"
#include "records/ReaderStatements.h"

namespace lumidex {

namespace {

int appendContactRow(std::vector<ContactRecord>& contacts, int columnCount, char** values)
{
    ContactRecord contact;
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
        default:
            break;
        }
    }
    if (!contact.phone.empty()) {
        contacts.push_back(std::move(contact));
    }
    return 0;
}

} // namespace

std::int32_t queryAddressBook(BackupDatabase& database, std::vector<ContactRecord>& contacts)
{
    const BackupDatabase::RowCallback onRow = [&contacts](int columnCount, char** values, char**) {
        return appendContactRow(contacts, columnCount, values);
    };
    const std::int32_t newer = statementResult(database.exec(statements::addressBookNewer, onRow));
    if (newer == result::Success || endsReading(newer)) {
        return newer;
    }
    // An address book of the older layout read whole is no failure: its contacts are all there.
    return statementResult(database.exec(statements::addressBookOlder, onRow));
}

} // namespace lumidex
