// Setting the texts of a window's controls from a section of the language file: each key that
// names a control gives that control its text, so a window shows its layout's texts wherever
// the language file has no key.
#pragma once

#include "app/TextSection.h"

#include <initializer_list>
#include <string_view>

namespace lumidex::toolkit {
class Control;
class WindowImplBase;
} // namespace lumidex::toolkit

namespace lumidex::app {

class LanguageSettings;

// Sets the text of each control in `root`'s subtree (`root` included) that a key of `section`
// names, except the names in `skipped`. A key that names no control is passed over. A disabled
// control takes its text like any other and stays disabled. GUI thread.
void applySectionTexts(toolkit::Control& root, const TextSection& section,
                       std::initializer_list<std::string_view> skipped = {});

// The same for a whole window and the section `sectionName` of the current language.
void applySectionTexts(toolkit::WindowImplBase& window, const LanguageSettings& texts,
                       std::string_view sectionName);

} // namespace lumidex::app
