#include "app/PrintAttachments.h"

#include "app/ThumbnailLoader.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

#include <QDir>
#include <QImage>

#include <cmath>

namespace lumidex::app {

namespace {

// A file the sound player cannot open in this time is printed without its length.
constexpr int lengthWaitMs = 8000;
constexpr int playerStartMs = 5000;
constexpr int pictureQuality = 85;

} // namespace

PrintAttachments::PrintAttachments(std::string printFolder, std::string playerFolder)
    : m_pictureFolder(platform::joinPath(printFolder, "pictures"))
    , m_playerFolder(std::move(playerFolder))
{
    // Only the program writes into its print folder: what is there is an earlier print's.
    QDir(QString::fromStdString(m_pictureFolder)).removeRecursively();
}

PrintAttachments::~PrintAttachments()
{
    if (m_lengths) {
        m_lengths->closeWriteChannel();
        if (!m_lengths->waitForFinished(1000)) {
            m_lengths->kill();
            m_lengths->waitForFinished(1000);
        }
    }
}

PrintedAttachment PrintAttachments::printed(const MessageAttachment& attachment)
{
    if (const auto known = m_done.find(attachment.path); known != m_done.end()) {
        return known->second;
    }
    PrintedAttachment result;
    if (attachment.kind == AttachmentKind::Picture) {
        result = picture(attachment.path);
    } else if (attachment.kind == AttachmentKind::Sound) {
        result.soundSeconds = soundSeconds(attachment.path);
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
    QImage opaque = small.convertToFormat(QImage::Format_RGB32);
    if (!opaque.save(QString::fromStdString(platform::joinPath(m_pictureFolder, name)), "JPG",
                     pictureQuality)) {
        return {};
    }
    return {"pictures/" + name, opaque.width(), opaque.height()};
}

std::int32_t PrintAttachments::soundSeconds(const std::string& path)
{
    // One line per path: a path that holds a line break cannot be named.
    if (m_playerFolder.empty() || m_lengthsFailed || path.find('\n') != std::string::npos) {
        return -1;
    }
    if (!m_lengths) {
        m_lengths = std::make_unique<QProcess>();
        m_lengths->setProcessChannelMode(QProcess::SeparateChannels);
        m_lengths->setStandardErrorFile(QProcess::nullDevice());
        m_lengths->start(QString::fromStdString(platform::joinPath(m_playerFolder, "Player1")),
                         {QStringLiteral("-lengths")});
        if (!m_lengths->waitForStarted(playerStartMs)) {
            m_lengthsFailed = true;
            return -1;
        }
    }
    const std::string line = path + '\n';
    m_lengths->write(line.data(), static_cast<qint64>(line.size()));
    while (!m_lengths->canReadLine()) {
        if (!m_lengths->waitForReadyRead(lengthWaitMs)) {
            // Ended or stuck on a file: no length for this sound nor any after it.
            m_lengthsFailed = true;
            m_lengths->kill();
            return -1;
        }
    }
    bool isNumber = false;
    const double seconds = QString::fromUtf8(m_lengths->readLine()).trimmed().toDouble(&isNumber);
    if (!isNumber || !(seconds >= 0) || seconds > 1e7) {
        return -1;
    }
    return static_cast<std::int32_t>(std::lround(seconds));
}

} // namespace lumidex::app
