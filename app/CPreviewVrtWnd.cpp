// The preview pane's texts.
#include "app/CPreviewVrtWnd.h"

#include "app/LanguageSettings.h"
#include "app/SectionTexts.h"
#include "toolkit/WindowImplBase.h"

namespace lumidex::app {

CPreviewVrtWnd::CPreviewVrtWnd(toolkit::WindowImplBase& window, const LanguageSettings& texts)
    : m_window(window)
    , m_texts(texts)
{ }

void CPreviewVrtWnd::initialise()
{
    applyTexts();
}

void CPreviewVrtWnd::applyTexts()
{
    if (toolkit::Control* pane = m_window.findControl(QStringLiteral("PreviewLayout"))) {
        applySectionTexts(*pane, m_texts.section(sectionName));
    }
}

void CPreviewVrtWnd::notify(const toolkit::Notification&) { }

} // namespace lumidex::app
