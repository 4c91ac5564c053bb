// What a printed conversation shows of its attachments' files: each picture made small enough
// for the page as a JPEG in the print folder's "pictures", and each sound's length as the sound
// player tells it. Used on the print window's worker thread only.
#pragma once

#include "export/PrintPage.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumidex::app {

class PrintAttachments
{
public:
    // The longest side of a printed picture, in pixels: about the width of a printed column.
    static constexpr int pictureSide = 480;

    // `printFolder` is the folder the page is written into; the pictures of an earlier print are
    // removed from it. `playerFolder` holds "Player1"; empty: no sound lengths.
    PrintAttachments(std::string printFolder, std::string playerFolder);

    // Asks the sound player once for the lengths of every sound among `attachments` that the
    // backup holds. Gives up on what is left once `cancel` is set or the player takes too long.
    void measureSounds(const std::vector<const MessageAttachment*>& attachments,
                       const std::atomic<bool>& cancel);

    // The picture or length of one attachment, the same for an attachment asked for again.
    PrintedAttachment printed(const MessageAttachment& attachment);

private:
    PrintedAttachment picture(const std::string& path);

    std::string m_pictureFolder;
    std::string m_playerFolder;
    bool m_pictureFolderMade = false;
    int m_pictureCount = 0;
    std::unordered_map<std::string, std::int32_t> m_soundSeconds; // by stored file
    std::unordered_map<std::string, PrintedAttachment> m_done;    // by stored file
};

} // namespace lumidex::app
