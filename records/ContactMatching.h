// Naming the other party of a message or call from the address book: the first contact, in
// list order, whose phone search text (or, without one, phone text) contains the handle as an
// exact, case-sensitive substring.
// Nothing is normalised, so "+44 7700" and "+447700" are different texts.
#pragma once

#include "records/Records.h"
#include "records/SubstringSearch.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace lumidex {

class ContactNameMatcher
{
public:
    // `contacts` must outlive the matcher and stay unchanged; contacts with an empty phone text
    // never match.
    explicit ContactNameMatcher(const std::vector<ContactRecord>& contacts);

    // The matching contact's name, or empty text when none matches. An empty handle matches
    // no contact (every phone text would contain it).
    const std::string& nameFor(const std::string& handle);

private:
    const std::vector<ContactRecord>& m_contacts;
    FirstContainingSearch m_phones;
    // Answers remembered per handle: a backup has many messages per handle.
    std::unordered_map<std::string, const std::string*> m_answers;
};

} // namespace lumidex
