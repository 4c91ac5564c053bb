// Font tables of layouts.
#include "toolkit/FontTable.h"

#include <QStringList>

namespace lumidex::toolkit {

namespace {

QFont makeFont(const FontSpec& fontSpec)
{
    QFont font(fontSpec.family);
    // setPixelSize does not accept a size of zero or less, so such a size is raised to 1; a spec
    // of 0 gives 1 px.
    font.setPixelSize(std::max(1, fontSpec.pixelSize));
    font.setBold(fontSpec.bold);
    font.setItalic(fontSpec.italic);
    font.setUnderline(fontSpec.underline);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

} // namespace

void FontTable::add(const FontSpec& fontSpec, bool isDefault)
{
    m_fonts.push_back(makeFont(fontSpec));
    // The first font becomes the default until one is marked default, and a later marked font
    // overrides an earlier one. Adding A, B, then C with isDefault gives default 2.
    if (isDefault || m_default < 0) {
        m_default = static_cast<int>(m_fonts.size()) - 1;
    }
}

QFont FontTable::defaultFont() const
{
    if (m_default < 0) {
        // With an empty table a font is built from FontSpec's defaults on every call.
        return makeFont(FontSpec());
    }
    return m_fonts[static_cast<std::size_t>(m_default)];
}

QFont FontTable::font(int index) const
{
    if (!contains(index)) {
        return defaultFont();
    }
    return m_fonts[static_cast<std::size_t>(index)];
}

void FontTable::installSubstitutions()
{
    const QStringList sans = {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                              QStringLiteral("DejaVu Sans")};
    for (const char* family : {"Tahoma", "Microsoft YaHei", "Segoe UI", "Arial", "Verdana"}) {
        QFont::insertSubstitutions(QString::fromLatin1(family), sans);
    }
}

} // namespace lumidex::toolkit
