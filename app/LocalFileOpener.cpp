// The desktop's opener of local files, and the hook that stands in for it.
#include "app/LocalFileOpener.h"

#include <QDesktopServices>
#include <QUrl>

#include <utility>

namespace lumidex::app {

namespace {

LocalFileOpenerHook::Opener& hookedOpener()
{
    static LocalFileOpenerHook::Opener opener;
    return opener;
}

} // namespace

bool openLocalFile(const QString& path)
{
    if (const LocalFileOpenerHook::Opener& opener = hookedOpener()) {
        return opener(path);
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

LocalFileOpenerHook::LocalFileOpenerHook(Opener opener)
    : m_replaced(std::exchange(hookedOpener(), std::move(opener)))
{ }

LocalFileOpenerHook::~LocalFileOpenerHook()
{
    hookedOpener() = std::move(m_replaced);
}

} // namespace lumidex::app
