// The user guide that ships with the program: HTML pages in "help/en/" and "help/de/" of the
// program folder, opened in the user's browser in the language of the window. The assist
// menu's Help and Support and the device page open it; when no browser can be started, a
// message box says where the page is, so the user can open it by hand.
#pragma once

#include <QString>

#include <string>

class QWidget;

namespace lumidex::app {

class LanguageSettings;

class UserGuide
{
public:
    enum class Page
    {
        Contents,        // getting started, and the list of every page
        UsbDevice,       // scanning an iPhone over USB: usbmuxd, libimobiledevice, pairing
        Troubleshooting, // wrong password, no device, unread databases, the work folder
    };

    // The guide in "help/" of `programFolder` (ending in the separator).
    UserGuide(const LanguageSettings& texts, std::string programFolder);

    // The file of `page` in the guide of the current language; the English guide for a
    // language that has none.
    QString pageFile(Page page) const;

    // Opens `page` in the browser; when that cannot be done, tells the user in an Information
    // box over `owner` where the page is. GUI thread.
    void open(Page page, QWidget* owner) const;

private:
    const LanguageSettings& m_texts;
    std::string m_guideFolder;
};

} // namespace lumidex::app
