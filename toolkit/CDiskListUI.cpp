// The volume list.
#include "toolkit/CDiskListUI.h"

#include <QLocale>

namespace lumidex::toolkit {

CDiskListUI::CDiskListUI(QWidget* parent)
    : ListUI(parent)
{ }

QString CDiskListUI::spaceText(quint64 freeBytes, quint64 totalBytes)
{
    if (totalBytes == 0) {
        return QString();
    }
    const QLocale english(QLocale::English);
    return QStringLiteral("%1 free of %2")
        .arg(english.formattedDataSize(static_cast<qint64>(freeBytes), 1, QLocale::DataSizeTraditionalFormat),
             english.formattedDataSize(static_cast<qint64>(totalBytes), 1,
                                       QLocale::DataSizeTraditionalFormat));
}

void CDiskListUI::addDisk(const QString& name, const QString& folder, quint64 freeBytes, quint64 totalBytes,
                          quintptr tag)
{
    ListRow row;
    row.cells = {ListCell {name, CellStyle::Left, {}}, ListCell {folder, CellStyle::Left, {}},
                 ListCell {spaceText(freeBytes, totalBytes), CellStyle::Left, {}}};
    row.tag = tag;
    addRow(std::move(row));
}

} // namespace lumidex::toolkit
