// Names and texts from the backup go into the markup HTML-escaped, and into an href only as the
// percent-encoded relative path of a copy the run made; coordinates are written with to_chars,
// which no locale changes, so a map link holds nothing but digits, signs and dots.
//
// A page of thousands of pictures writes each one's markup into room reserved once (ReservedText),
// and looks at a name or a path once to learn whether it is written as it is, as most are: a
// text that shows twice is then copied from where it came from.
#include "export/ChatAttachments.h"

#include "export/PageText.h"
#include "export/ReservedText.h"
#include "platform/ByteWords.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace lumidex {

namespace {

// " [Picture: " and the like, which start an attachment's entry on a transcript's line.
std::string_view transcriptEntryStart(AttachmentKind kind)
{
    switch (kind) {
    case AttachmentKind::Picture:
        return " [Picture: ";
    case AttachmentKind::Video:
        return " [Video: ";
    case AttachmentKind::Sound:
        return " [Sound: ";
    case AttachmentKind::Location:
        return " [Location: ";
    case AttachmentKind::Contact:
        return " [Contact: ";
    case AttachmentKind::Other:
        break;
    }
    return " [File: ";
}

// What an attachment of the kind is called where it has no name: "Picture".
std::string_view kindWord(AttachmentKind kind)
{
    const std::string_view entryStart = transcriptEntryStart(kind);
    return entryStart.substr(2, entryStart.size() - 4);
}

std::string_view openingTag(AttachmentKind kind)
{
    switch (kind) {
    case AttachmentKind::Picture:
        return "<div class=\"attachment picture\">";
    case AttachmentKind::Video:
        return "<div class=\"attachment video\">";
    case AttachmentKind::Sound:
        return "<div class=\"attachment sound\">";
    case AttachmentKind::Location:
        return "<div class=\"attachment location\">";
    case AttachmentKind::Contact:
        return "<div class=\"attachment contact\">";
    case AttachmentKind::Other:
        break;
    }
    return "<div class=\"attachment file\">";
}

// A name to show and whether the page escapes it.
struct ShownName
{
    std::string_view text;
    bool escaped;
};

// What eight bytes of a name ask of the page: that the name be made safe (a control character
// or a byte of a character beyond ASCII, which may be a bidirectional formatting one), or that
// it be escaped.
constexpr unsigned nameMadeSafe = 2;
constexpr unsigned nameEscaped = 1;

constexpr unsigned nameWordNeeds(std::uint64_t word)
{
    using namespace bytewords;
    const bool unsafe =
        (word & topBits) != 0 || hasByteBelow(word, 0x20) || hasZeroByte(word ^ inEveryByte(0x7F));
    return (unsafe ? nameMadeSafe : 0) | (holdsHtmlSpecial(word) ? nameEscaped : 0);
}

// The name to show, without control or bidirectional formatting characters (a name must not
// show itself reversed); an attachment without one is called by its kind. A name of printable
// ASCII, as most are, is shown as it is; another is made safe into `safe`.
ShownName shownName(const MessageAttachment& attachment, std::string& safe)
{
    if (attachment.name.empty()) {
        return {kindWord(attachment.kind), false};
    }
    const unsigned needs = bytewords::orOverWords(attachment.name, 'a', nameWordNeeds);
    if ((needs & nameMadeSafe) == 0) {
        return {attachment.name, needs != 0};
    }
    safe = platform::replaceControlCharacters(attachment.name, "_");
    return {safe, true};
}

void putHtmlEscaped(ReservedText& out, ShownName name)
{
    if (!name.escaped) {
        out.put(name.text);
        return;
    }
    out.wroteUpTo(writeHtmlEscaped(out.room(htmlEscapedBytesPerByte * name.text.size()), name.text));
}

// The bytes a relative href keeps as they are: letters, digits, "-._~" and "/".
constexpr std::array<bool, 256> hrefKept = [] {
    std::array<bool, 256> kept {};
    for (unsigned char byte = 0; byte < 128; ++byte) {
        kept[byte] = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
            byte == '/';
    }
    return kept;
}();

// The same for eight bytes at once: whether one of them is percent-encoded. Capitals are
// folded onto small letters; the ranges kept, ends excluded: "-./" and digits, letters, "_", "~".
constexpr unsigned hrefWordEncodes(std::uint64_t word)
{
    using namespace bytewords;
    const std::uint64_t kept = bytesBetween(word, 0x2C, 0x3A) |
        bytesBetween(word | inEveryByte(0x20), 0x60, 0x7B) | bytesBetween(word, 0x5E, 0x60) |
        bytesBetween(word, 0x7D, 0x7F);
    return kept != topBits;
}

// A relative path as an href, and whether it is percent-encoded (a copy's path mostly is not).
struct Href
{
    explicit Href(std::string_view relativePath)
        : path(relativePath)
        , encoded(bytewords::orOverWords(relativePath, 'a', hrefWordEncodes) != 0)
    { }

    std::string_view path;
    bool encoded;
};

// What it writes needs no escaping in an attribute.
void putHref(ReservedText& out, Href href)
{
    if (!href.encoded) {
        out.put(href.path);
        return;
    }
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    char* at = out.room(3 * href.path.size());
    for (const char character : href.path) {
        const auto byte = static_cast<unsigned char>(character);
        if (hrefKept[byte]) {
            *at++ = character;
        } else {
            *at++ = '%';
            *at++ = hexDigits[byte >> 4];
            *at++ = hexDigits[byte & 0x0F];
        }
    }
    out.wroteUpTo(at);
}

// A shown name as safeName makes a file name of it: the path separator as "_", and "." or ".."
// as "_" (a shown name is never empty and holds no control character already).
void putSafeName(ReservedText& out, std::string_view name)
{
    if (name == "." || name == "..") {
        out.put('_');
        return;
    }
    char* at = out.room(name.size());
    for (const char character : name) {
        *at++ = character == platform::pathSeparator ? '_' : character;
    }
    out.wroteUpTo(at);
}

// Sizes up to 2^53 bytes are exact as doubles, and so is their division by powers of 1024: their
// tenths are rounded here in whole numbers, half to even as to_chars rounds the double, which
// larger sizes still go through.
constexpr std::uint64_t exactByteSizeLimit = std::uint64_t {1} << 53;
// "1023 bytes"; a size of 1024 bytes or more takes at most "16777216.0 TB".
constexpr std::size_t byteSizeRoom = 32;

void putByteSize(ReservedText& out, std::uint64_t bytes)
{
    char* at = out.room(byteSizeRoom);
    char* const end = at + byteSizeRoom;
    if (bytes < 1024) {
        at = std::to_chars(at, end, bytes).ptr;
        const std::string_view unit = bytes == 1 ? " byte" : " bytes";
        std::memcpy(at, unit.data(), unit.size());
        out.wroteUpTo(at + unit.size());
        return;
    }
    static constexpr char units[][3] = {"KB", "MB", "GB", "TB"};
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
        at = std::to_chars(at, end, tenths / 10).ptr;
        *at++ = '.';
        *at++ = static_cast<char>('0' + tenths % 10);
    } else {
        double value = static_cast<double>(bytes);
        for (std::size_t step = 0; step <= unit; ++step) {
            value /= 1024.0;
        }
        at = std::to_chars(at, end, value, std::chars_format::fixed, 1).ptr;
    }
    *at++ = ' ';
    std::memcpy(at, units[unit], 2);
    out.wroteUpTo(at + 2);
}

bool isPlace(const MessageAttachment& attachment)
{
    return attachment.latitude && attachment.longitude && std::isfinite(*attachment.latitude) &&
        std::isfinite(*attachment.longitude) && std::fabs(*attachment.latitude) <= 90.0 &&
        std::fabs(*attachment.longitude) <= 180.0;
}

// A coordinate with six decimals, the same in every locale: "52.520000"; nothing where it is no
// number to_chars can write in 32 bytes (a place's take 11 at most). Returns where it starts,
// for the link that shows it again.
std::size_t putCoordinate(ReservedText& out, double value)
{
    constexpr std::size_t coordinateRoom = 32;
    const std::size_t start = out.written();
    char* at = out.room(coordinateRoom);
    const auto written = std::to_chars(at, at + coordinateRoom, value, std::chars_format::fixed, 6);
    out.wroteUpTo(written.ec == std::errc() ? written.ptr : at);
    return start;
}

// "52.520000, 13.405000"
void putCoordinates(ReservedText& out, const MessageAttachment& place)
{
    putCoordinate(out, *place.latitude);
    out.put(", ");
    putCoordinate(out, *place.longitude);
}

// The OpenStreetMap link of a place, its "&" as `ampersand` (escaped for an attribute, or not).
void putMapLink(ReservedText& out, const MessageAttachment& place, std::string_view ampersand)
{
    out.put("https://www.openstreetmap.org/?mlat=");
    const std::size_t latitudeStart = putCoordinate(out, *place.latitude);
    const std::size_t latitudeLength = out.written() - latitudeStart;
    out.put(ampersand);
    out.put("mlon=");
    const std::size_t longitudeStart = putCoordinate(out, *place.longitude);
    const std::size_t longitudeLength = out.written() - longitudeStart;
    out.put("#map=16/");
    out.putAgain(latitudeStart, latitudeLength);
    out.put('/');
    out.putAgain(longitudeStart, longitudeLength);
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

bool isCopied(const AttachmentCopy* copy)
{
    return copy != nullptr && copy->state == AttachmentCopy::State::Copied;
}

void putLink(ReservedText& out, Href href, ShownName name)
{
    out.put("<a href=\"");
    putHref(out, href);
    out.put("\">");
    putHtmlEscaped(out, name);
    out.put("</a>");
}

void putAbsence(ReservedText& out, const MessageAttachment& attachment, const AttachmentCopy* copy)
{
    out.put(" <em class=\"absent\">");
    out.put(absenceText(attachment, copy));
    out.put("</em>");
}

void putPlace(ReservedText& out, const MessageAttachment& attachment, ShownName name)
{
    if (!attachment.name.empty()) {
        out.put("<span class=\"place-name\">");
        putHtmlEscaped(out, name);
        out.put("</span> ");
    }
    if (!isPlace(attachment)) {
        out.put("<em class=\"absent\">no coordinates</em>");
        return;
    }
    out.put("<a href=\"");
    putMapLink(out, attachment, "&amp;");
    out.put("\">");
    putCoordinates(out, attachment);
    out.put("</a>");
}

void putContact(ReservedText& out, const MessageAttachment& attachment, ShownName name,
                const AttachmentCopy* copy)
{
    if (isCopied(copy)) {
        putLink(out, Href(copy->file), name);
        return;
    }
    putHtmlEscaped(out, name);
    if (copy != nullptr) {
        putAbsence(out, attachment, copy);
    }
}

// The caption line: the name, linked to the copy's `link` where there is one, and the size, or
// why no copy is linked.
void putFileLine(ReservedText& out, const MessageAttachment& attachment, ShownName name,
                 const AttachmentCopy* copy, const Href* link)
{
    out.put("<span class=\"file-line\">");
    if (link != nullptr) {
        putLink(out, *link, name);
    } else {
        putHtmlEscaped(out, name);
    }
    if (attachment.size != 0) {
        out.put(" <span class=\"file-size\">");
        putByteSize(out, attachment.size);
        out.put("</span>");
    }
    if (!isCopied(copy)) {
        putAbsence(out, attachment, copy);
    }
    out.put("</span>");
}

// A copied picture shows itself, linked to itself; a HEIF picture shows through its JPEG, and
// its caption links the original.
void putPicture(ReservedText& out, const MessageAttachment& attachment, ShownName name,
                const AttachmentCopy& copy)
{
    const bool throughJpeg = !copy.shown.empty();
    const Href shown(throughJpeg ? copy.shown : copy.file);
    out.put("<a href=\"");
    putHref(out, shown);
    out.put("\"><img src=\"");
    putHref(out, shown);
    out.put("\" alt=\"");
    putHtmlEscaped(out, name);
    out.put("\" loading=\"lazy\"></a>");
    if (throughJpeg) {
        const Href original(copy.file);
        putFileLine(out, attachment, name, &copy, &original);
    } else {
        putFileLine(out, attachment, name, &copy, nullptr);
    }
}

// A copied sound or video gets a player of its copy; the caption links the copy too.
void putPlayer(ReservedText& out, const MessageAttachment& attachment, ShownName name,
               const AttachmentCopy& copy)
{
    const bool sound = attachment.kind == AttachmentKind::Sound;
    const Href file(copy.file);
    out.put(sound ? std::string_view("<audio controls preload=\"none\" src=\"")
                  : std::string_view("<video controls preload=\"metadata\" src=\""));
    putHref(out, file);
    out.put(sound ? std::string_view("\"></audio>") : std::string_view("\"></video>"));
    putFileLine(out, attachment, name, &copy, &file);
}

void putMedia(ReservedText& out, const MessageAttachment& attachment, ShownName name,
              const AttachmentCopy* copy)
{
    if (!isCopied(copy)) {
        putFileLine(out, attachment, name, copy, nullptr);
    } else if (attachment.kind == AttachmentKind::Picture) {
        putPicture(out, attachment, name, *copy);
    } else if (attachment.kind == AttachmentKind::Sound || attachment.kind == AttachmentKind::Video) {
        putPlayer(out, attachment, name, *copy);
    } else {
        const Href file(copy->file);
        putFileLine(out, attachment, name, copy, &file);
    }
}

// The tags and attributes of an attachment's markup with a size, an absence or a map link: 210
// bytes at most (a place).
constexpr std::size_t markupRoom = 256;

// The room an attachment's markup takes unless its name is escaped or its paths are
// percent-encoded: the name shows twice at most, and each path as an href twice at most. What
// needs more room asks for it as it is written.
std::size_t markupRoomFor(ShownName name, const AttachmentCopy* copy)
{
    std::size_t room = markupRoom + 2 * name.text.size();
    if (copy != nullptr) {
        room += 2 * (copy->file.size() + copy->shown.size());
    }
    return room;
}

// The kind, brackets and blanks of a transcript's entry with an absence or coordinates.
constexpr std::size_t transcriptRoom = 64;

} // namespace

void AttachmentCopies::add(const MessageAttachment& attachment, AttachmentCopy copy)
{
    if (m_index.emplace(&attachment, m_copies.size()).second) {
        m_copies.emplace_back(&attachment, std::move(copy));
    }
}

const AttachmentCopy* AttachmentCopies::findIndexed(const MessageAttachment& attachment) const
{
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
    if (!attachments) {
        return;
    }
    std::string safe;
    for (const MessageAttachment& attachment : *attachments) {
        const AttachmentCopy* copy = copies.find(attachment);
        const ShownName name = shownName(attachment, safe);
        ReservedText text(out, markupRoomFor(name, copy));
        text.put(openingTag(attachment.kind));
        switch (attachment.kind) {
        case AttachmentKind::Location:
            putPlace(text, attachment, name);
            break;
        case AttachmentKind::Contact:
            putContact(text, attachment, name, copy);
            break;
        default:
            putMedia(text, attachment, name, copy);
            break;
        }
        text.put("</div>");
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
                                     const AttachmentCopies& copies, bool afterText)
{
    if (!attachments) {
        return;
    }
    std::string safe;
    for (const MessageAttachment& attachment : *attachments) {
        const AttachmentCopy* copy = copies.find(attachment);
        const bool copied = attachment.kind != AttachmentKind::Location && isCopied(copy);
        const std::string_view name = copied ? std::string_view() : shownName(attachment, safe).text;
        ReservedText text(out, transcriptRoom + name.size() + (copied ? copy->file.size() : 0));
        text.put(transcriptEntryStart(attachment.kind).substr(afterText ? 0 : 1));
        afterText = true;
        if (attachment.kind == AttachmentKind::Location) {
            if (!attachment.name.empty()) {
                putSafeName(text, name);
                text.put(", ");
            }
            if (isPlace(attachment)) {
                putCoordinates(text, attachment);
            } else {
                text.put("no coordinates");
            }
        } else if (copied) {
            text.put(copy->file);
        } else {
            putSafeName(text, name);
            if (copy != nullptr || attachment.kind != AttachmentKind::Contact) {
                text.put(", ");
                text.put(absenceText(attachment, copy));
            }
        }
        text.put(']');
    }
}

std::string relativeHref(std::string_view relativePath)
{
    std::string href;
    {
        ReservedText text(href, relativePath.size());
        putHref(text, Href(relativePath));
    }
    return href;
}

std::string openStreetMapLink(double latitude, double longitude)
{
    MessageAttachment place;
    place.latitude = latitude;
    place.longitude = longitude;
    std::string link;
    if (isPlace(place)) {
        ReservedText text(link, 128);
        putMapLink(text, place, "&");
    }
    return link;
}

std::string coordinatesText(const MessageAttachment& attachment)
{
    std::string text;
    if (isPlace(attachment)) {
        ReservedText coordinates(text, 64);
        putCoordinates(coordinates, attachment);
    }
    return text;
}

std::string byteSizeText(std::uint64_t bytes)
{
    std::string text;
    {
        ReservedText size(text, byteSizeRoom);
        putByteSize(size, bytes);
    }
    return text;
}

} // namespace lumidex
