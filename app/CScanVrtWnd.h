// The scan page, page 1 of "MainTabPage" (virtual window "ScanVtrWnd", layout
// "xml/PageScan.xml"). So far it shows its texts for the state before any scan: a backup scan,
// not paused, no counts; scanning, the category tree and the item lists come with the scan
// page's step.
#pragma once

#include "app/PageHandler.h"

namespace lumidex::toolkit {
class WindowImplBase;
}

namespace lumidex::app {

class LanguageSettings;

class CScanVrtWnd : public PageHandler
{
public:
    static constexpr const char* virtualWindowName = "ScanVtrWnd";
    static constexpr const char* sectionName = "PageScan";

    enum class ScanKind
    {
        Device = 0,
        Backup = 1
    };

    CScanVrtWnd(toolkit::WindowImplBase& window, const LanguageSettings& texts);

    void initialise() override;
    // The section "PageScan" except "LblStatistics", then the texts that come from messages: the
    // pause button, the scan type and remark of the scan kind, and the statistics line.
    void applyTexts() override;
    void notify(const toolkit::Notification& notification) override;

private:
    void applyScanTexts();
    void updateStatistics();

    toolkit::WindowImplBase& m_window;
    const LanguageSettings& m_texts;
    ScanKind m_kind = ScanKind::Backup;
    bool m_paused = false;
};

} // namespace lumidex::app
