// The guide's files by language and page, and opening them.
#include "app/UserGuide.h"

#include "app/CMessageBox.h"
#include "app/LanguageSettings.h"
#include "app/LocalFileOpener.h"
#include "app/MessageFormat.h"
#include "platform/Paths.h"

#include <string_view>
#include <utility>

namespace lumidex::app {

namespace {

// The guide's folder of each language file that has a guide of its own.
constexpr std::pair<std::string_view, std::string_view> guideLanguages[] = {
    {"English", "en"},
    {"German", "de"},
};

// Maps a language file's name to its guide folder. Any language not in the table, an empty name
// included, falls back to the first entry, the English guide.
std::string_view guideLanguageOf(std::string_view language)
{
    for (const auto& [name, folder] : guideLanguages) {
        if (name == language) {
            return folder;
        }
    }
    return guideLanguages[0].second;
}

// Contents, and any value the switch does not list, lead to index.html.
std::string_view fileNameOf(UserGuide::Page page)
{
    switch (page) {
    case UserGuide::Page::UsbDevice:
        return "usb.html";
    case UserGuide::Page::Troubleshooting:
        return "troubleshooting.html";
    case UserGuide::Page::Contents:
        break;
    }
    return "index.html";
}

} // namespace

UserGuide::UserGuide(const LanguageSettings& texts, std::string programFolder)
    : m_texts(texts)
    , m_guideFolder(platform::joinPath(programFolder, "help"))
{ }

QString UserGuide::pageFile(Page page) const
{
    // The language is read on each call, so a page opened after a language change uses the new
    // guide, e.g. German gives help/de/<page file> under the program folder.
    const std::string language(guideLanguageOf(m_texts.currentLanguage()));
    return QString::fromStdString(
        platform::joinPath(platform::joinPath(m_guideFolder, language), fileNameOf(page)));
}

void UserGuide::open(Page page, QWidget* owner) const
{
    const QString file = pageFile(page);
    if (openLocalFile(file)) {
        return;
    }
    // The page's full path is the message's single argument, so the box tells the user exactly
    // which file to open by hand.
    const std::string text = formatMessage(withLineBreaks(m_texts.message("MSG1300")), {file.toStdString()});
    showMessageBox(m_texts, MessageBoxKind::Information, owner, std::nullopt, QString::fromStdString(text),
                   600, 220);
}

} // namespace lumidex::app
