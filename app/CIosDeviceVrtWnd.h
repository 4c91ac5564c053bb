// The device page of the home page (virtual window "IosDeviceVtrWnd", layout
// "xml/PageIosDevice.xml"): what to do without the device-support software, without a device,
// and with a connected device. So far it shows its texts; the device watch and the scan button
// come with the device link.
#pragma once

#include "app/PageHandler.h"

namespace lumidex::toolkit {
class WindowImplBase;
}

namespace lumidex::app {

class LanguageSettings;

class CIosDeviceVrtWnd : public PageHandler
{
public:
    static constexpr const char* virtualWindowName = "IosDeviceVtrWnd";
    static constexpr const char* sectionName = "PageIosDevice";

    CIosDeviceVrtWnd(toolkit::WindowImplBase& window, const LanguageSettings& texts);

    void initialise() override;
    void applyTexts() override;
    void notify(const toolkit::Notification& notification) override;

private:
    toolkit::WindowImplBase& m_window;
    const LanguageSettings& m_texts;
};

} // namespace lumidex::app
