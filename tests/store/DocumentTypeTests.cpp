// Which first bytes make a file of an app's Documents folder a document.
#include "store/DocumentType.h"

#include <gtest/gtest.h>

#include <string>

namespace lumidex {
namespace {

using namespace std::string_literals;

// A zip package whose first local header names `entry`, followed by `content`.
std::string zipStart(const std::string& entry, const std::string& content = {})
{
    // The local header's fixed fields before the name length (signature, then 22 bytes of version,
    // flags, method, time, date, checksum and sizes) are left zero. The 16-bit name length follows
    // as a low byte and a zero high byte, so entry names must stay under 256 bytes.
    std::string bytes = "PK\x03\x04"s + std::string(22, '\0');
    bytes += static_cast<char>(entry.size());
    bytes += '\0';
    bytes += "\0\0"s; // no extra field
    return bytes + entry + content;
}

TEST(DocumentType, FirstBytesNameAndSize)
{
    struct Case
    {
        std::string bytes;
        std::uint64_t size; // 0: the bytes' own count
        std::string name;
        DocumentType type;
    };
    const std::string ole = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s + std::string(100, '\0');
    // The name alone does not decide: a PDF start in report.bin is a PDF, and zip packages go by
    // their first entry. The same plain words count as Text under names such as .txt or .md but
    // give None as README or script.sh.
    const Case cases[] = {
        {"%PDF-1.7\n%\xE2\xE3\xCF\xD3", 0, "report.bin", DocumentType::Pdf},
        {ole, 0, "Budget.xls", DocumentType::Office},
        {zipStart("[Content_Types].xml"), 0, "Letter.docx", DocumentType::Office},
        {zipStart("word/document.xml"), 0, "x", DocumentType::Office},
        {zipStart("mimetype", "application/vnd.oasis.opendocument.text"), 0, "a.odt", DocumentType::Office},
        {zipStart("mimetype", "application/epub+zip"), 0, "book.epub", DocumentType::None},
        {zipStart("photos/1.jpg"), 0, "archive.zip", DocumentType::None},
        {"PK\x03\x04"s + std::string(22, '\0') + "\xFF\x00"s, 0, "cut.docx", DocumentType::None},
        {"{\\rtf1\\ansi Hello}", 0, "memo.rtf", DocumentType::Rtf},
        {"Dear Ann,\r\n\tsee you at 5.\n", 0, "letter.TXT", DocumentType::Text},
        {"# Title\n\nGrüße aus Köln – 日本\n", 0, "notes.md", DocumentType::Text},
        {"a,b\n1,2\n", 0, "table.csv", DocumentType::Text},
        {"{\"a\": 1}", 0, "data.json", DocumentType::Text},
        {"<html></html>", 0, "page.htm", DocumentType::Text},
        {"plain words", 0, "README", DocumentType::None},
        {"plain words", 0, "script.sh", DocumentType::None},
        {"a\0b"s, 0, "zero.txt", DocumentType::None},
        {"bell\x07", 0, "bell.txt", DocumentType::None},
        {"del\x7F", 0, "del.txt", DocumentType::None},
        {"\xC3\x28", 0, "bad.txt", DocumentType::None},
        {"\xC0\xAF", 0, "overlong.txt", DocumentType::None},
        {"\xED\xA0\x80", 0, "surrogate.txt", DocumentType::None},
        {"cut in the middle \xE2\x82", 5000, "long.txt", DocumentType::Text},
        {"ends too soon \xE2\x82", 0, "short.txt", DocumentType::None},
        {"\xFF\xD8\xFF\xE0\x00\x10JFIF"s, 0, "photo.txt", DocumentType::None},
        {"SQLite format 3\0"s, 0, "store.txt", DocumentType::None},
        {"", 0, "empty.txt", DocumentType::None},
    };
    for (const Case& c : cases) {
        // A size larger than the bytes means only the start of a longer file was read. So
        // long.txt's unfinished character at the cut still passes as Text, while the same ending
        // in short.txt, whose bytes are the whole file, gives None.
        const std::uint64_t size = c.size != 0 ? c.size : c.bytes.size();
        EXPECT_EQ(documentTypeOf(c.bytes, size, c.name), c.type) << c.name;
    }
}

} // namespace
} // namespace lumidex
