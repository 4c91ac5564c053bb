// Text decoding for hand-edited files. Windows-1252 goes through the C library's iconv (its
// table ships with glibc); UTF-16 is plain arithmetic and converted here.
#include "platform/TextEncoding.h"

#include "platform/Text.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <optional>

namespace lumidex::platform {

namespace {

constexpr std::string_view utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view utf16LittleEndianBom = "\xFF\xFE";
constexpr std::string_view utf16BigEndianBom = "\xFE\xFF";
constexpr char32_t replacementCharacter = 0xFFFD;

// Encodes one code point as one to four bytes and does not check its range. For example, U+00E9
// gives 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80 | 0x29 = 0xA9. The callers in this file pass only
// values below 0x110000, and decodeUtf16 never passes a lone surrogate.
void appendUtf8(std::string& output, char32_t codePoint)
{
    if (codePoint < 0x80) {
        output += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        output += static_cast<char>(0xC0 | (codePoint >> 6));
        output += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        output += static_cast<char>(0xE0 | (codePoint >> 12));
        output += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        output += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        output += static_cast<char>(0xF0 | (codePoint >> 18));
        output += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        output += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        output += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// The character of the same value as the byte (ISO 8859-1): how Windows-1252's undefined bytes
// are kept, and the whole conversion when the C library lacks the code page.
void appendByteAsCharacter(std::string& output, unsigned char byte)
{
    // Every byte from 0x80 up becomes a two-byte sequence; for example, 0x81 becomes C2 81.
    appendUtf8(output, byte);
}

// The unit's two bytes go out in the requested order, so 0x00E9 in little-endian order is written
// as E9 00.
void appendUnit(std::string& output, std::uint16_t unit, ByteOrder order)
{
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    output += order == ByteOrder::LittleEndian ? low : high;
    output += order == ByteOrder::LittleEndian ? high : low;
}

// Reads the unit at 2 * index and 2 * index + 1. The caller keeps index below bytes.size() / 2, so
// a trailing odd byte is never read here.
std::uint16_t unitAt(std::string_view bytes, std::size_t index, ByteOrder order)
{
    const auto first = static_cast<unsigned char>(bytes[2 * index]);
    const auto second = static_cast<unsigned char>(bytes[2 * index + 1]);
    return order == ByteOrder::LittleEndian ? static_cast<std::uint16_t>(first | (second << 8))
                                            : static_cast<std::uint16_t>((first << 8) | second);
}

bool isHighSurrogate(std::uint16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(std::uint16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Turns 16-bit units into UTF-8 and folds each surrogate pair into one code point. For example,
// 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate becomes U+FFFD
// and sets hadUndecodableBytes. A cut at the end becomes U+FFFD and sets endsInsideCharacter
// instead.
DecodedText decodeUtf16(std::string_view bytes, ByteOrder order)
{
    DecodedText decoded;
    decoded.text.reserve(bytes.size());
    const std::size_t units = bytes.size() / 2;
    for (std::size_t index = 0; index < units; ++index) {
        const std::uint16_t unit = unitAt(bytes, index, order);
        if (isHighSurrogate(unit)) {
            // The return skips the odd-byte check below, so a high surrogate followed by one stray
            // byte yields a single U+FFFD, not two.
            if (index + 1 == units) {
                // The data ends after the first half of a pair (and maybe one byte more).
                decoded.endsInsideCharacter = true;
                appendUtf8(decoded.text, replacementCharacter);
                return decoded;
            }
            const std::uint16_t next = unitAt(bytes, index + 1, order);
            if (isLowSurrogate(next)) {
                appendUtf8(decoded.text, 0x10000 + ((unit - 0xD800u) << 10) + (next - 0xDC00u));
                ++index;
                continue;
            }
            // Only the high surrogate is replaced. The next unit is not consumed, so the next pass
            // decodes it on its own.
            decoded.hadUndecodableBytes = true;
            appendUtf8(decoded.text, replacementCharacter);
        } else if (isLowSurrogate(unit)) {
            decoded.hadUndecodableBytes = true;
            appendUtf8(decoded.text, replacementCharacter);
        } else {
            appendUtf8(decoded.text, unit);
        }
    }
    // A leftover odd byte cannot form a unit, so it is reported as a character cut short.
    if (bytes.size() % 2 != 0) {
        decoded.endsInsideCharacter = true;
        appendUtf8(decoded.text, replacementCharacter);
    }
    return decoded;
}

// Whether zero bytes give away UTF-16 without byte-order mark: in text of mostly Latin
// characters every other byte is zero. Pairs of two zero bytes (a zero-filled tail) and pairs
// without a zero (other scripts) say nothing either way.
std::optional<ByteOrder> utf16OrderFromZeroBytes(std::string_view bytes)
{
    // In every pair that is not two zero bytes, counts which side is zero. For "Hi" in
    // little-endian order (48 00 69 00) there are 2 pairs that count, and both have a zero second
    // byte.
    std::size_t zeroSecond = 0;
    std::size_t zeroFirst = 0;
    std::size_t informative = 0;
    // The loop stops one byte short of an odd length, so a trailing single byte is ignored.
    for (std::size_t index = 0; index + 1 < bytes.size(); index += 2) {
        const bool firstZero = bytes[index] == '\0';
        const bool secondZero = bytes[index + 1] == '\0';
        if (firstZero && secondZero) {
            continue;
        }
        ++informative;
        zeroSecond += secondZero ? 1 : 0;
        zeroFirst += firstZero ? 1 : 0;
    }
    // At least a quarter of the pairs that count must hold a zero, or the zeros are taken as
    // scattered and nothing is decided.
    if (informative == 0 || 4 * (zeroSecond + zeroFirst) < informative) {
        return std::nullopt;
    }
    // One side must hold at least four times the zeros of the other. Mixed counts such as 3 and 2
    // satisfy neither test and give no order.
    if (zeroSecond >= 4 * zeroFirst) {
        return ByteOrder::LittleEndian;
    }
    if (zeroFirst >= 4 * zeroSecond) {
        return ByteOrder::BigEndian;
    }
    return std::nullopt;
}

DecodedText decodeUtf8(std::string_view bytes, TextEncoding encoding)
{
    DecodedText decoded;
    decoded.encoding = encoding;
    const Utf8Validity validity = checkUtf8(bytes);
    decoded.endsInsideCharacter = validity == Utf8Validity::CutAtEnd;
    decoded.hadUndecodableBytes = validity == Utf8Validity::Invalid;
    // CutAtEnd text also goes through toValidUtf8, so its cut tail comes out as U+FFFD. Only fully
    // valid text is copied unchanged.
    decoded.text = validity == Utf8Validity::Valid ? std::string(bytes) : toValidUtf8(bytes);
    return decoded;
}

} // namespace

std::string ansiToUtf8(std::string_view bytes)
{
    std::string output;
    output.reserve(bytes.size() + bytes.size() / 2);
    const iconv_t converter = ::iconv_open("UTF-8", "WINDOWS-1252");
    // When iconv_open fails, the bytes are mapped as ISO 8859-1. Bytes 0x80 to 0x9F then become C1
    // control characters rather than the characters Windows-1252 gives them.
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        for (const char byte : bytes) {
            appendByteAsCharacter(output, static_cast<unsigned char>(byte));
        }
        return output;
    }
    // iconv does not write through its input pointer; the cast only meets its C signature.
    char* input = const_cast<char*>(bytes.data());
    std::size_t inputLeft = bytes.size();
    std::array<char, 4096> buffer {};
    while (inputLeft > 0) {
        char* out = buffer.data();
        std::size_t outLeft = buffer.size();
        // iconv moves input, inputLeft, out and outLeft past what it converted. E2BIG only means
        // the buffer is full, so the loop runs again with an emptied buffer.
        const std::size_t converted = ::iconv(converter, &input, &inputLeft, &out, &outLeft);
        const int error = converted == static_cast<std::size_t>(-1) ? errno : 0;
        // What iconv converted before a failure is appended before the failing byte, so the output
        // keeps the input order.
        output.append(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
        if (error != 0 && error != E2BIG) {
            // EILSEQ: one of the bytes that Windows-1252 leaves undefined. Any other failure is
            // met the same way, so that the loop always moves on.
            appendByteAsCharacter(output, static_cast<unsigned char>(*input));
            ++input;
            --inputLeft;
        }
    }
    ::iconv_close(converter);
    return output;
}

std::string utf16ToUtf8(std::string_view bytes, ByteOrder order)
{
    return decodeUtf16(bytes, order).text;
}

std::string utf8ToUtf16(std::string_view text, ByteOrder order)
{
    // After toValidUtf8 every sequence is well formed, so the length follows from the lead byte
    // alone and the continuation bytes need no checks.
    const std::string valid = toValidUtf8(text);
    std::string output;
    output.reserve(valid.size() * 2);
    std::size_t position = 0;
    while (position < valid.size()) {
        const auto lead = static_cast<unsigned char>(valid[position]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t codePoint = length == 1 ? lead
            : length == 2                ? lead & 0x1F
            : length == 3                ? lead & 0x0F
                                         : lead & 0x07;
        for (std::size_t index = 1; index < length; ++index) {
            codePoint = (codePoint << 6) | (static_cast<unsigned char>(valid[position + index]) & 0x3F);
        }
        position += length;
        // Code points above U+FFFF are split into a pair. For example, 0x1F600 - 0x10000 = 0xF600;
        // 0xF600 >> 10 = 0x3D gives 0xD83D, and 0xF600 & 0x3FF = 0x200 gives 0xDE00.
        if (codePoint >= 0x10000) {
            appendUnit(output, static_cast<std::uint16_t>(0xD800 + ((codePoint - 0x10000) >> 10)), order);
            appendUnit(output, static_cast<std::uint16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF)), order);
        } else {
            appendUnit(output, static_cast<std::uint16_t>(codePoint), order);
        }
    }
    return output;
}

// Tries, in order, a byte-order mark, zero bytes that point to UTF-16, UTF-8 (accepting one cut
// short at the end), and finally Windows-1252. Text whose zero bytes decide no order can still
// pass as UTF-8, since a zero byte is valid UTF-8, and its zeros are then kept.
DecodedText decodeText(std::string_view bytes)
{
    if (bytes.starts_with(utf8Bom)) {
        return decodeUtf8(bytes.substr(utf8Bom.size()), TextEncoding::Utf8WithBom);
    }
    if (bytes.starts_with(utf16LittleEndianBom)) {
        DecodedText decoded = decodeUtf16(bytes.substr(2), ByteOrder::LittleEndian);
        decoded.encoding = TextEncoding::Utf16LittleEndianWithBom;
        return decoded;
    }
    if (bytes.starts_with(utf16BigEndianBom)) {
        DecodedText decoded = decodeUtf16(bytes.substr(2), ByteOrder::BigEndian);
        decoded.encoding = TextEncoding::Utf16BigEndianWithBom;
        return decoded;
    }
    if (bytes.find('\0') != std::string_view::npos) {
        if (const std::optional<ByteOrder> order = utf16OrderFromZeroBytes(bytes)) {
            DecodedText decoded = decodeUtf16(bytes, *order);
            decoded.encoding = *order == ByteOrder::LittleEndian ? TextEncoding::Utf16LittleEndianWithoutBom
                                                                 : TextEncoding::Utf16BigEndianWithoutBom;
            return decoded;
        }
    }
    // Only Invalid is rejected here. A file cut in the middle of a character stays UTF-8 and gets
    // a U+FFFD at the end.
    if (checkUtf8(bytes) != Utf8Validity::Invalid) {
        return decodeUtf8(bytes, TextEncoding::Utf8);
    }
    DecodedText decoded;
    decoded.encoding = TextEncoding::Ansi;
    decoded.text = ansiToUtf8(bytes);
    return decoded;
}

} // namespace lumidex::platform
