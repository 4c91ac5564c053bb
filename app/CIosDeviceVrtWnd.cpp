// The device page's texts.
#include "app/CIosDeviceVrtWnd.h"

#include "app/LanguageSettings.h"
#include "app/SectionTexts.h"
#include "toolkit/WindowImplBase.h"

namespace lumidex::app {

CIosDeviceVrtWnd::CIosDeviceVrtWnd(toolkit::WindowImplBase& window, const LanguageSettings& texts)
    : m_window(window)
    , m_texts(texts)
{ }

void CIosDeviceVrtWnd::initialise()
{
    applyTexts();
}

void CIosDeviceVrtWnd::applyTexts()
{
    if (toolkit::Control* page = m_window.findControl(QStringLiteral("TabIosDevice"))) {
        applySectionTexts(*page, m_texts.section(sectionName));
    }
}

void CIosDeviceVrtWnd::notify(const toolkit::Notification&) { }

} // namespace lumidex::app
