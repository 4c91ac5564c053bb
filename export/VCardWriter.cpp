// The vCard writer. A card is built one logical line at a time and folded as it is added; the
// photo's base64 comes from OpenSSL.
#include "export/VCardWriter.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <vector>

namespace lumidex {

namespace {

constexpr std::size_t longestLineOctets = 75;

// The vCard types of the address book's built-in labels, per kind of value; a built-in label
// without one is written like a label of the user's.
struct LabelTypes
{
    std::string_view label;
    std::string_view types;
};

constexpr std::array phoneTypes = {
    LabelTypes {"Mobile", "CELL"},      LabelTypes {"iPhone", "CELL,IPHONE"},
    LabelTypes {"Home", "HOME"},        LabelTypes {"Work", "WORK"},
    LabelTypes {"Main", "MAIN"},        LabelTypes {"HomeFAX", "HOME,FAX"},
    LabelTypes {"WorkFAX", "WORK,FAX"}, LabelTypes {"OtherFAX", "FAX"},
    LabelTypes {"Pager", "PAGER"},      LabelTypes {"Other", "OTHER"},
};
constexpr std::array emailTypes = {LabelTypes {"Home", "HOME"}, LabelTypes {"Work", "WORK"},
                                   LabelTypes {"Other", "OTHER"}};
constexpr std::array placeTypes = {LabelTypes {"Home", "HOME"}, LabelTypes {"Work", "WORK"}};

template <std::size_t Count>
std::string_view typesOf(const CardLabel& label, const std::array<LabelTypes, Count>& table)
{
    if (label.builtIn) {
        for (const LabelTypes& entry : table) {
            if (entry.label == label.text) {
                return entry.types;
            }
        }
    }
    return {};
}

// Collects the folded lines of one card and numbers its label groups.
class CardLines
{
public:
    void add(std::string_view line) { m_text += vCardFolded(line); }

    // "NAME;TYPE=...:value", or for a label without a type a grouped pair of lines.
    void addLabelled(std::string_view name, std::string_view fixedTypes, std::string_view types,
                     const CardLabel& label, std::string_view value)
    {
        std::string allTypes(fixedTypes);
        if (!types.empty()) {
            allTypes += allTypes.empty() ? "" : ",";
            allTypes += types;
        }
        const bool grouped = types.empty() && !label.text.empty();
        const std::string group = grouped ? "item" + std::to_string(++m_groups) + "." : "";
        add(group + std::string(name) + (allTypes.empty() ? "" : ";TYPE=" + allTypes) + ":" +
            std::string(value));
        if (grouped) {
            add(group + "X-ABLabel:" + vCardEscaped(label.text));
        }
    }

    std::string take() { return std::move(m_text); }

private:
    std::string m_text;
    int m_groups = 0;
};

std::string joined(std::initializer_list<std::string_view> parts, std::string_view separator, bool escape)
{
    std::string text;
    bool first = true;
    for (const std::string_view part : parts) {
        if (!escape && part.empty()) {
            continue;
        }
        if (!first) {
            text += separator;
        }
        first = false;
        text += escape ? vCardEscaped(part) : std::string(part);
    }
    return text;
}

std::string base64(std::string_view bytes)
{
    // Whole groups of three bytes per call, so that the pieces join into one encoding.
    constexpr std::size_t chunkBytes = 3 * 16384;
    std::string encoded;
    encoded.reserve((bytes.size() + 2) / 3 * 4);
    std::vector<unsigned char> piece(chunkBytes / 3 * 4 + 1);
    for (std::size_t offset = 0; offset < bytes.size(); offset += chunkBytes) {
        const std::size_t size = std::min(chunkBytes, bytes.size() - offset);
        const int written =
            EVP_EncodeBlock(piece.data(), reinterpret_cast<const unsigned char*>(bytes.data() + offset),
                            static_cast<int>(size));
        encoded.append(reinterpret_cast<const char*>(piece.data()), static_cast<std::size_t>(written));
    }
    return encoded;
}

std::string dateText(const CardDate& date)
{
    std::array<char, 16> text {};
    if (date.year == 0) {
        std::snprintf(text.data(), text.size(), "--%02u-%02u", date.month, date.day);
    } else {
        std::snprintf(text.data(), text.size(), "%04d-%02u-%02u", static_cast<int>(date.year), date.month,
                      date.day);
    }
    return text.data();
}

void splitLines(std::string_view text, std::vector<CardValue>& values)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (!line.empty()) {
            values.push_back({.value = std::string(line)});
        }
        text = end == std::string_view::npos ? std::string_view {} : text.substr(end + 1);
    }
}

} // namespace

std::string vCardEscaped(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        switch (character) {
        case '\\':
            escaped += "\\\\";
            break;
        case ';':
            escaped += "\\;";
            break;
        case ',':
            escaped += "\\,";
            break;
        case '\r':
            // CRLF is one line break.
            if (index + 1 < text.size() && text[index + 1] == '\n') {
                ++index;
            }
            escaped += "\\n";
            break;
        case '\n':
            escaped += "\\n";
            break;
        default:
            // A control character has no place in a line of a card.
            if (static_cast<unsigned char>(character) >= 0x20 && character != 0x7F) {
                escaped += character;
            } else if (character == '\t') {
                escaped += ' ';
            }
            break;
        }
    }
    return escaped;
}

std::string vCardFolded(std::string_view line)
{
    std::string folded;
    folded.reserve(line.size() + line.size() / 64 * 3 + 2);
    // The first line holds 75 octets, each continuation line a blank and 74.
    std::size_t room = longestLineOctets;
    while (line.size() > room) {
        std::size_t cut = room;
        // Back to the start of the character that would be cut apart (never past the line's
        // start: a line always moves on, even over bytes that are no UTF-8).
        while (cut > 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        if ((static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
            cut = room;
        }
        folded.append(line.substr(0, cut));
        folded += "\r\n ";
        line.remove_prefix(cut);
        room = longestLineOctets - 1;
    }
    folded.append(line);
    folded += "\r\n";
    return folded;
}

std::string vCardText(const ContactCard& card)
{
    CardLines lines;
    lines.add("BEGIN:VCARD");
    lines.add("VERSION:3.0");
    const std::string fullName =
        joined({card.prefix, card.first, card.middle, card.last, card.suffix}, " ", false);
    lines.add("FN:" + vCardEscaped(fullName.empty() ? std::string(noContactName) : fullName));
    lines.add("N:" + joined({card.last, card.first, card.middle, card.prefix, card.suffix}, ";", true));
    if (!card.nickname.empty()) {
        lines.add("NICKNAME:" + vCardEscaped(card.nickname));
    }
    if (!card.organization.empty() || !card.department.empty()) {
        lines.add("ORG:" + vCardEscaped(card.organization) +
                  (card.department.empty() ? "" : ";" + vCardEscaped(card.department)));
    }
    if (!card.jobTitle.empty()) {
        lines.add("TITLE:" + vCardEscaped(card.jobTitle));
    }
    for (const CardValue& phone : card.phones) {
        lines.addLabelled("TEL", "", typesOf(phone.label, phoneTypes), phone.label,
                          vCardEscaped(phone.value));
    }
    for (const CardValue& email : card.emails) {
        lines.addLabelled("EMAIL", "INTERNET", typesOf(email.label, emailTypes), email.label,
                          vCardEscaped(email.value));
    }
    for (const CardValue& url : card.urls) {
        lines.addLabelled("URL", "", typesOf(url.label, placeTypes), url.label, vCardEscaped(url.value));
    }
    for (const CardAddress& address : card.addresses) {
        lines.addLabelled("ADR", "", typesOf(address.label, placeTypes), address.label,
                          joined({"", "", address.street, address.city, address.region, address.postalCode,
                                  address.country},
                                 ";", true));
    }
    if (!card.note.empty()) {
        lines.add("NOTE:" + vCardEscaped(card.note));
    }
    if (card.birthday) {
        lines.add("BDAY:" + dateText(*card.birthday));
    }
    if (card.photoType != CardPhotoType::None && !card.photo.empty()) {
        lines.add(std::string("PHOTO;ENCODING=b;TYPE=") +
                  (card.photoType == CardPhotoType::Jpeg ? "JPEG" : "PNG") + ":" + base64(card.photo));
    }
    lines.add("END:VCARD");
    return lines.take();
}

ContactCard cardOfContact(const ContactRecord& contact)
{
    ContactCard card;
    if (!contact.unnamed) {
        card.first = contact.name;
    }
    card.organization = contact.organization;
    splitLines(contact.phone, card.phones);
    splitLines(contact.email, card.emails);
    splitLines(contact.homePage, card.urls);
    return card;
}

} // namespace lumidex
