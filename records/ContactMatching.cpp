// Contact-name matching with one remembered answer per distinct handle.
#include "records/ContactMatching.h"

namespace lumidex {

namespace {

const std::string noName;

} // namespace

ContactNameMatcher::ContactNameMatcher(const std::vector<ContactRecord>& contacts)
    : m_contacts(contacts)
{ }

const std::string& ContactNameMatcher::nameFor(const std::string& handle)
{
    if (handle.empty()) {
        return noName;
    }
    const auto known = m_answers.find(handle);
    if (known != m_answers.end()) {
        return *known->second;
    }
    const std::string* answer = &noName;
    for (const ContactRecord& contact : m_contacts) {
        if (!contact.phone.empty() && contact.phone.find(handle) != std::string::npos) {
            answer = &contact.name;
            break;
        }
    }
    m_answers.emplace(handle, answer);
    return *answer;
}

} // namespace lumidex
