// Filling the contact card.
#include "app/ContactCard.h"

#include "app/PreviewColours.h"
#include "app/SectionTexts.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/ControlWidget.h"
#include "toolkit/ListUI.h"

#include <array>

namespace lumidex::app {

namespace {

// Ties one card line to the names of its row, label and value controls in the card's template, and
// to the record member it shows; showContactCard reads the value through the member pointer
// `field`.
struct CardLine
{
    const char* line;
    const char* label;
    const char* value;
    std::string ContactRecord::*field;
};

// The six lines in card order; the same table also lists the labels and values that a deleted
// contact colours.
const std::array<CardLine, 6> cardLines = {{
    {"LinePhone", "LblPhoneDesc", "TxtPhone", &ContactRecord::phone},
    {"LineEmail", "LblEmailDesc", "TxtEmail", &ContactRecord::email},
    {"LineAddress", "LblAddressDesc", "TxtAddress", &ContactRecord::addressText},
    {"LineUrl", "LblUrlDesc", "TxtUrl", &ContactRecord::homePage},
    {"LineSocial", "LblSocialDesc", "TxtSocial", &ContactRecord::socialText},
    {"LineCompany", "LblCompanyDesc", "TxtCompany", &ContactRecord::organization},
}};

// Used by cardLineHeight only when the value control's hinted width is 0 or less.
constexpr int valueWidth = 135; // the value texts' fixed width

// Returns null when the card has no control of that name; every caller then skips that control.
toolkit::Control* find(toolkit::Control& card, const char* name)
{
    return card.findControl(QString::fromLatin1(name));
}

// A value from the address book is shown as it stands.
void setPlainText(toolkit::Control& control, const std::string& value)
{
    // Markup is switched off before the text goes in, so the value is not read as markup.
    control.applyAttribute(QStringLiteral("markup"), QStringLiteral("false"));
    control.setText(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
}

// The height the card's controls take: its inset, the visible children and the gaps.
int heightOfCard(toolkit::Control& card)
{
    // A card that is no container counts just its own hinted height.
    auto* container = dynamic_cast<toolkit::ContainerUI*>(&card);
    if (container == nullptr) {
        return card.hints().height;
    }
    int height = container->inset().top() + container->inset().bottom();
    // Only visible items add their hinted height, so a line hidden for an empty value takes no
    // room.
    for (toolkit::Control* item : container->items()) {
        height += item->isVisible() ? item->hints().height : 0;
    }
    return height;
}

// The first line of `value` that holds more than blanks, trimmed; empty when there is none.
std::string firstLineOf(const std::string& value)
{
    // Trace: "  \n  Acme Ltd \r\nX" skips the blank first line and returns "Acme Ltd". A "\r\n"
    // ending yields an empty line between the two characters, which is skipped like any blank one.
    std::size_t start = 0;
    while (start < value.size()) {
        std::size_t end = value.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            end = value.size();
        }
        const std::size_t first = value.find_first_not_of(" \t", start);
        if (first != std::string::npos && first < end) {
            // Since `first` holds a non-blank before `end`, `last` is never before `first`.
            const std::size_t last = value.find_last_not_of(" \t", end - 1);
            return value.substr(first, last - first + 1);
        }
        start = end + 1;
    }
    return {};
}

} // namespace

std::string contactTitle(const ContactRecord& contact, const std::string& noName)
{
    // Fallback order: name, organization, phone, email, home page.
    for (const std::string* value :
         {&contact.name, &contact.organization, &contact.phone, &contact.email, &contact.homePage}) {
        // An unnamed contact's name is passed over even when it holds text.
        if (value == &contact.name && contact.unnamed) {
            continue;
        }
        std::string line = firstLineOf(*value);
        if (!line.empty()) {
            // The first line only tests whether the field holds any non-blank text: a name or
            // organization is returned whole, every line kept untrimmed, while phone, email and
            // home page give just their first trimmed line.
            return value == &contact.name || value == &contact.organization ? *value : line;
        }
    }
    // Reached when every field is empty or blanks only.
    return noName;
}

int cardLineHeight(const toolkit::Control& valueControl, const QString& value)
{
    toolkit::TextStyle style;
    style.font = valueControl.font();
    style.wrap = true;
    style.markup = false;
    // Measured at the value's own font and width, wrapped, without markup.
    const int width = valueControl.hints().width > 0 ? valueControl.hints().width : valueWidth;
    const int measured =
        std::min(measureMarkupText(value, style, valueControl.resources().fonts, width).height(), 9999);
    // Worked numbers: text 18 high gives 30, 48 high gives 58; the cap of 9999 makes 10009 the
    // tallest line.
    return measured < 30 ? 30 : measured + 10;
}

void showContactCard(toolkit::ListUI& list, const ContactRecord& contact, const TextSection& texts)
{
    // The list is left holding the card alone: no row maker and no earlier rows.
    list.setRowMaker(nullptr);
    list.removeAll();
    // The card is row 0, which the height check at the end relies on.
    toolkit::Control* card = list.addTemplateRow(QStringLiteral("xml\\ContactInfo.xml"));
    applySectionTexts(*card, texts);
    if (toolkit::Control* heading = find(*card, "LblContactHeading")) {
        const std::string word = texts.text("ContactHeading");
        if (!word.empty()) {
            // With 22 dashes on each side; when the ContactHeading text is empty the template's
            // heading stays.
            const QString rule(22, QLatin1Char('-'));
            heading->setText(rule + QLatin1Char(' ') + QString::fromStdString(word) + QLatin1Char(' ') +
                             rule);
        }
    }
    // A deleted contact colours the name and every label and value, those of hidden lines
    // included.
    if (contact.isDeleted != 0) {
        std::vector<const char*> names = {"TxtUserName"};
        for (const CardLine& line : cardLines) {
            names.push_back(line.label);
            names.push_back(line.value);
        }
        for (const char* name : names) {
            if (toolkit::Control* control = find(*card, name)) {
                control->setTextColor(previewColours::deleted);
            }
        }
    }
    if (toolkit::Control* name = find(*card, "TxtUserName")) {
        setPlainText(*name, contactTitle(contact, texts.text("ContactNoName")));
    }
    // A line whose row or value control is missing is left as the template has it.
    for (const CardLine& line : cardLines) {
        toolkit::Control* row = find(*card, line.line);
        toolkit::Control* value = find(*card, line.value);
        if (row == nullptr || value == nullptr) {
            continue;
        }
        const std::string& text = contact.*line.field;
        row->setVisible(!text.empty());
        if (!text.empty()) {
            setPlainText(*value, text);
            // The text is read back from the control, so it is measured as it is shown.
            row->hints().height = cardLineHeight(*value, value->text());
        }
    }
    // Relaid out so the container places the lines with their new heights and visibility.
    if (auto* container = dynamic_cast<toolkit::ContainerUI*>(card)) {
        container->relayout();
    }
    // Long values may need more room than the layout's height; the card is never cut.
    const int needed = heightOfCard(*card);
    // The row only grows: a card shorter than the layout's row height keeps that height.
    if (needed > list.row(0).height) {
        list.setRowHeight(0, needed);
    }
}

} // namespace lumidex::app
