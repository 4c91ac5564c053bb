// Safari's entries in the pane.
#include "app/SafariView.h"

#include "app/LanguageSettings.h"
#include "app/ListWords.h"
#include "app/PaneText.h"
#include "app/TextSection.h"

namespace lumidex::app {

namespace {

// Both views read all their labels from this one section.
constexpr const char* sectionName = "PreviewProcessWnd";

} // namespace

void showBookmarkView(toolkit::RichEditUI& box, const SafariBookmarkRecord& bookmark,
                      const LanguageSettings& texts)
{
    const TextSection labels = texts.section(sectionName);
    // Any nonzero isDeleted counts as deleted for the writer.
    PaneTextWriter writer(box, bookmark.isDeleted != 0);
    writer.title(fromUtf8Text(bookmark.title));
    writer.detail(labels.text("LblSafariUrl"), fromUtf8Text(bookmark.url));
    // A Reading List bookmark shows the list's name from listWordsOf in place of its folder path,
    // so its stored folderPath is not shown.
    writer.detail(labels.text("LblSafariFolder"),
                  fromUtf8Text(bookmark.readingList ? listWordsOf(texts).readingList : bookmark.folderPath));
}

void showHistoryView(toolkit::RichEditUI& box, const SafariHistoryRecord& visit,
                     const LanguageSettings& texts)
{
    const TextSection labels = texts.section(sectionName);
    PaneTextWriter writer(box, visit.isDeleted != 0);
    writer.title(fromUtf8Text(visit.title));
    writer.detail(labels.text("LblSafariUrl"), fromUtf8Text(visit.url));
    writer.detail(labels.text("LblSafariLastVisit"), fromUtf8Text(visit.lastVisitText));
    // The count is an integer turned to text with QString::number. The last visit is shown as its
    // stored text, not reformatted here.
    writer.detail(labels.text("LblSafariVisits"), QString::number(visit.visitCount));
}

} // namespace lumidex::app
