// The fonts a layout declares, in order; controls and the {f N} markup refer to them by index.
// Font families that this machine lacks are replaced by a close one, so that layouts written
// with the classic Windows families still look right.
#pragma once

#include <QFont>

#include <vector>

namespace lumidex::toolkit {

struct FontSpec
{
    QString family = QStringLiteral("Tahoma");
    int pixelSize = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

class FontTable
{
public:
    // Adds a font; `isDefault` makes it the font of controls without a font attribute.
    void add(const FontSpec& fontSpec, bool isDefault);

    int size() const { return static_cast<int>(m_fonts.size()); }

    // Font `index`, or the default font for an index the table does not have.
    QFont font(int index) const;
    QFont defaultFont() const;
    bool contains(int index) const { return index >= 0 && index < size(); }

    // Makes the families of the classic layouts fall back to fonts found on this system. Called
    // once by the first window.
    static void installSubstitutions();

private:
    std::vector<QFont> m_fonts;
    int m_default = -1;
};

} // namespace lumidex::toolkit
