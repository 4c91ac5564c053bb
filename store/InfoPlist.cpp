// An XML Info.plist is not parsed as a property list: the sync software always writes each key
// line followed by its value line, and reading lines keeps a damaged file readable. Other tools
// write it as a binary list ("bplist00"), which is parsed with libplist.
#include "store/InfoPlist.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ResultCodes.h"
#include "platform/Text.h"
#include "store/BackupEncryption.h"
#include "store/LocalTime.h"
#include "store/PropertyListFile.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace lumidex {

namespace {

constexpr std::size_t maximumLineLength = 2048; // a line buffer of this size, terminator included

// Reads lines as fgets() with a 2048-byte buffer would: up to 2047 bytes or through the next
// line feed, whichever comes first.
class LineReader
{
public:
    // `start` holds the file's first bytes, already read from it.
    LineReader(platform::InputFile& file, std::string_view start)
        : m_file(file)
        , m_filled(start.copy(m_buffer.data(), m_buffer.size()))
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
    std::size_t m_filled = 0;
    std::size_t m_position = 0;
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

// Reads the key and value lines of an XML Info.plist into `read`.
void readXmlFields(platform::InputFile& file, std::string_view start, BackupSummary& read)
{
    LineReader lines(file, start);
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
}

// A string value as the XML reading would give it: up to its first NUL byte.
std::string visibleString(const PropertyList& root, const char* key)
{
    const std::string value = dictionaryString(root, key).value_or("");
    return std::string(visibleText(value));
}

// Reads the same keys of a binary Info.plist, whose first bytes `start` holds, into `read`. A
// file larger than a property list may be, or one that does not parse, leaves them empty.
void readBinaryFields(platform::InputFile& file, std::string_view start, BackupSummary& read)
{
    if (file.size() > maximumPropertyListBytes) {
        return;
    }
    std::string bytes(start);
    bytes.resize(std::max<std::size_t>(static_cast<std::size_t>(file.size()), start.size()));
    std::size_t count = 0;
    if (file.readFully(bytes.data() + start.size(), bytes.size() - start.size(), count) != 0) {
        return;
    }
    bytes.resize(start.size() + count);
    const PropertyList root = parsePropertyList(bytes);
    read.displayName = platform::toValidUtf8(visibleString(root, "Display Name"));
    if (const std::optional<std::int64_t> date = dictionaryDate(root, "Last Backup Date")) {
        read.lastBackupDate = unixSecondsToLocalText(*date);
    }
    read.phoneNumber = visibleString(root, "Phone Number");
    read.serialNumber = visibleString(root, "Serial Number");
}

} // namespace

std::int32_t readInfoPlist(const std::string& folder, BackupSummary& summary)
{
    platform::InputFile file;
    if (file.open(platform::joinPath(folder, "Info.plist"), platform::LinkPolicy::Refuse) != 0) {
        return result::Missing;
    }
    std::array<char, 8> head {};
    std::size_t headLength = 0;
    if (file.readFully(head.data(), head.size(), headLength) != 0) {
        headLength = 0;
    }
    const std::string_view start(head.data(), headLength);

    BackupSummary read;
    if (isBinaryPropertyList(start)) {
        readBinaryFields(file, start, read);
    } else {
        readXmlFields(file, start, read);
    }
    read.encrypted = isBackupEncrypted(folder);
    read.folderPath = folder;
    summary = std::move(read);
    return result::Success;
}

} // namespace lumidex
