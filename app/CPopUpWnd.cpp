// The pop-up window base.
#include "app/CPopUpWnd.h"

#include "app/LanguageSettings.h"
#include "app/SectionTexts.h"

namespace lumidex::app {

CPopUpWnd::CPopUpWnd(const LanguageSettings& texts, QString layoutPath)
    : m_texts(texts)
    , m_dialogLayout(std::move(layoutPath))
{
    setObjectName(QStringLiteral("UIPopUpWnd"));
}

void CPopUpWnd::create(QWidget* owner, int width, int height)
{
    if (owner != nullptr) {
        setParent(owner, windowFlags());
    }
    WindowImplBase::create(m_dialogLayout, QSize(width, height));
    centreOn(owner != nullptr ? owner->window() : nullptr);
}

void CPopUpWnd::applyLanguageSection(std::string_view sectionName)
{
    applySectionTexts(*this, m_texts, sectionName);
}

void CPopUpWnd::cancel()
{
    requestClose(2);
}

void CPopUpWnd::notify(const toolkit::Notification& notification)
{
    if (notification.type == toolkit::events::windowInit) {
        initialise();
        return;
    }
    if (notification.type != toolkit::events::click) {
        WindowImplBase::notify(notification);
        return;
    }
    const QString& name = notification.controlName;
    if (name == QLatin1String("closebtn") || name == QLatin1String("cancelbtn")) {
        cancel();
    } else if (name == QLatin1String("okbtn")) {
        requestClose(1);
    } else {
        clicked(notification);
    }
}

bool CPopUpWnd::keyFilter(int key)
{
    if (key == Qt::Key_Escape) {
        cancel();
    }
    // Enter is swallowed: no dialog acts on it.
    return true;
}

} // namespace lumidex::app
