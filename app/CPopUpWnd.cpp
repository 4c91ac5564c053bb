// The pop-up window base.
#include "app/CPopUpWnd.h"

#include "app/LanguageSettings.h"
#include "app/SectionTexts.h"
#include "toolkit/ButtonUI.h"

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

QString CPopUpWnd::defaultButton() const
{
    return QStringLiteral("okbtn");
}

bool CPopUpWnd::keyFilter(int key)
{
    if (key == Qt::Key_Escape) {
        cancel();
    } else if (auto* button = find<toolkit::ButtonUI>(defaultButton())) {
        // A hidden or disabled default button takes no click, so Enter does nothing then.
        button->performClick();
    }
    return true;
}

} // namespace lumidex::app
