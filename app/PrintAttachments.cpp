#include "app/PrintAttachments.h"

#include "app/ThumbnailLoader.h"
#include "platform/ChildProcess.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

#include <QDir>
#include <QImage>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

namespace lumidex::app {

namespace {

// The player's own limit for opening one file, and a second more for everything around it.
constexpr auto timePerSound = std::chrono::seconds(6);
constexpr int readWaitMs = 100;
constexpr int pictureQuality = 85;

// "12.480" as whole seconds; nothing for "-1" or anything that is no length.
std::int32_t secondsOf(const std::string& line)
{
    char* end = nullptr;
    const double seconds = std::strtod(line.c_str(), &end);
    if (end == line.c_str() || *end != '\0' || !(seconds >= 0) || seconds > 1e7) {
        return -1;
    }
    return static_cast<std::int32_t>(std::lround(seconds));
}

} // namespace

PrintAttachments::PrintAttachments(std::string printFolder, std::string playerFolder)
    : m_pictureFolder(platform::joinPath(printFolder, "pictures"))
    , m_playerFolder(std::move(playerFolder))
{
    // Only the program writes into its print folder: what is there is an earlier print's.
    QDir(QString::fromStdString(m_pictureFolder)).removeRecursively();
}

void PrintAttachments::measureSounds(const std::vector<const MessageAttachment*>& attachments,
                                     const std::atomic<bool>& cancel)
{
    std::vector<std::string> paths;
    std::unordered_set<std::string> seen;
    for (const MessageAttachment* attachment : attachments) {
        // One line per path: a path that holds a line break cannot be named.
        if (attachment->kind == AttachmentKind::Sound && attachment->inBackup() &&
            attachment->path.find('\n') == std::string::npos && seen.insert(attachment->path).second) {
            paths.push_back(attachment->path);
        }
    }
    if (paths.empty() || m_playerFolder.empty()) {
        return;
    }
    std::string input;
    for (const std::string& path : paths) {
        input += path + '\n';
    }
    platform::ChildProcess player;
    if (player.start(platform::joinPath(m_playerFolder, "Player1"), {"-lengths"}, std::move(input)) != 0) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + timePerSound * static_cast<int>(paths.size());
    std::string output;
    std::size_t answered = 0;
    while (answered < paths.size() && !cancel.load() && std::chrono::steady_clock::now() < deadline) {
        const bool open = player.readOutput(output, readWaitMs);
        for (std::size_t end = output.find('\n'); end != std::string::npos; end = output.find('\n')) {
            // The player's notes on standard error share the pipe: only numbers are answers.
            const std::string line = output.substr(0, end);
            output.erase(0, end + 1);
            if (line == "-1" || secondsOf(line) >= 0) {
                m_soundSeconds[paths[answered]] = secondsOf(line);
                ++answered;
            }
        }
        if (!open) {
            break;
        }
    }
    player.endNow();
}

PrintedAttachment PrintAttachments::printed(const MessageAttachment& attachment)
{
    if (const auto known = m_done.find(attachment.path); known != m_done.end()) {
        return known->second;
    }
    PrintedAttachment result;
    if (attachment.kind == AttachmentKind::Picture) {
        result = picture(attachment.path);
    } else if (const auto length = m_soundSeconds.find(attachment.path); length != m_soundSeconds.end()) {
        result.soundSeconds = length->second;
    }
    m_done.emplace(attachment.path, result);
    return result;
}

PrintedAttachment PrintAttachments::picture(const std::string& path)
{
    const QImage small = decodeThumbnail(path, pictureSide);
    if (small.isNull()) {
        return {};
    }
    if (!m_pictureFolderMade) {
        if (platform::createPrivateFolder(m_pictureFolder) != 0) {
            return {};
        }
        m_pictureFolderMade = true;
    }
    const std::string name = std::to_string(++m_pictureCount) + ".jpg";
    const QImage opaque = small.convertToFormat(QImage::Format_RGB32);
    if (!opaque.save(QString::fromStdString(platform::joinPath(m_pictureFolder, name)), "JPG",
                     pictureQuality)) {
        return {};
    }
    return {"pictures/" + name, opaque.width(), opaque.height()};
}

} // namespace lumidex::app
