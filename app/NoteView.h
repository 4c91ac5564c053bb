// The note of the preview pane, in "PreviewEdit": its title large and bold, the date it was
// made and its folder in small grey lines under it, then its body, all set in from the box's edges so that
// nothing touches them; a long body scrolls with the box. A deleted note is in the deleted
// colour, as every deleted record of the pane is. Values are shown as they stand.
#pragma once

#include "records/Records.h"

namespace lumidex::toolkit {
class RichEditUI;
} // namespace lumidex::toolkit

namespace lumidex::app {

class TextSection;

// Appends `note` to `box`, its date and folder labelled from `labels` ("LblNoteDate",
// "LblNoteFolder"). An empty title, date or folder takes no line.
void showNoteView(toolkit::RichEditUI& box, const NoteRecord& note, const TextSection& labels);

} // namespace lumidex::app
