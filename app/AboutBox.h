// The About box of the assist menu: the program's version, where its libraries' licences are,
// and the libraries it is built on with their licences, in the program's Information box.
#pragma once

class QWidget;

namespace lumidex::app {

class LanguageSettings;

// The version of this build, as the project declares it ("0.1.0").
const char* programVersion();

// Shows the About box over `owner` until it is closed. GUI thread.
void showAboutBox(const LanguageSettings& texts, QWidget* owner);

} // namespace lumidex::app
