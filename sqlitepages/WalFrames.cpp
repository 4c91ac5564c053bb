/*
 * Reads the log in two passes. The constructor's readFrames walks the frames one at a time, checks
 * the header and each frame's checksum chain, and records every frame's page number and role in
 * `m_framePages` and `m_roles`, which share the frame index. It also records `m_newestFrame`,
 * which maps a page to the index of its newest committed frame. readNewestImage and carve then
 * reread single frames by index, so both depend on the roles that the first pass set.
 */
#include "sqlitepages/WalFrames.h"

#include "sqlitepages/FoundRows.h"
#include "sqlitepages/PageCarver.h"

namespace lumidex::sqlitepages {

namespace {

constexpr std::size_t walHeaderSize = 32;
constexpr std::size_t frameHeaderSize = 24;
constexpr std::uint32_t walMagic = 0x377F0682; // the low bit set means big-endian checksums

struct Checksum
{
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    bool operator==(const Checksum&) const = default;
};

// Read big-endian through bigEndian32; otherwise assembled low byte first, so the bytes 01 00 00
// 00 give 1.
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
    // A tail shorter than eight bytes is ignored. Both sums are unsigned 32-bit and wrap on
    // overflow, as the log's checksum needs.
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        sum.first += word(bytes, at, bigEndian) + sum.second;
        sum.second += word(bytes, at + 4, bigEndian) + sum.first;
    }
    return sum;
}

// The checksum a frame carries, and the one it extends over itself from `from`.
Checksum storedChecksum(std::string_view frame)
{
    // The stored checksum sits in header bytes 16 to 23 and is always read big-endian, whatever
    // order the sums were computed in.
    return {bigEndian32(frame, 16), bigEndian32(frame, 20)};
}

Checksum frameChecksum(Checksum from, std::string_view frame, bool bigEndian)
{
    // Covers the page number and commit size (bytes 0 to 7) and the page itself, skipping the
    // salts and the stored checksum at bytes 8 to 23.
    return extend(extend(from, frame.substr(0, 8), bigEndian), frame.substr(frameHeaderSize), bigEndian);
}

} // namespace

WalFrames::WalFrames(const std::string& walPath, const DatabaseHeader& header, CarvingBudget& budget)
    : m_budget(budget)
    , m_pageSize(header.pageSize)
    , m_usableSize(header.usableSize)
{
    // A log that fails to open gives no frames; readFrame also checks isOpen, so carve and
    // readNewestImage find nothing.
    if (m_file.open(walPath, platform::LinkPolicy::Refuse) == 0) {
        readFrames(header);
    }
}

void WalFrames::readFrames(const DatabaseHeader& header)
{
    std::string walHeader(walHeaderSize, '\0');
    std::size_t got = 0;
    if (m_file.readAt(0, walHeader.data(), walHeader.size(), got) != 0 || got != walHeaderSize) {
        return;
    }
    const std::uint32_t magic = bigEndian32(walHeader, 0);
    const bool bigEndian = (magic & 1) != 0;
    // The low bit of the magic is masked off before comparing, so both checksum byte orders are
    // accepted. Offset 8 holds the log's page size.
    if ((magic & ~std::uint32_t {1}) != walMagic || bigEndian32(walHeader, 8) != header.pageSize) {
        return;
    }
    Checksum current = extend({}, std::string_view(walHeader).substr(0, 24), bigEndian);
    if (current != Checksum {bigEndian32(walHeader, 24), bigEndian32(walHeader, 28)}) {
        return;
    }
    // Bytes 16 to 23 of the header are the salts of the current generation; a frame whose header
    // bytes 8 to 15 match them belongs to it.
    const std::string salts = walHeader.substr(16, 8);

    // The current generation is committed up to its last commit frame whose chain holds.
    std::size_t committedFrames = 0;
    bool currentHolds = true;
    // Frames of an earlier generation wait for a commit frame of their verified run.
    std::vector<std::size_t> earlierAwaiting;
    std::string previous;
    std::string frame;
    // The loop ends at the first frame that cannot be read whole, which is usually the end of the
    // file.
    for (std::size_t index = 0; readFrame(index, frame); ++index) {
        if (!m_budget.step()) {
            break;
        }
        ++m_budget.work().framesRead;
        const std::string_view bytes = frame;
        // A non-zero size after commit marks a commit frame.
        const bool commit = bigEndian32(bytes, 4) != 0;
        m_framePages.push_back(bigEndian32(bytes, 0));
        m_roles.push_back(Role::Nothing);
        if (bytes.substr(8, 8) == salts) {
            if (currentHolds) {
                current = frameChecksum(current, bytes, bigEndian);
                // Once a checksum fails, currentHolds stays false, so no later frame of this
                // generation can advance committedFrames.
                currentHolds = current == storedChecksum(bytes);
                if (currentHolds && commit) {
                    committedFrames = index + 1;
                    m_committedPageCount = bigEndian32(bytes, 4);
                }
            }
        } else {
            // An unchained frame cannot be verified, so it is not kept and it drops the pending
            // run. It becomes the predecessor that the next frame is checked against.
            const bool chained = !previous.empty() && previous.compare(8, 8, frame, 8, 8) == 0 &&
                frameChecksum(storedChecksum(previous), bytes, bigEndian) == storedChecksum(bytes);
            if (!chained) {
                earlierAwaiting.clear();
            } else {
                earlierAwaiting.push_back(index);
                if (commit) {
                    for (const std::size_t closed : earlierAwaiting) {
                        m_roles[closed] = Role::Older;
                    }
                    earlierAwaiting.clear();
                }
            }
        }
        // Swapping keeps this frame as the predecessor and lets the next readFrame reuse the old
        // buffer.
        previous.swap(frame);
    }
    for (std::size_t index = 0; index < committedFrames; ++index) {
        // Later frames overwrite earlier ones in the map, so each page keeps its last committed
        // frame.
        m_newestFrame[m_framePages[index]] = index;
        m_roles[index] = Role::Older;
    }
    for (const auto& [page, index] : m_newestFrame) {
        m_roles[index] = Role::Newest;
    }
}

bool WalFrames::readFrame(std::size_t index, std::string& frame)
{
    frame.resize(frameHeaderSize + m_pageSize);
    std::size_t got = 0;
    // Frames have a fixed size, so with 4096-byte pages frame 2 starts at 32 + 2 × 4120 = 8272.
    // The 64-bit product keeps large logs from overflowing.
    const std::uint64_t offset = walHeaderSize + std::uint64_t {index} * frame.size();
    return m_file.isOpen() && m_file.readAt(offset, frame.data(), frame.size(), got) == 0 &&
        got == frame.size();
}

bool WalFrames::readNewestImage(std::uint32_t page, std::string& bytes)
{
    const auto newest = m_newestFrame.find(page);
    if (newest == m_newestFrame.end() || !readFrame(newest->second, bytes)) {
        return false;
    }
    bytes.erase(0, frameHeaderSize);
    return true;
}

bool WalFrames::carve(PageCarver& carver, const std::function<bool(std::uint32_t)>& inUse, FoundRows& rows,
                      std::vector<std::uint64_t>& liveKeys)
{
    std::string frame;
    for (std::size_t index = 0; index < m_roles.size(); ++index) {
        if (m_roles[index] == Role::Nothing) {
            continue;
        }
        const bool live = m_roles[index] == Role::Newest && inUse(m_framePages[index]);
        if (!m_budget.step()) {
            return true;
        }
        // Frames that are not live are read only while the budget is seeking. Live frames are
        // always read, so that the live keys are complete.
        if ((!live && !m_budget.seeking()) || !readFrame(index, frame)) {
            continue;
        }
        ++m_budget.work().framesRead;
        const std::string_view page = std::string_view(frame).substr(frameHeaderSize);
        const auto layout =
            tableLeafLayout(page, m_framePages[index] == 1 ? databaseHeaderSize : 0, m_usableSize);
        if (!layout) {
            continue;
        }
        if (!live) {
            carver.readCells(page, *layout, Place::Wal, rows);
        } else if (!m_budget.takeLiveCells(
                       carver.addBodyKeys(page, *layout, m_framePages[index], liveKeys))) {
            return false;
        }
    }
    return true;
}

} // namespace lumidex::sqlitepages
