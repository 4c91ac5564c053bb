// "DiskList": a list of the computer's volumes to choose a place on, one row per volume with
// its name, its folder and how much of it is free. The row's tag is what the caller gave.
#pragma once

#include "toolkit/ListUI.h"

namespace lumidex::toolkit {

class CDiskListUI : public ListUI
{
public:
    explicit CDiskListUI(QWidget* parent = nullptr);

    // Adds one volume (safe from any thread). The free-space cell reads like "12.5 GB free of
    // 100 GB"; a total of 0 leaves it empty.
    void addDisk(const QString& name, const QString& folder, quint64 freeBytes, quint64 totalBytes,
                 quintptr tag = 0);

    // The free-space text of a row.
    static QString spaceText(quint64 freeBytes, quint64 totalBytes);
};

} // namespace lumidex::toolkit
