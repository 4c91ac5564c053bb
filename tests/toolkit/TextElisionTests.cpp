// Cutting one-line texts to a width: a trailing count in brackets stays whole, the name before
// it gives way; other texts are cut at their end; a text that fits stays as it is.
#include "toolkit/TextPainter.h"

#include <QFont>
#include <QImage>
#include <gtest/gtest.h>

namespace lumidex::toolkit {
namespace {

TEST(TextElision, ANarrowNodeCutsTheNameAndKeepsTheCount)
{
    const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 12));
    const QString text = QStringLiteral("Messages Attachments (123456)");
    const int width = metrics.horizontalAdvance(QStringLiteral("Messages (123456)"));
    const QString shown = elideKeepingCount(text, metrics, width);
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" (123456)"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(shown), width);

    EXPECT_EQ(elideKeepingCount(text, metrics, 10000), text) << "a text that fits";
    const QString withoutCount =
        elideKeepingCount(QStringLiteral("Messages Attachments"), metrics, width / 2);
    EXPECT_TRUE(withoutCount.endsWith(QChar(0x2026))) << withoutCount.toStdString();
    // Too narrow even for the count: the count is still shown whole.
    EXPECT_TRUE(elideKeepingCount(text, metrics, 5).endsWith(QStringLiteral("(123456)")));
}

TEST(TextElision, ACutTextKeepsItsBeginningWhateverItsAlignment)
{
    const QString text = QStringLiteral("Annabelle Fitzgerald-Worthington");
    const Qt::Alignment alignments[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignCenter,
                                        Qt::AlignRight | Qt::AlignVCenter};
    for (const Qt::Alignment align : alignments) {
        QImage picture(120, 30, QImage::Format_RGB32);
        picture.fill(Qt::white);
        TextStyle style;
        style.font = QFont(QStringLiteral("DejaVu Sans"), 12);
        style.color = Qt::black;
        style.align = align;
        style.ellipsis = true;
        {
            QPainter painter(&picture);
            drawMarkupText(painter, picture.rect(), text, style, FontTable());
        }
        // Inked columns: a lone "…" would ink a few; the kept beginning inks most of the width.
        int inked = 0;
        for (int x = 0; x < picture.width(); ++x) {
            for (int y = 0; y < picture.height(); ++y) {
                if (picture.pixelColor(x, y).lightness() < 160) {
                    ++inked;
                    break;
                }
            }
        }
        EXPECT_GT(inked, picture.width() / 2) << align;
    }
}

} // namespace
} // namespace lumidex::toolkit
