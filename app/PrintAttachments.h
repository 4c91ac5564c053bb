// What a printed conversation shows of its attachments' files: each picture made small enough
// for the page as a JPEG in the print folder's "pictures", and each sound's length as the sound
// player tells it. Used on the print window's worker thread only.
#pragma once

#include "export/PrintPage.h"

#include <QProcess>

#include <memory>
#include <string>
#include <unordered_map>

namespace lumidex::app {

class PrintAttachments
{
public:
    // The longest side of a printed picture, in pixels: about the width of a printed column.
    static constexpr int pictureSide = 480;

    // `printFolder` is the folder the page is written into; the pictures of an earlier print are
    // removed from it. `playerFolder` holds "Player1"; empty: no sound lengths.
    PrintAttachments(std::string printFolder, std::string playerFolder);
    ~PrintAttachments();
    PrintAttachments(const PrintAttachments&) = delete;
    PrintAttachments& operator=(const PrintAttachments&) = delete;

    // The picture or length of one attachment, the same for an attachment asked for again.
    PrintedAttachment printed(const MessageAttachment& attachment);

private:
    PrintedAttachment picture(const std::string& path);
    std::int32_t soundSeconds(const std::string& path);

    std::string m_pictureFolder;
    std::string m_playerFolder;
    bool m_pictureFolderMade = false;
    int m_pictureCount = 0;
    std::unique_ptr<QProcess> m_lengths; // started at the first sound
    bool m_lengthsFailed = false;
    std::unordered_map<std::string, PrintedAttachment> m_done; // by stored file
};

} // namespace lumidex::app
