// Language sections applied to controls found by name.
#include "app/SectionTexts.h"

#include "app/LanguageSettings.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/Control.h"
#include "toolkit/WindowImplBase.h"

#include <algorithm>

namespace lumidex::app {

void applySectionTexts(toolkit::Control& root, const TextSection& section,
                       std::initializer_list<std::string_view> skipped)
{
    // Walks the section's keys in key order and looks each one up in the control tree. Keys in
    // skipped are passed over before any lookup. Each key is converted to a QString for
    // findControl.
    for (const auto& [name, text] : section.entries()) {
        if (std::find(skipped.begin(), skipped.end(), name) != skipped.end()) {
            continue;
        }
        if (toolkit::Control* control = root.findControl(QString::fromStdString(name))) {
            control->setText(QString::fromStdString(text));
        }
    }
}

void applySectionTexts(toolkit::WindowImplBase& window, const LanguageSettings& texts,
                       std::string_view sectionName)
{
    // A window without a root control is left as it is.
    if (window.root() != nullptr) {
        applySectionTexts(*window.root(), texts.section(sectionName));
    }
}

} // namespace lumidex::app
