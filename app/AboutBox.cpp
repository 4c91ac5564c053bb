// The About box's text from the language file and the build's version.
#include "app/AboutBox.h"

#include "app/CMessageBox.h"
#include "app/LanguageSettings.h"
#include "app/MessageFormat.h"

namespace lumidex::app {

const char* programVersion()
{
    return LUMIDEX_VERSION;
}

void showAboutBox(const LanguageSettings& texts, QWidget* owner)
{
    const std::string text = formatMessage(texts.message("MSG1302"), {programVersion()}) + "\n\n" +
        withLineBreaks(texts.message("MSG1303")) + "\n\n" + withLineBreaks(texts.message("MSG1304"));
    showMessageBox(texts, MessageBoxKind::Information, owner,
                   QString::fromStdString(texts.message("MSG1301")), QString::fromStdString(text), 600, 460);
}

} // namespace lumidex::app
