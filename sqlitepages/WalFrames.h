// The write-ahead log beside a database ("<db>-wal"): a 32-byte header, then frames of a 24-byte
// header and one page each. Each frame's checksum extends the one stored in the frame before it
// (for the first frame, the header's) over the frame's first eight header bytes and its page.
//
// Which frames say something about deleted rows:
// - The frames of the header's generation (its salts) up to the last commit frame whose salts
//   and checksum chain hold are the committed log. The last of them for a page is the page's
//   newest image; the others are older images, whose rows later frames may have deleted.
// - Frames of this generation past that commit, or past a checksum that fails, were never
//   committed (a transaction rolled back, a write cut short) or are damaged: they give nothing.
// - Frames of an earlier generation (other salts) remain past the end of a shorter new log. One
//   counts only when its own checksum extends the stored checksum of the frame before it, which
//   has the same salts, and a commit frame further along that same verified run closes it: the
//   spilled pages of a transaction that was rolled back have no commit and give nothing, and the
//   first frame of a run cannot be verified at all.
#pragma once

#include "platform/Files.h"
#include "sqlitepages/CarvingBudget.h"
#include "sqlitepages/DatabaseHeader.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumidex::sqlitepages {

class FoundRows;
class PageCarver;

class WalFrames
{
public:
    // Reads the log at `walPath` once, frame by frame (never whole), and sorts its frames as
    // above. A missing log, another page size or a damaged header give no frames. Every frame
    // is one step of `budget`; a stop ends the reading with the frames read so far.
    WalFrames(const std::string& walPath, const DatabaseHeader& header, CarvingBudget& budget);

    std::size_t frameCount() const { return m_framePages.size(); }
    // The database's size in pages after the last commit; 0 without a committed frame.
    std::uint32_t committedPageCount() const { return m_committedPageCount; }
    bool hasNewestImage(std::uint32_t page) const { return m_newestFrame.contains(page); }
    // Reads the newest committed image of `page`; false when the log has none.
    bool readNewestImage(std::uint32_t page, std::string& bytes);

    // Reads the log a second time: the intact cells of every older image, and of a newest image
    // whose page `inUse` says the database no longer uses, go through `carver` into `rows`; the
    // body keys of the cells of the other newest images are added to `liveKeys`
    // (PageCarver::addBodyKeys). Returns false when the live keys passed the budget (they are
    // then incomplete).
    bool carve(PageCarver& carver, const std::function<bool(std::uint32_t)>& inUse, FoundRows& rows,
               std::vector<std::uint64_t>& liveKeys);

private:
    enum class Role : std::uint8_t
    {
        Newest,
        Older,
        Nothing
    };
    void readFrames(const DatabaseHeader& header);
    bool readFrame(std::size_t index, std::string& frame);

    CarvingBudget& m_budget;
    platform::InputFile m_file;
    std::size_t m_pageSize = 0;
    std::size_t m_usableSize = 0;
    std::vector<std::uint32_t> m_framePages;
    std::vector<Role> m_roles;
    std::unordered_map<std::uint32_t, std::size_t> m_newestFrame;
    std::uint32_t m_committedPageCount = 0;
};

} // namespace lumidex::sqlitepages
