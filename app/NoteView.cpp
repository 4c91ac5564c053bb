// The note in the look of every record shown as text in the pane (PaneText.h): blocks of their
// own, each with the side margins, so a photo shown in the same box later keeps the whole width.
#include "app/NoteView.h"

#include "app/PaneText.h"
#include "app/TextSection.h"

namespace lumidex::app {

void showNoteView(toolkit::RichEditUI& box, const NoteRecord& note, const TextSection& labels)
{
    PaneTextWriter writer(box, note.isDeleted != 0);
    writer.title(fromUtf8Text(note.title));
    // The date it was made and its folder, each on a small grey line of its own.
    writer.detail(labels.text("LblNoteDate"), fromUtf8Text(note.dateText));
    writer.detail(labels.text("LblNoteFolder"), fromUtf8Text(note.folder));
    writer.body(fromUtf8Text(note.body));
}

} // namespace lumidex::app
