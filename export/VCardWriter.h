// Contact cards as vCard 3.0 (RFC 2426), the form every address book imports: the Contacts.vcf
// that recover writes beside the contacts table. Labels that vCard has a type for become TYPE
// parameters; the others are kept the way Apple and Google write and read them, as a grouped
// X-ABLabel property beside the value ("item1.TEL:..." and "item1.X-ABLabel:Boat").
#pragma once

#include "records/ContactCards.h"
#include "records/Records.h"

#include <string>
#include <string_view>

namespace lumidex {

// The card as one vCard: BEGIN to END, lines ended by CRLF and folded before they pass 75 octets
// without cutting a UTF-8 character apart. FN is always there: the name parts joined by blanks,
// or noContactName for a card without any. Text values are escaped (backslash, semicolon, comma,
// line breaks); other control characters are left out. The photo goes in as base64.
std::string vCardText(const ContactCard& card);

// A card of a listed contact's own fields, for a contact that has no card in the address book (a
// deleted one): its name as the given name (none for a contact without a name), each line of its
// numbers, e-mail addresses and home pages as one unlabelled value, and its organisation.
ContactCard cardOfContact(const ContactRecord& contact);

// Text escaped as a vCard 3.0 text value.
std::string vCardEscaped(std::string_view text);

// A logical line (without its line break) folded as vCard lines, each ended by CRLF.
std::string vCardFolded(std::string_view line);

} // namespace lumidex
