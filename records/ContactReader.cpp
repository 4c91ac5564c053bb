// Contacts from the address book: the search table's persons with the numbers, e-mail addresses
// and URLs that ABMultiValue stores for them.
#include "records/ContactReader.h"

#include "records/AddressBookQuery.h"
#include "records/BackupDatabase.h"
#include "records/TextOrder.h"

namespace lumidex {

std::int32_t readContacts(const std::string& addressBookPath, std::vector<ContactRecord>& contacts)
{
    BackupDatabase database;
    if (const std::int32_t opened = database.open(addressBookPath); opened != 0) {
        return opened;
    }
    std::vector<ContactRecord> stored;
    const std::int32_t result = queryAddressBookWithStoredValues(database, stored);
    for (ContactRecord& contact : stored) {
        if (contact.name.empty()) {
            contact.name = noContactName;
            contact.unnamed = true;
        }
    }
    contacts = std::move(stored);
    if (contacts.size() > 1) {
        std::sort(contacts.begin(), contacts.end(),
                  [](const ContactRecord& left, const ContactRecord& right) {
                      return lessIgnoringCase(left.name, right.name);
                  });
    }
    return result;
}

} // namespace lumidex
