// A document of an app's Documents folder in the preview pane's "PreviewEdit", in the note's look
// (PaneText): its name, app, size and type (its extension); a plain-text document also its text,
// of which only the first textPreviewLimit bytes are read, with a line saying so when there is
// more. Nothing else of the file is read.
#pragma once

#include "store/MediaItems.h"

#include <cstddef>

namespace lumidex::toolkit {
class RichEditUI;
} // namespace lumidex::toolkit

namespace lumidex::app {

class LanguageSettings;

constexpr std::size_t textPreviewLimit = 64 * 1024;

void showDocumentView(toolkit::RichEditUI& box, const AppFileItem& document, const LanguageSettings& texts);

} // namespace lumidex::app
