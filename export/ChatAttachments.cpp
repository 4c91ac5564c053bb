// Names and texts from the backup go into the markup HTML-escaped, and into an href only as the
// percent-encoded relative path of a copy the run made; coordinates are written with to_chars,
// which no locale changes, so a map link holds nothing but digits, signs and dots.
#include "export/ChatAttachments.h"

#include "export/PageText.h"
#include "export/RecoverNames.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace lumidex {

namespace {

std::string_view kindWord(AttachmentKind kind)
{
    switch (kind) {
    case AttachmentKind::Picture:
        return "Picture";
    case AttachmentKind::Video:
        return "Video";
    case AttachmentKind::Sound:
        return "Sound";
    case AttachmentKind::Location:
        return "Location";
    case AttachmentKind::Contact:
        return "Contact";
    case AttachmentKind::Other:
        break;
    }
    return "File";
}

// The name to show, without control or bidirectional formatting characters (a name must not
// show itself reversed); an attachment without one is called by its kind.
std::string shownName(const MessageAttachment& attachment)
{
    return attachment.name.empty() ? std::string(kindWord(attachment.kind))
                                   : platform::replaceControlCharacters(attachment.name, "_");
}

// The bytes a relative href keeps as they are: letters, digits, "-._~" and "/".
constexpr std::array<bool, 256> hrefSafe = [] {
    std::array<bool, 256> safe {};
    for (unsigned char byte = 0; byte < 128; ++byte) {
        safe[byte] = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
            byte == '/';
    }
    return safe;
}();

// A relative path percent-encoded; what it appends needs no escaping in an attribute.
void appendHref(std::string& out, std::string_view relativePath)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::size_t runStart = 0;
    for (std::size_t index = 0; index < relativePath.size(); ++index) {
        const auto byte = static_cast<unsigned char>(relativePath[index]);
        if (hrefSafe[byte]) {
            continue;
        }
        out.append(relativePath.substr(runStart, index - runStart));
        const char encoded[] = {'%', hexDigits[byte >> 4], hexDigits[byte & 0x0F]};
        out.append(encoded, sizeof encoded);
        runStart = index + 1;
    }
    out.append(relativePath.substr(runStart));
}

bool isPrintableAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char character) {
        const auto byte = static_cast<unsigned char>(character);
        return byte >= 0x20 && byte < 0x7F;
    });
}

void appendShownName(std::string& out, const MessageAttachment& attachment)
{
    if (attachment.name.empty() || isPrintableAscii(attachment.name)) {
        appendHtmlEscaped(out, attachment.name.empty() ? kindWord(attachment.kind) : attachment.name);
    } else {
        appendHtmlEscaped(out, shownName(attachment));
    }
}

// Sizes up to 2^53 bytes are exact as doubles, and so is their division by powers of 1024: their
// tenths are rounded here in whole numbers, half to even as to_chars rounds the double, which
// larger sizes still go through.
constexpr std::uint64_t exactByteSizeLimit = std::uint64_t {1} << 53;

void appendByteSize(std::string& out, std::uint64_t bytes)
{
    char text[32];
    if (bytes < 1024) {
        out.append(text, std::to_chars(text, text + sizeof text, bytes).ptr);
        out += bytes == 1 ? " byte" : " bytes";
        return;
    }
    static constexpr const char* units[] = {"KB", "MB", "GB", "TB"};
    std::size_t unit = 0;
    while (unit + 1 < std::size(units) && bytes >> (10 * (unit + 2)) != 0) {
        ++unit;
    }
    if (bytes < exactByteSizeLimit) {
        const unsigned shift = 10 * static_cast<unsigned>(unit + 1);
        const std::uint64_t scaled = bytes * 10;
        std::uint64_t tenths = scaled >> shift;
        const std::uint64_t rest = scaled & ((std::uint64_t {1} << shift) - 1);
        const std::uint64_t half = std::uint64_t {1} << (shift - 1);
        if (rest > half || (rest == half && tenths % 2 == 1)) {
            ++tenths;
        }
        out.append(text, std::to_chars(text, text + sizeof text, tenths / 10).ptr);
        out += '.';
        out += static_cast<char>('0' + tenths % 10);
    } else {
        double value = static_cast<double>(bytes);
        for (std::size_t step = 0; step <= unit; ++step) {
            value /= 1024.0;
        }
        out.append(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1).ptr);
    }
    out += ' ';
    out += units[unit];
}

std::string coordinate(double value)
{
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return written.ec == std::errc() ? std::string(text, written.ptr) : std::string();
}

bool isPlace(const MessageAttachment& attachment)
{
    return attachment.latitude && attachment.longitude && std::isfinite(*attachment.latitude) &&
        std::isfinite(*attachment.longitude) && std::fabs(*attachment.latitude) <= 90.0 &&
        std::fabs(*attachment.longitude) <= 180.0;
}

const AttachmentCopy* copyOf(const MessageAttachment& attachment, const AttachmentCopies& copies)
{
    return copies.find(attachment);
}

// What the page and the transcript say where no copy is linked.
std::string_view absenceText(const MessageAttachment& attachment, const AttachmentCopy* copy)
{
    if (!attachment.inBackup() && attachment.contactCard.empty()) {
        return "not in the backup";
    }
    if (copy != nullptr && copy->state == AttachmentCopy::State::Failed) {
        return "could not be copied";
    }
    return "not copied";
}

void appendLink(std::string& out, std::string_view relativePath, const MessageAttachment& attachment)
{
    out += "<a href=\"";
    appendHref(out, relativePath);
    out += "\">";
    appendShownName(out, attachment);
    out += "</a>";
}

// The name (linked to the copy when there is one and `linkName`) and the size, as one caption
// line.
void appendFileLine(std::string& out, const MessageAttachment& attachment, const AttachmentCopy* copy,
                    bool linkName = true)
{
    out += "<span class=\"file-line\">";
    if (linkName && copy != nullptr && copy->state == AttachmentCopy::State::Copied) {
        appendLink(out, copy->file, attachment);
    } else {
        appendShownName(out, attachment);
    }
    if (attachment.size != 0) {
        out += " <span class=\"file-size\">";
        appendByteSize(out, attachment.size);
        out += "</span>";
    }
    if (copy == nullptr || copy->state != AttachmentCopy::State::Copied) {
        out += " <em class=\"absent\">";
        out += absenceText(attachment, copy);
        out += "</em>";
    }
    out += "</span>";
}

void appendPlace(std::string& out, const MessageAttachment& attachment)
{
    if (!attachment.name.empty()) {
        out += "<span class=\"place-name\">";
        appendShownName(out, attachment);
        out += "</span> ";
    }
    if (!isPlace(attachment)) {
        out += "<em class=\"absent\">no coordinates</em>";
        return;
    }
    const std::string text = coordinatesText(attachment);
    out += "<a href=\"";
    out += htmlEscape(openStreetMapLink(*attachment.latitude, *attachment.longitude));
    out += "\">";
    out += text;
    out += "</a>";
}

void appendContact(std::string& out, const MessageAttachment& attachment, const AttachmentCopy* copy)
{
    if (copy != nullptr && copy->state == AttachmentCopy::State::Copied) {
        appendLink(out, copy->file, attachment);
        return;
    }
    appendShownName(out, attachment);
    if (copy != nullptr) {
        out += " <em class=\"absent\">";
        out += absenceText(attachment, copy);
        out += "</em>";
    }
}

void appendMedia(std::string& out, const MessageAttachment& attachment, const AttachmentCopy* copy)
{
    const bool copied = copy != nullptr && copy->state == AttachmentCopy::State::Copied;
    if (copied && attachment.kind == AttachmentKind::Picture) {
        // A HEIF picture shows through its JPEG; the caption links the original.
        const std::string& shown = copy->shown.empty() ? copy->file : copy->shown;
        out += "<a href=\"";
        const std::size_t hrefStart = out.size();
        appendHref(out, shown);
        const std::size_t hrefLength = out.size() - hrefStart;
        out += "\"><img src=\"";
        out.append(out, hrefStart, hrefLength); // the same href once more
        out += "\" alt=\"";
        appendShownName(out, attachment);
        out += "\" loading=\"lazy\"></a>";
    } else if (copied && attachment.kind == AttachmentKind::Sound) {
        out += "<audio controls preload=\"none\" src=\"";
        appendHref(out, copy->file);
        out += "\"></audio>";
    } else if (copied && attachment.kind == AttachmentKind::Video) {
        out += "<video controls preload=\"metadata\" src=\"";
        appendHref(out, copy->file);
        out += "\"></video>";
    }
    // A picture shown as it is links its copy already; a HEIF picture's caption links the original.
    appendFileLine(out, attachment, copy,
                   !(copied && attachment.kind == AttachmentKind::Picture && copy->shown.empty()));
}

std::string_view kindClass(AttachmentKind kind)
{
    switch (kind) {
    case AttachmentKind::Picture:
        return "picture";
    case AttachmentKind::Video:
        return "video";
    case AttachmentKind::Sound:
        return "sound";
    case AttachmentKind::Location:
        return "location";
    case AttachmentKind::Contact:
        return "contact";
    case AttachmentKind::Other:
        break;
    }
    return "file";
}

} // namespace

void AttachmentCopies::add(const MessageAttachment& attachment, AttachmentCopy copy)
{
    if (m_index.emplace(&attachment, m_copies.size()).second) {
        m_copies.emplace_back(&attachment, std::move(copy));
    }
}

const AttachmentCopy* AttachmentCopies::find(const MessageAttachment& attachment) const
{
    if (m_next < m_copies.size() && m_copies[m_next].first == &attachment) {
        return &m_copies[m_next++].second;
    }
    const auto found = m_index.find(&attachment);
    if (found == m_index.end()) {
        return nullptr;
    }
    m_next = found->second + 1;
    return &m_copies[found->second].second;
}

bool hasAttachmentFile(const MessageAttachment& attachment)
{
    if (attachment.kind == AttachmentKind::Location) {
        return false;
    }
    if (attachment.kind == AttachmentKind::Contact) {
        return !attachment.contactCard.empty() || attachment.inBackup() || !attachment.devicePath.empty();
    }
    return true;
}

void appendAttachmentsHtml(std::string& out, const AttachmentList& attachments,
                           const AttachmentCopies& copies)
{
    for (const MessageAttachment& attachment : attachmentsOf(attachments)) {
        const AttachmentCopy* copy = copyOf(attachment, copies);
        out += "<div class=\"attachment ";
        out += kindClass(attachment.kind);
        out += "\">";
        switch (attachment.kind) {
        case AttachmentKind::Location:
            appendPlace(out, attachment);
            break;
        case AttachmentKind::Contact:
            appendContact(out, attachment, copy);
            break;
        default:
            appendMedia(out, attachment, copy);
            break;
        }
        out += "</div>";
    }
}

std::string attachmentsHtml(const AttachmentList& attachments, const AttachmentCopies& copies)
{
    std::string out;
    appendAttachmentsHtml(out, attachments, copies);
    return out;
}

std::string attachmentsTranscriptText(const AttachmentList& attachments, const AttachmentCopies& copies)
{
    std::string out;
    appendAttachmentsTranscriptText(out, attachments, copies);
    return out;
}

void appendAttachmentsTranscriptText(std::string& out, const AttachmentList& attachments,
                                     const AttachmentCopies& copies)
{
    for (const MessageAttachment& attachment : attachmentsOf(attachments)) {
        const AttachmentCopy* copy = copyOf(attachment, copies);
        out.append(" [").append(kindWord(attachment.kind)).append(": ");
        if (attachment.kind == AttachmentKind::Location) {
            if (!attachment.name.empty()) {
                out.append(safeName(attachment.name)).append(", ");
            }
            out += isPlace(attachment) ? coordinatesText(attachment) : std::string("no coordinates");
        } else if (copy != nullptr && copy->state == AttachmentCopy::State::Copied) {
            out += copy->file;
        } else {
            out += safeName(shownName(attachment));
            if (copy != nullptr || attachment.kind != AttachmentKind::Contact) {
                out.append(", ").append(absenceText(attachment, copy));
            }
        }
        out += "]";
    }
}

std::string relativeHref(std::string_view relativePath)
{
    std::string href;
    href.reserve(relativePath.size());
    appendHref(href, relativePath);
    return href;
}

std::string openStreetMapLink(double latitude, double longitude)
{
    MessageAttachment place;
    place.latitude = latitude;
    place.longitude = longitude;
    if (!isPlace(place)) {
        return {};
    }
    const std::string lat = coordinate(latitude);
    const std::string lon = coordinate(longitude);
    return "https://www.openstreetmap.org/?mlat=" + lat + "&mlon=" + lon + "#map=16/" + lat + "/" + lon;
}

std::string coordinatesText(const MessageAttachment& attachment)
{
    return isPlace(attachment) ? coordinate(*attachment.latitude) + ", " + coordinate(*attachment.longitude)
                               : std::string();
}

std::string byteSizeText(std::uint64_t bytes)
{
    std::string text;
    appendByteSize(text, bytes);
    return text;
}

} // namespace lumidex
