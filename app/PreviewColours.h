// The colours of the preview pane: deleted records in orange, the texts in greys, separators in
// light grey.
#pragma once

#include <QColor>

namespace lumidex::app::previewColours {

inline const QColor deleted(0xF3, 0x73, 0x02);
inline const QColor label(0x40, 0x40, 0x40);
inline const QColor value(0x4D, 0x4D, 0x4D);
inline const QColor separator(0xD7, 0xD7, 0xD7);

} // namespace lumidex::app::previewColours
