// The preview pane of the scan page (virtual window "PreviewVtrWnd", the part "PreviewLayout"
// of "xml/PageScan.xml"). So far it shows its texts; the previews come with the item lists.
#pragma once

#include "app/PageHandler.h"

namespace lumidex::toolkit {
class WindowImplBase;
}

namespace lumidex::app {

class LanguageSettings;

class CPreviewVrtWnd : public PageHandler
{
public:
    static constexpr const char* virtualWindowName = "PreviewVtrWnd";
    // The pane shares its texts (the labels of the contact card) with the preview progress
    // window.
    static constexpr const char* sectionName = "PreviewProcessWnd";

    CPreviewVrtWnd(toolkit::WindowImplBase& window, const LanguageSettings& texts);

    void initialise() override;
    void applyTexts() override;
    void notify(const toolkit::Notification& notification) override;

private:
    toolkit::WindowImplBase& m_window;
    const LanguageSettings& m_texts;
};

} // namespace lumidex::app
