// Contact-name matching: remembered answers per handle, and candidates found through an index of
// the four-byte sequences of the phone texts instead of a walk over every contact.
#include "records/ContactMatching.h"

#include <cstring>

namespace lumidex {

namespace {

constexpr std::size_t sequenceLength = 4;

const std::string noName;

std::uint32_t sequenceAt(const std::string& text, std::size_t position)
{
    std::uint32_t sequence = 0;
    std::memcpy(&sequence, text.data() + position, sequenceLength);
    return sequence;
}

} // namespace

ContactNameMatcher::ContactNameMatcher(const std::vector<ContactRecord>& contacts)
    : m_contacts(contacts)
{ }

void ContactNameMatcher::buildIndex()
{
    m_indexBuilt = true;
    for (std::size_t index = 0; index < m_contacts.size(); ++index) {
        const std::string& phone = m_contacts[index].phone;
        for (std::size_t position = 0; position + sequenceLength <= phone.size(); ++position) {
            std::vector<std::uint32_t>& holders = m_contactsBySequence[sequenceAt(phone, position)];
            if (holders.empty() || holders.back() != index) {
                holders.push_back(static_cast<std::uint32_t>(index));
            }
        }
    }
}

const ContactRecord* ContactNameMatcher::firstContaining(const std::string& handle)
{
    const auto contains = [&handle](const ContactRecord& contact) {
        return !contact.phone.empty() && contact.phone.find(handle) != std::string::npos;
    };
    if (handle.size() < sequenceLength) {
        for (const ContactRecord& contact : m_contacts) {
            if (contains(contact)) {
                return &contact;
            }
        }
        return nullptr;
    }
    if (!m_indexBuilt) {
        buildIndex();
    }
    const std::vector<std::uint32_t>* rarest = nullptr;
    for (std::size_t position = 0; position + sequenceLength <= handle.size(); ++position) {
        const auto found = m_contactsBySequence.find(sequenceAt(handle, position));
        if (found == m_contactsBySequence.end()) {
            return nullptr; // no phone text holds this part of the handle
        }
        if (!rarest || found->second.size() < rarest->size()) {
            rarest = &found->second;
        }
    }
    for (const std::uint32_t index : *rarest) {
        if (contains(m_contacts[index])) {
            return &m_contacts[index];
        }
    }
    return nullptr;
}

const std::string& ContactNameMatcher::nameFor(const std::string& handle)
{
    if (handle.empty()) {
        return noName;
    }
    const auto known = m_answers.find(handle);
    if (known != m_answers.end()) {
        return *known->second;
    }
    const ContactRecord* contact = firstContaining(handle);
    const std::string* answer = contact ? &contact->name : &noName;
    m_answers.emplace(handle, answer);
    return *answer;
}

} // namespace lumidex
