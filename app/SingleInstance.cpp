// The single instance on the platform's instance lock and Qt's local sockets.
#include "app/SingleInstance.h"

#include "platform/InstanceLock.h"
#include "platform/Paths.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cstdio>
#include <system_error>

namespace lumidex::app {

SingleInstance::SingleInstance(const std::string& runtimeFolder)
{
    // Without a runtime folder, m_first stays true and m_socketPath stays empty. Then listen() and
    // askFirstToShowItsWindow() both return at once.
    if (runtimeFolder.empty()) {
        std::fprintf(
            stderr,
            "lumidex: no private runtime folder; a second copy of the program is not kept from starting\n");
        return;
    }
    // The lock and the socket share one base path, e.g. <runtime>/lumidex.lock and
    // <runtime>/lumidex.socket.
    const std::string base = platform::joinPath(runtimeFolder, instanceName);
    m_socketPath = QString::fromStdString(base + ".socket");
    m_lock = std::make_unique<platform::InstanceLock>(base + ".lock");
    switch (m_lock->state()) {
    case platform::InstanceLock::State::Held:
        break;
    // Another process holds the lock, so this copy is a later one and will ask over the socket.
    case platform::InstanceLock::State::HeldElsewhere:
        m_first = false;
        break;
    // When the lock cannot be taken at all, the copy runs as first but with an empty socket path,
    // so it neither listens nor asks.
    case platform::InstanceLock::State::Unavailable:
        std::fprintf(stderr, "lumidex: %s.lock: %s; a second copy of the program is not kept from starting\n",
                     base.c_str(), std::generic_category().message(m_lock->error()).c_str());
        m_socketPath.clear();
        break;
    }
}

SingleInstance::~SingleInstance() = default;

void SingleInstance::listen(std::function<void()> showWindow)
{
    // Only a first copy with a socket path listens.
    if (!m_first || m_socketPath.isEmpty()) {
        return;
    }
    m_showWindow = std::move(showWindow);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a copy that crashed is ours to replace: we hold the lock.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath)) {
        std::fprintf(stderr, "lumidex: %s: %s; a second start cannot bring this window forward\n",
                     qUtf8Printable(m_socketPath), qUtf8Printable(m_server->errorString()));
        return;
    }
    // Several connections may be pending when the signal fires. All are drained and closed, and
    // the window callback runs once per signal, not once per connection.
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
        // The connection itself is the request; nothing is read from it.
        while (QLocalSocket* connection = m_server->nextPendingConnection()) {
            connection->disconnectFromServer();
            connection->deleteLater();
        }
        if (m_showWindow) {
            m_showWindow();
        }
    });
}

bool SingleInstance::askFirstToShowItsWindow(int timeoutMs) const
{
    // A first copy, or one without a socket path, has no one to ask.
    if (m_first || m_socketPath.isEmpty()) {
        return false;
    }
    // Retries until the deadline. Each attempt waits for at most 250 ms or the time left, clamped
    // to at least 1 ms once the deadline reports none left, then sleeps 50 ms before the next try.
    const QDeadlineTimer deadline(timeoutMs);
    do {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(
                std::max(1, static_cast<int>(std::min<qint64>(250, deadline.remainingTime()))))) {
            socket.disconnectFromServer();
            return true;
        }
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return false;
}

} // namespace lumidex::app
