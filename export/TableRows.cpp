#include "export/TableRows.h"

#include "export/CallStatus.h"
#include "export/HtmlTemplate.h"
#include "export/PageText.h"

#include <initializer_list>

namespace lumidex {

namespace {

std::string row(std::initializer_list<std::string> cells)
{
    std::string text = "\t<tr>";
    for (const std::string& cell : cells) {
        text += "<td>" + cell + "</td>";
    }
    text += "</tr>\r\n";
    return text;
}

} // namespace

std::string contactRow(const ContactRecord& contact)
{
    return row({htmlEscape(contact.name), replaceAll(htmlEscape(contact.phone), "\n", "<br />"),
                htmlEscape(contact.email), htmlEscape(contact.addressText), htmlEscape(contact.homePage),
                htmlEscape(contact.socialText), htmlEscape(contact.organization)});
}

std::string callRow(const CallRecord& call)
{
    return row({htmlEscape(call.contactName), htmlEscape(call.address), htmlEscape(call.dateText),
                callDirectionText(call), callOutcomeText(call)});
}

std::string noteRow(const NoteRecord& note)
{
    return row({htmlEscape(note.title), htmlEscape(note.dateText), htmlEscape(note.body)});
}

} // namespace lumidex
