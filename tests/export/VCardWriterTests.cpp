// Tests of the vCard writer on hand-made cards: the properties and their types and labels,
// escaping, folding (long notes, base64 photos, UTF-8 characters never cut apart), a card without
// a name, and cards made of a listed contact's own fields.
#include "export/VCardWriter.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

namespace lumidex {
namespace {

// The logical lines of a card: its physical lines checked (CRLF ends each, none over 75 octets)
// and joined where a line begins with a blank.
std::vector<std::string> unfoldedLines(const std::string& text)
{
    // Each physical line must end in CRLF, hold no other CR or LF and stay within 75 octets. A
    // line that starts with a blank is a continuation: it is joined to the previous logical line
    // with that one blank removed. Any other line starts a new logical line.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "a line without CRLF";
        // Without this break, start = npos + 2 would wrap around to 1 and the loop would never
        // end.
        if (end == std::string::npos) {
            break;
        }
        const std::string line = text.substr(start, end - start);
        EXPECT_LE(line.size(), 75u) << line;
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
        if (!line.empty() && line[0] == ' ' && !lines.empty()) {
            lines.back() += line.substr(1);
        } else {
            lines.push_back(line);
        }
        start = end + 2;
    }
    return lines;
}

// Whether every physical line is whole UTF-8 on its own.
bool linesAreWholeUtf8(const std::string& text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        const std::string line = text.substr(start, end - start);
        for (std::size_t index = 0; index < line.size();) {
            const auto lead = static_cast<unsigned char>(line[index]);
            // The lead byte gives the sequence length: below 0x80 one octet, 0xC0 up two, 0xE0 up
            // three, 0xF0 up four. A byte from 0x80 to 0xBF gives 0, meaning the line begins
            // inside a character, as after a fold between the two octets of 'ü'.
            const std::size_t length = lead < 0x80 ? 1
                : lead >= 0xF0                     ? 4
                : lead >= 0xE0                     ? 3
                : lead >= 0xC0                     ? 2
                                                   : 0;
            // A sequence running past the end of the physical line is a character that a fold cut
            // apart.
            if (length == 0 || index + length > line.size()) {
                return false;
            }
            for (std::size_t next = index + 1; next < index + length; ++next) {
                // Continuation octets have the bit pattern 10xxxxxx; any other octet inside a
                // sequence means the line is not whole UTF-8.
                if ((static_cast<unsigned char>(line[next]) & 0xC0) != 0x80) {
                    return false;
                }
            }
            index += length;
        }
        start = end + 2;
    }
    return true;
}

// The second value of each label pair marks a built-in label, which the writer turns into TYPE
// parameters. A false one is written as a grouped itemN property with its own X-ABLabel line, and
// an empty label gives a bare property.
ContactCard fullCard()
{
    ContactCard card;
    card.prefix = "Dr.";
    card.first = "Anna";
    card.middle = "Maria";
    card.last = "Berg";
    card.suffix = "Jr.";
    card.nickname = "Anni";
    card.organization = "Berg & Söhne";
    card.department = "Sales";
    card.jobTitle = "Head";
    card.note = "Line one\nLine two";
    // Year, month and day, written as 1985-07-14 with month and day padded to two digits.
    card.birthday = CardDate {1985, 7, 14};
    card.phones = {{{"Mobile", true}, "+49 151 1234567"},
                   {{"iPhone", true}, "+49 151 7654321"},
                   {{"Boat", false}, "+49 40 555"},
                   {{"WorkFAX", true}, "+49 40 556"},
                   {{}, "0800 1"}};
    card.emails = {{{"Home", true}, "anna@example.org"}, {{"iCloud", true}, "anna@icloud.example"}};
    card.urls = {{{"HomePage", true}, "https://berg.example"}, {{"Work", true}, "https://work.example"}};
    // Unset address fields stay empty components, so the post-office box, extended address and
    // region parts come out as nothing between semicolons.
    card.addresses = {{.label = {"Home", true},
                       .street = "Hafenweg 3",
                       .city = "Hamburg",
                       .postalCode = "20457",
                       .country = "Germany"}};
    return card;
}

// The expected order is FN, N, nickname, organization, title, phones, emails, URLs, addresses,
// note and birthday. The item counter runs across property kinds: item1 is a phone, item2 an
// email, item3 a URL. '&' and non-ASCII letters pass unescaped.
TEST(VCardWriter, WritesEveryPartWithItsTypeOrLabel)
{
    EXPECT_EQ(unfoldedLines(vCardText(fullCard())),
              (std::vector<std::string> {
                  "BEGIN:VCARD",
                  "VERSION:3.0",
                  "FN:Dr. Anna Maria Berg Jr.",
                  "N:Berg;Anna;Maria;Dr.;Jr.",
                  "NICKNAME:Anni",
                  "ORG:Berg & Söhne;Sales",
                  "TITLE:Head",
                  "TEL;TYPE=CELL:+49 151 1234567",
                  "TEL;TYPE=CELL,IPHONE:+49 151 7654321",
                  "item1.TEL:+49 40 555",
                  "item1.X-ABLabel:Boat",
                  "TEL;TYPE=WORK,FAX:+49 40 556",
                  "TEL:0800 1",
                  "EMAIL;TYPE=INTERNET,HOME:anna@example.org",
                  "item2.EMAIL;TYPE=INTERNET:anna@icloud.example",
                  "item2.X-ABLabel:iCloud",
                  "item3.URL:https://berg.example",
                  "item3.X-ABLabel:HomePage",
                  "URL;TYPE=WORK:https://work.example",
                  "ADR;TYPE=HOME:;;Hafenweg 3;Hamburg;;20457;Germany",
                  "NOTE:Line one\\nLine two",
                  "BDAY:1985-07-14",
                  "END:VCARD",
              }));
}

// A label the user typed that reads like a built-in one is still the user's label.
TEST(VCardWriter, OnlyBuiltInLabelsBecomeTypes)
{
    ContactCard card;
    card.first = "A";
    card.phones = {{{"Mobile", false}, "1"}};
    const std::vector<std::string> lines = unfoldedLines(vCardText(card));
    // The flag false makes "Mobile" a custom label, so it is not mapped to CELL.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "item1.TEL:1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "item1.X-ABLabel:Mobile"), lines.end());
}

TEST(VCardWriter, ACardWithoutANameIsCalledAsInTheTable)
{
    ContactCard card;
    card.organization = "Plumbing, Ltd";
    // Year 0 is written with the year left out, as --03-15.
    card.birthday = CardDate {0, 3, 15};
    // With no name parts, FN falls back to No Name, all five N components stay empty, and the
    // comma in ORG is escaped.
    EXPECT_EQ(unfoldedLines(vCardText(card)),
              (std::vector<std::string> {"BEGIN:VCARD", "VERSION:3.0", "FN:No Name", "N:;;;;",
                                         "ORG:Plumbing\\, Ltd", "BDAY:--03-15", "END:VCARD"}));
}

TEST(VCardWriter, EscapesTextValues)
{
    struct Case
    {
        std::string text;
        std::string escaped;
    };
    // Backslash, semicolon and comma gain a backslash, and LF, CRLF and a lone CR each become \n.
    // A tab becomes a space, other control characters including NUL and DEL are dropped, and
    // non-ASCII text passes untouched. The explicit length 15 keeps the embedded NUL, where a
    // plain literal would end the string.
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"a;b,c", "a\\;b\\,c"},
        {"back\\slash", "back\\\\slash"},
        {"one\ntwo", "one\\ntwo"},
        {"one\r\ntwo\rthree", "one\\ntwo\\nthree"},
        {"tab\there", "tab here"},
        {std::string("bell\x07 nul\0 del\x7F", 15), "bell nul del"},
        {"Zoë ☎ 😀", "Zoë ☎ 😀"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(vCardEscaped(test.text), test.escaped) << test.text;
    }
    ContactCard card;
    card.first = "Ann;Marie";
    card.last = "O,Neil";
    card.note = "line\\one\nline;two";
    const std::vector<std::string> lines = unfoldedLines(vCardText(card));
    // Index 0 is BEGIN and index 1 VERSION. N puts the last name first, then first, middle, prefix
    // and suffix.
    EXPECT_EQ(lines[2], "FN:Ann\\;Marie O\\,Neil");
    EXPECT_EQ(lines[3], "N:O\\,Neil;Ann\\;Marie;;;");
    EXPECT_EQ(lines[4], "NOTE:line\\\\one\\nline\\;two");
}

TEST(VCardWriter, FoldsLongLinesWithoutCuttingACharacterApart)
{
    // Characters of one to four octets after prefixes of every length, so that the fold falls on
    // each byte of a character somewhere.
    for (const std::string character : {"a", "ü", "☎", "😀"}) {
        // ASCII prefixes of 0 to 3 octets shift the character boundaries against the fixed fold
        // points, so in some run a fold lands on every octet position of a multi-octet character.
        for (std::size_t prefix = 0; prefix < 4; ++prefix) {
            ContactCard card;
            card.first = "A";
            std::string note(prefix, 'x');
            // 200 characters make the note longer than one physical line even at one octet each: 5
            // + 200 > 75.
            for (int count = 0; count < 200; ++count) {
                note += character;
            }
            card.note = note;
            const std::string text = vCardText(card);
            SCOPED_TRACE(character + " after " + std::to_string(prefix));
            EXPECT_TRUE(linesAreWholeUtf8(text));
            const std::vector<std::string> lines = unfoldedLines(text);
            // Unfolding gives back the exact note, so folding only inserts CRLF and a blank.
            EXPECT_NE(std::find(lines.begin(), lines.end(), "NOTE:" + note), lines.end());
        }
    }
    // A line of exactly 75 octets stays whole; one more folds.
    EXPECT_EQ(vCardFolded(std::string(75, 'a')), std::string(75, 'a') + "\r\n");
    // The continuation line starts with the blank that unfolding removes, and the 76th octet
    // follows it.
    EXPECT_EQ(vCardFolded(std::string(76, 'a')), std::string(75, 'a') + "\r\n a\r\n");
}

TEST(VCardWriter, ThePhotoIsBase64FoldedAndDecodesToItsBytes)
{
    for (const CardPhotoType type : {CardPhotoType::Jpeg, CardPhotoType::Png}) {
        ContactCard card;
        card.first = "A";
        card.photoType = type;
        // Past one piece of the encoder, and not a multiple of three.
        for (int index = 0; index < 100001; ++index) {
            card.photo += static_cast<char>(index * 7 % 256);
        }
        const std::vector<std::string> lines = unfoldedLines(vCardText(card));
        const std::string prefix =
            std::string("PHOTO;ENCODING=b;TYPE=") + (type == CardPhotoType::Jpeg ? "JPEG" : "PNG") + ":";
        const auto photo = std::find_if(lines.begin(), lines.end(), [&prefix](const std::string& line) {
            return line.starts_with(prefix);
        });
        ASSERT_NE(photo, lines.end());
        const std::string encoded = photo->substr(prefix.size());
        // Four characters per started group of three bytes: (100001 + 2) / 3 * 4 = 133336, with no
        // other characters in the unfolded value.
        ASSERT_EQ(encoded.size(), (card.photo.size() + 2) / 3 * 4);
        std::vector<unsigned char> decoded(encoded.size());
        // EVP_DecodeBlock yields three bytes for every four characters, padding included, so
        // 133336 characters give 100002 bytes; a buffer sized by the encoded length has room.
        const int size =
            EVP_DecodeBlock(decoded.data(), reinterpret_cast<const unsigned char*>(encoded.data()),
                            static_cast<int>(encoded.size()));
        ASSERT_GE(size, static_cast<int>(card.photo.size())); // the padding decodes as zero bytes
        EXPECT_EQ(std::string(decoded.begin(), decoded.begin() + static_cast<long>(card.photo.size())),
                  card.photo);
        EXPECT_EQ(lines.back(), "END:VCARD");
    }
    ContactCard small;
    small.photoType = CardPhotoType::Jpeg;
    // Three bytes encode to four characters with no padding. A card with no name parts still
    // carries the photo.
    small.photo = "Man";
    const std::vector<std::string> lines = unfoldedLines(vCardText(small));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PHOTO;ENCODING=b;TYPE=JPEG:TWFu"), lines.end());
}

TEST(VCardWriter, AContactWithoutACardIsWrittenFromItsOwnFields)
{
    // The whole name goes into the first-name component. Each non-empty line of phone becomes its
    // own TEL, and the blank line between them is skipped. The email gets TYPE=INTERNET and the
    // URL no type, and the isDeleted flag does not keep the card out.
    ContactRecord contact;
    contact.isDeleted = 1;
    contact.name = "Ben Carter";
    contact.phone = "+44 7700 900123\n\n0161 496 0000";
    contact.email = "ben@example.com";
    contact.homePage = "https://ben.example";
    contact.organization = "Carter Ltd";
    EXPECT_EQ(unfoldedLines(vCardText(cardOfContact(contact))),
              (std::vector<std::string> {"BEGIN:VCARD", "VERSION:3.0", "FN:Ben Carter", "N:;Ben Carter;;;",
                                         "ORG:Carter Ltd", "TEL:+44 7700 900123", "TEL:0161 496 0000",
                                         "EMAIL;TYPE=INTERNET:ben@example.com", "URL:https://ben.example",
                                         "END:VCARD"}));
    ContactRecord unnamed;
    // With unnamed set, the placeholder name is not put into N: FN shows No Name and N stays
    // empty.
    unnamed.name = std::string(noContactName);
    unnamed.unnamed = true;
    unnamed.phone = "555";
    const std::vector<std::string> lines = unfoldedLines(vCardText(cardOfContact(unnamed)));
    EXPECT_EQ(lines[2], "FN:No Name");
    EXPECT_EQ(lines[3], "N:;;;;");
}

} // namespace
} // namespace lumidex
