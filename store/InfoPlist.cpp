// The Info.plist is not parsed as a property list: the sync software always writes each key
// line followed by its value line, and reading lines keeps a damaged file readable.
#include "store/InfoPlist.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ResultCodes.h"
#include "platform/Text.h"
#include "store/BackupEncryption.h"
#include "store/LocalTime.h"

#include <array>
#include <string_view>

namespace lumidex {

namespace {

constexpr std::size_t maximumLineLength = 2048; // a line buffer of this size, terminator included

// Reads lines as fgets() with a 2048-byte buffer would: up to 2047 bytes or through the next
// line feed, whichever comes first.
class LineReader
{
public:
    explicit LineReader(platform::InputFile& file)
        : m_file(file)
    { }

    bool next(std::string& line)
    {
        line.clear();
        while (line.size() < maximumLineLength - 1) {
            if (m_position == m_filled && !refill()) {
                break;
            }
            const char character = m_buffer[m_position++];
            line += character;
            if (character == '\n') {
                break;
            }
        }
        return !line.empty();
    }

private:
    bool refill()
    {
        std::size_t count = 0;
        if (m_file.read(m_buffer.data(), m_buffer.size(), count) != 0 || count == 0) {
            return false;
        }
        m_position = 0;
        m_filled = count;
        return true;
    }

    platform::InputFile& m_file;
    std::array<char, 65536> m_buffer {};
    std::size_t m_position = 0;
    std::size_t m_filled = 0;
};

// A line as a C string sees it: binary content after a NUL byte is not part of the text.
std::string_view visibleText(const std::string& line)
{
    const std::string_view text(line);
    return text.substr(0, text.find('\0'));
}

// The five entities that an XML writer puts in place of markup characters.
std::string decodeXmlEntities(std::string_view text)
{
    static constexpr std::array<std::pair<std::string_view, char>, 5> entities = {
        {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t position = 0; position < text.size();) {
        bool replaced = false;
        if (text[position] == '&') {
            for (const auto& [entity, character] : entities) {
                if (text.substr(position).starts_with(entity)) {
                    decoded += character;
                    position += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            decoded += text[position++];
        }
    }
    return decoded;
}

// The text after the first opening tag and before the first closing tag of a value line; the
// line is cut at the closing tag first. Without a closing tag the value runs to the line end;
// without an opening tag it is empty.
std::string tagValue(std::string_view line, std::string_view openTag, std::string_view closeTag)
{
    std::string_view head = line.substr(0, line.find(closeTag));
    head = head.substr(0, head.find_first_of("\r\n"));
    const std::size_t open = head.find(openTag);
    if (open == std::string_view::npos) {
        return {};
    }
    return decodeXmlEntities(head.substr(open + openTag.size()));
}

// "2016-05-10T08:30:12Z" becomes "2016-05-10 08:30:12" in local time. A date that does not
// convert is no real moment ("9999-99-99", "yesterday"): it is shown as nothing, since showing
// the file's text would pass it off as a date.
std::string backupDateText(std::string value)
{
    if (const std::size_t t = value.find('T'); t != std::string::npos) {
        value[t] = ' ';
    }
    value = value.substr(0, value.find('Z'));
    return utcToLocalText(value);
}

} // namespace

std::int32_t readInfoPlist(const std::string& folder, BackupSummary& summary)
{
    platform::InputFile file;
    if (file.open(platform::joinPath(folder, "Info.plist"), platform::LinkPolicy::Refuse) != 0) {
        return result::Missing;
    }

    BackupSummary read;
    LineReader lines(file);
    std::string line;
    std::string valueLine;
    while (lines.next(line)) {
        const std::string_view text = visibleText(line);
        std::string* field = nullptr;
        bool isDate = false;
        bool isDisplayName = false;
        bool isSerial = false;
        if (text.find("<key>Display Name</key>") != std::string_view::npos) {
            field = &read.displayName;
            isDisplayName = true;
        } else if (text.find("<key>Last Backup Date</key>") != std::string_view::npos) {
            field = &read.lastBackupDate;
            isDate = true;
        } else if (text.find("<key>Phone Number</key>") != std::string_view::npos) {
            field = &read.phoneNumber;
        } else if (text.find("<key>Serial Number</key>") != std::string_view::npos) {
            field = &read.serialNumber;
            isSerial = true;
        }
        if (!field) {
            continue;
        }
        if (!lines.next(valueLine)) {
            break;
        }
        const std::string_view value = visibleText(valueLine);
        if (isDate) {
            *field = backupDateText(tagValue(value, "<date>", "</date>"));
        } else if (isDisplayName) {
            *field = tagValue(platform::toValidUtf8(value), "<string>", "</string>");
        } else {
            *field = tagValue(value, "<string>", "</string>");
        }
        if (isSerial) {
            break;
        }
    }
    read.encrypted = isBackupEncrypted(folder);
    read.folderPath = folder;
    summary = std::move(read);
    return result::Success;
}

} // namespace lumidex
