// The data of a list row: cells with their text style and picture, its own height, a check
// state, hidden flag, tag and text colour; or, for rows made from a row template, the controls
// of that template, made at once or only while the row is on view.
#pragma once

#include "toolkit/ImageSpec.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace lumidex::toolkit {

enum class CheckState
{
    Unchecked,
    Checked,
    Partial
};

// How a cell draws its text: Plain is the list's default look; Left and Centre are one line,
// vertically centred, cut with "…" at the end; Wrap breaks lines at words.
enum class CellStyle
{
    Plain,
    Left,
    Centre,
    Wrap
};

struct ListCell
{
    QString text;
    CellStyle style = CellStyle::Plain;
    ImageSpec image; // drawn before the text
};

struct ListRow
{
    std::vector<ListCell> cells; // by column; the check-box column's cell is not drawn
    // By column, what a cell sorts by when it has a value of its own (a moment, a byte count,
    // seconds); cells without one (none, or past the end) sort by their text.
    std::vector<std::optional<qint64>> sortValues;
    int height = 0; // 0: the list's item height
    CheckState check = CheckState::Unchecked;
    bool hidden = false;
    bool selectable = true;
    quintptr tag = 0;
    QColor textColor;           // invalid: the list's item text colour
    QWidget* content = nullptr; // the controls of a template row, owned by the list
    // A template row whose controls the list's row maker makes when the row comes on view and
    // drops when it leaves it; `height` must be set, since the row is measured before it is made.
    bool madeOnView = false;
};

} // namespace lumidex::toolkit
