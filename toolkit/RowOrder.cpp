// Sorting rows by one column with collation keys, made once per row: comparing keys is a plain
// byte comparison, so a list of tens of thousands of rows sorts at once.
#include "toolkit/RowOrder.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace lumidex::toolkit {

namespace {

// A cell's text past this many characters does not change its place among the others; long
// notes and messages are not measured whole.
constexpr qsizetype comparedCharacters = 200;

} // namespace

std::vector<std::size_t> rowOrder(const std::vector<ListRow>& rows, int column, Qt::SortOrder order)
{
    // The "C" locale of a bare environment would compare code points, capitals first; names
    // are then ordered as the common Latin-script languages order them.
    const QLocale system;
    QCollator collator(system.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                       : system);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);

    std::vector<std::optional<qint64>> values;
    std::vector<QCollatorSortKey> texts;
    values.reserve(rows.size());
    texts.reserve(rows.size());
    for (const ListRow& row : rows) {
        const auto at = static_cast<std::size_t>(column);
        const std::optional<qint64> value =
            column >= 0 && at < row.sortValues.size() ? row.sortValues[at] : std::nullopt;
        values.push_back(value);
        texts.push_back(
            collator.sortKey(!value && column >= 0 && at < row.cells.size()
                                 ? QStringView(row.cells[at].text).left(comparedCharacters).toString()
                                 : QString()));
    }

    const auto before = [&](std::size_t left, std::size_t right) {
        const std::optional<qint64>& a = values[left];
        const std::optional<qint64>& b = values[right];
        if (a && b) {
            return *a < *b;
        }
        if (a || b) {
            return a.has_value(); // values before texts
        }
        return texts[left].compare(texts[right]) < 0;
    };
    std::vector<std::size_t> indexes(rows.size());
    std::iota(indexes.begin(), indexes.end(), std::size_t {0});
    if (order == Qt::AscendingOrder) {
        std::stable_sort(indexes.begin(), indexes.end(), before);
    } else {
        std::stable_sort(indexes.begin(), indexes.end(),
                         [&](std::size_t left, std::size_t right) { return before(right, left); });
    }
    return indexes;
}

} // namespace lumidex::toolkit
