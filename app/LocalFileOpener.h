// Opening a file of the program's own (a page of the user guide) with the desktop's program for
// it, the browser for HTML. Whether that worked is told, so the caller can say where the file is
// instead. Tests put an opener of their own in place with LocalFileOpenerHook.
#pragma once

#include <QString>

#include <functional>

namespace lumidex::app {

// Opens the local file `path`; false when no program could be started for it. GUI thread.
bool openLocalFile(const QString& path);

// While a hook lives, its opener opens every file in place of the desktop; the hook it replaced
// comes back when it goes. GUI thread.
class LocalFileOpenerHook
{
public:
    using Opener = std::function<bool(const QString& path)>;

    explicit LocalFileOpenerHook(Opener opener);
    ~LocalFileOpenerHook();
    LocalFileOpenerHook(const LocalFileOpenerHook&) = delete;
    LocalFileOpenerHook& operator=(const LocalFileOpenerHook&) = delete;

private:
    Opener m_replaced;
};

} // namespace lumidex::app
