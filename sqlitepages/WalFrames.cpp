#include "sqlitepages/WalFrames.h"

#include "platform/Files.h"

#include <unordered_map>

namespace lumidex::sqlitepages {

namespace {

constexpr std::size_t walHeaderSize = 32;
constexpr std::size_t frameHeaderSize = 24;
constexpr std::uint32_t walMagic = 0x377F0682; // the low bit set means big-endian checksums

struct Checksum
{
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

std::uint32_t word(std::string_view bytes, std::size_t offset, bool bigEndian)
{
    if (bigEndian) {
        return bigEndian32(bytes, offset);
    }
    const auto byte = [&bytes, offset](std::size_t index) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + index]));
    };
    return byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24);
}

// The log's running checksum over `bytes`, whose length is a multiple of eight.
Checksum extend(Checksum sum, std::string_view bytes, bool bigEndian)
{
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        sum.first += word(bytes, at, bigEndian) + sum.second;
        sum.second += word(bytes, at + 4, bigEndian) + sum.first;
    }
    return sum;
}

struct FrameRows
{
    std::uint32_t page = 0;
    bool earlierGeneration = false; // salts of a log that SQLite has since started anew
    std::vector<CarvedRow> rows;
};

} // namespace

WalRows readWalRows(const std::string& walPath, const DatabaseHeader& header, PageCarver& carver,
                    std::size_t rowLimit)
{
    WalRows result;
    platform::InputFile file;
    if (file.open(walPath, platform::LinkPolicy::Refuse) != 0) {
        return result;
    }
    std::string walHeader(walHeaderSize, '\0');
    std::size_t got = 0;
    if (file.readFully(walHeader.data(), walHeader.size(), got) != 0 || got != walHeaderSize) {
        return result;
    }
    const std::uint32_t magic = bigEndian32(walHeader, 0);
    const bool bigEndian = (magic & 1) != 0;
    if ((magic & ~std::uint32_t {1}) != walMagic || bigEndian32(walHeader, 8) != header.pageSize) {
        return result;
    }
    Checksum sum = extend({}, std::string_view(walHeader).substr(0, 24), bigEndian);
    if (sum.first != bigEndian32(walHeader, 24) || sum.second != bigEndian32(walHeader, 28)) {
        return result;
    }
    const std::string_view salts = std::string_view(walHeader).substr(16, 8);

    std::vector<FrameRows> frames;
    std::size_t committedFrames = 0;
    bool valid = true;
    std::string frame(frameHeaderSize + header.pageSize, '\0');
    std::size_t olderRows = 0;
    for (;;) {
        if (file.readFully(frame.data(), frame.size(), got) != 0 || got != frame.size()) {
            break;
        }
        const std::string_view bytes = frame;
        const std::string_view page = bytes.substr(frameHeaderSize);
        FrameRows& rows = frames.emplace_back();
        rows.page = bigEndian32(bytes, 0);
        rows.earlierGeneration = bytes.substr(8, 8) != salts;
        if (valid) {
            sum = extend(sum, bytes.substr(0, 8), bigEndian);
            sum = extend(sum, page, bigEndian);
            valid = bytes.substr(8, 8) == salts && sum.first == bigEndian32(bytes, 16) &&
                sum.second == bigEndian32(bytes, 20);
            if (valid && bigEndian32(bytes, 4) != 0) {
                committedFrames = frames.size();
            }
        }
        if (olderRows < rowLimit) {
            if (const auto layout =
                    tableLeafLayout(page, rows.page == 1 ? databaseHeaderSize : 0, header.usableSize)) {
                carver.readCells(page, *layout, Place::Wal, rows.rows);
                olderRows += rows.rows.size();
            }
        }
    }

    std::unordered_map<std::uint32_t, std::size_t> newestFrame;
    for (std::size_t index = 0; index < committedFrames; ++index) {
        newestFrame[frames[index].page] = index;
        result.pages.insert(frames[index].page);
    }
    for (std::size_t index = 0; index < frames.size(); ++index) {
        const auto newest = newestFrame.find(frames[index].page);
        const bool isNewest = newest != newestFrame.end() && newest->second == index;
        if (index >= committedFrames && !frames[index].earlierGeneration) {
            continue;
        }
        for (CarvedRow& row : frames[index].rows) {
            if (isNewest) {
                result.newestBodies.insert(row.bodyHash);
            } else if (result.older.size() < rowLimit) {
                result.older.push_back(std::move(row));
            }
        }
    }
    return result;
}

} // namespace lumidex::sqlitepages
