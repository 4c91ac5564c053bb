// The tri-state check box that lists and trees draw in their rows.
#pragma once

#include "toolkit/ListTypes.h"

#include <QPainter>

namespace lumidex::toolkit {

constexpr int checkBoxSize = 16;

// Draws a box of checkBoxSize centred in `area`: empty, ticked, or with a bar when partly
// ticked; greyed when disabled.
void paintCheckBox(QPainter& painter, const QRect& area, CheckState state, bool enabled = true);

// The box's rectangle centred in `area`.
QRect checkBoxRectIn(const QRect& area);

} // namespace lumidex::toolkit
