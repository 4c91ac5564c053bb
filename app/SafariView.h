// A Safari bookmark or visited page in the preview pane's "PreviewEdit", in the note's look
// (PaneText): the title, then the address as plain text (never a link), and the bookmark's folder
// (the Reading List by its name) or the page's latest visit and number of visits.
#pragma once

#include "records/CategoryRecords.h"

namespace lumidex::toolkit {
class RichEditUI;
} // namespace lumidex::toolkit

namespace lumidex::app {

class LanguageSettings;

void showBookmarkView(toolkit::RichEditUI& box, const SafariBookmarkRecord& bookmark,
                      const LanguageSettings& texts);
void showHistoryView(toolkit::RichEditUI& box, const SafariHistoryRecord& visit,
                     const LanguageSettings& texts);

} // namespace lumidex::app
