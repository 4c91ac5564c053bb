// The HTML templates that pages are made from: read whole, split at "{|content|}" into a head
// (with "{|title|}" filled in) and a tail, and for the chat pages a head per conversation with
// "{|person|}" filled in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumidex {

// The templates, by file name below the template folder, with the text put before the device
// name in their titles.
struct TemplateKind
{
    std::string_view fileName;
    std::string_view titleText;
};
constexpr TemplateKind callHistoryTemplate = {"CallHistory.html", "iPhone's Call History of "};
constexpr TemplateKind notesTemplate = {"Notes.html", "iPhone's Notes of "};
constexpr TemplateKind contactsTemplate = {"contacts.html", "iPhone's Contacts of "};
constexpr TemplateKind messagesTemplate = {"Sms.html", "iPhone's Messages of "};
constexpr TemplateKind whatsAppTemplate = {"WhatsApp.html", "iPhone's WhatsApp Messages of "};
constexpr TemplateKind voicemailTemplate = {"Voicemail.html", "iPhone's Voicemail of "};
constexpr TemplateKind voiceMemosTemplate = {"VoiceMemos.html", "iPhone's Voice Memos of "};
constexpr TemplateKind calendarTemplate = {"Calendar.html", "iPhone's Calendar of "};
constexpr TemplateKind remindersTemplate = {"Reminders.html", "iPhone's Reminders of "};
constexpr TemplateKind safariHistoryTemplate = {"SafariHistory.html", "iPhone's Safari History of "};

class HtmlTemplate
{
public:
    // Reads `path` and splits it; every "{|title|}" of the head becomes `title` (inserted text
    // is not searched again). A file without "{|content|}" is all head with an empty tail.
    // Returns 0 or the system's error code when the file cannot be read.
    std::int32_t load(const std::string& path, std::string_view title);

    const std::string& head() const { return m_head; }
    const std::string& tail() const { return m_tail; }
    bool hasContentMark() const { return m_hasContentMark; }

    // The head with every "{|person|}" replaced by the person line, appended to `out`.
    void appendChatHead(std::string& out, std::string_view personLine) const;

private:
    std::string m_head;
    std::string m_tail;
    bool m_hasContentMark = false;
    // Where the head's "{|person|}" marks start, found once for the pages of every conversation.
    std::vector<std::size_t> m_personMarks;
};

// Replaces every occurrence of `from` left to right; inserted text is never searched again.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

} // namespace lumidex
