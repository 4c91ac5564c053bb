// The backup list page's texts.
#include "app/CItunesBackupVrtWnd.h"

#include "app/LanguageSettings.h"
#include "app/SectionTexts.h"
#include "toolkit/WindowImplBase.h"

namespace lumidex::app {

CItunesBackupVrtWnd::CItunesBackupVrtWnd(toolkit::WindowImplBase& window, const LanguageSettings& texts)
    : m_window(window)
    , m_texts(texts)
{ }

void CItunesBackupVrtWnd::initialise()
{
    applyTexts();
}

void CItunesBackupVrtWnd::applyTexts()
{
    if (toolkit::Control* page = m_window.findControl(QStringLiteral("PageItunesBackup"))) {
        applySectionTexts(*page, m_texts.section(sectionName));
    }
}

void CItunesBackupVrtWnd::notify(const toolkit::Notification&) { }

} // namespace lumidex::app
