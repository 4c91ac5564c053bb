// The contact card of the preview pane: one row of "MessagesList" made from
// "xml\ContactInfo.xml" with the contact's title and six lines of a label and a value. A line
// whose value is empty is hidden; the others are as high as their value needs at the value's
// width. A deleted contact's texts are orange.
#pragma once

#include "records/Records.h"

#include <QString>

#include <string>

namespace lumidex::toolkit {
class Control;
class ListUI;
} // namespace lumidex::toolkit

namespace lumidex::app {

class TextSection;

// What heads a contact's card: its name; else its company; else its first phone number, email
// address or home page; a contact with none of them is headed by `noName`.
std::string contactTitle(const ContactRecord& contact, const std::string& noName);

// The height of a card line for `value` shown word-wrapped in `valueControl` at its width:
// 30 when the text is lower than 30, else its height + 10.
int cardLineHeight(const toolkit::Control& valueControl, const QString& value);

// Empties `list` and shows `contact` as a card in it, the labels from `texts`.
void showContactCard(toolkit::ListUI& list, const ContactRecord& contact, const TextSection& texts);

} // namespace lumidex::app
