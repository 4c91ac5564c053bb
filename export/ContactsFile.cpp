/*
 * Writes the vCard file in two passes. It first gathers the person ids of contacts that are not
 * deleted and have a non-zero id, and streams the full cards the source reads for those ids. It
 * then writes a card built from the record's own fields for every contact whose id never came
 * back.
 */
#include "export/ContactsFile.h"

#include "export/BufferedWriter.h"
#include "export/VCardWriter.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

#include <unordered_set>

namespace lumidex {

namespace {

bool hasPersonCard(const ContactRecord& contact)
{
    // A deleted contact's ROWID may belong to someone else by now.
    return contact.isDeleted == 0 && contact.rowId != 0;
}

} // namespace

std::int32_t writeContactsFile(const std::vector<const ContactRecord*>& contacts, IPhoneRecoveryParse& source,
                               OutputNames& names, const std::string& wanted, std::string& path)
{
    // `path` starts as `wanted`, so a failure to make the folder still names the file that was
    // tried.
    path = wanted;
    std::int32_t error = platform::createFolderWithParents(platform::parentPath(wanted));
    platform::OutputFile file;
    if (error == 0) {
        error = names.createFile(wanted, file, path);
    }
    if (error != 0) {
        return error;
    }
    BufferedWriter writer(file);
    // The set holds each id once, so two contacts with the same rowId ask for one card only.
    std::unordered_set<std::int64_t> personIds;
    for (const ContactRecord* contact : contacts) {
        if (hasPersonCard(*contact)) {
            personIds.insert(contact->rowId);
        }
    }
    std::unordered_set<std::int64_t> written;
    if (!personIds.empty()) {
        source.readContactCards(personIds, [&](ContactCard&& card) {
            written.insert(card.personId);
            // The callback answers false once a write fails.
            return writer.write(vCardText(card)) == 0;
        });
    }
    // The fallback covers deleted contacts, those with rowId 0, and listed ids whose card the
    // source never delivered.
    for (const ContactRecord* contact : contacts) {
        if (!hasPersonCard(*contact) || !written.contains(contact->rowId)) {
            writer.write(vCardText(cardOfContact(*contact)));
        }
    }
    error = writer.close();
    if (error != 0) {
        platform::deleteFile(path); // a file cut short is never left as if it were whole
    }
    return error;
}

} // namespace lumidex
