// The rows of the run's contacts, call-history and notes pages.
#pragma once

#include "records/Records.h"

#include <string>

namespace lumidex {

// "\t<tr>" + cells + "</tr>\r\n", every value escaped.
// Contacts: name, phones (one per line, joined by "<br />"), email, address, home page, social
// profile, organization.
std::string contactRow(const ContactRecord& contact);
// Calls: name, number, date, direction and outcome (export/CallStatus.h).
std::string callRow(const CallRecord& call);
// Notes: title, date, body.
std::string noteRow(const NoteRecord& note);

} // namespace lumidex
