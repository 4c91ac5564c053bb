// The backup list page of the home page (virtual window "ItunesVtrWnd", layout
// "xml/PageItunesBackup.xml"): the backups on disk, another folder, and the scan button. So far
// it shows its texts; the list and its buttons come with the page flow.
#pragma once

#include "app/PageHandler.h"

namespace lumidex::toolkit {
class WindowImplBase;
}

namespace lumidex::app {

class LanguageSettings;

class CItunesBackupVrtWnd : public PageHandler
{
public:
    static constexpr const char* virtualWindowName = "ItunesVtrWnd";
    static constexpr const char* sectionName = "PageItunesBackup";

    CItunesBackupVrtWnd(toolkit::WindowImplBase& window, const LanguageSettings& texts);

    void initialise() override;
    void applyTexts() override;
    void notify(const toolkit::Notification& notification) override;

private:
    toolkit::WindowImplBase& m_window;
    const LanguageSettings& m_texts;
};

} // namespace lumidex::app
