// One copy of the program per user. The first copy holds the instance lock in the user's
// runtime folder and listens on a local socket beside it; a later copy finds the lock taken and
// connects to the socket, which asks the first copy to bring its window forward.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QLocalServer;

namespace lumidex::platform {
class InstanceLock;
}

namespace lumidex::app {

class SingleInstance
{
public:
    // The name the lock file and the socket take in the runtime folder.
    static constexpr const char* instanceName = "lumidex";

    // Takes the lock in `runtimeFolder`. Without a runtime folder, or when the lock cannot be
    // made, this copy runs as the first (stderr says why no check was made).
    explicit SingleInstance(const std::string& runtimeFolder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    bool isFirst() const { return m_first; }

    // First copy: from now on `showWindow` runs on the GUI thread each time a later copy starts.
    void listen(std::function<void()> showWindow);

    // Later copy: asks the first copy to bring its window forward, waiting up to `timeoutMs` for
    // it to listen (it may still be starting). False when it never answered.
    bool askFirstToShowItsWindow(int timeoutMs = 3000) const;

private:
    bool m_first = true;
    QString m_socketPath;
    std::unique_ptr<platform::InstanceLock> m_lock;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_showWindow;
};

} // namespace lumidex::app
