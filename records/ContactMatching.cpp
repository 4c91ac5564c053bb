// Contact-name matching with one remembered answer per distinct handle.
#include "records/ContactMatching.h"

namespace lumidex {

namespace {

const std::string noName;

std::vector<std::string_view> phoneTexts(const std::vector<ContactRecord>& contacts)
{
    std::vector<std::string_view> phones;
    phones.reserve(contacts.size());
    for (const ContactRecord& contact : contacts) {
        // The search text writes each number in several spellings, so more handles find it.
        phones.emplace_back(contact.phoneSearchText.empty() ? contact.phone : contact.phoneSearchText);
    }
    return phones;
}

} // namespace

ContactNameMatcher::ContactNameMatcher(const std::vector<ContactRecord>& contacts)
    : m_contacts(contacts)
    , m_phones(phoneTexts(contacts))
{ }

const std::string& ContactNameMatcher::nameFor(const std::string& handle)
{
    const auto known = m_answers.find(handle);
    if (known != m_answers.end()) {
        return *known->second;
    }
    const std::size_t found = m_phones.firstContaining(handle);
    const std::string* answer = found == FirstContainingSearch::none ? &noName : &m_contacts[found].name;
    m_answers.emplace(handle, answer);
    return *answer;
}

} // namespace lumidex
