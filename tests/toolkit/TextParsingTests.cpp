// The parsers under the layouts: inline markup, attribute values, image references, XML trees
// and style values, with the malformed inputs a hand-written layout or language file brings.
#include "toolkit/AttributeValues.h"
#include "toolkit/ImageSpec.h"
#include "toolkit/LayoutResources.h"
#include "toolkit/Markup.h"
#include "toolkit/XmlTree.h"

#include <gtest/gtest.h>

namespace lumidex::toolkit {
namespace {

// Defaults describe a plain run. A font of -1 is what runs outside any {f n} tag carry in the
// cases below.
TextRun run(const char* text, bool underline = false, std::optional<QColor> color = std::nullopt,
            int font = -1)
{
    return TextRun {QString::fromUtf8(text), underline, color, font};
}

struct MarkupCase
{
    const char* input;
    std::vector<TextRun> expected;
};

TEST(Markup, ConvertsTagsIntoRunsAndKeepsWhatIsNoTag)
{
    const QColor blue(0x3C, 0x98, 0xF3);
    // {f 1}{f 2} shows that tags nest: x takes font 2, and y falls back to 1 after the inner
    // close. Unknown tags, colour names, missing or negative font numbers, a close with no open
    // tag, an unclosed brace and ordinary braces all stay as text. Open tags close at the end,
    // empty runs vanish, and "a{u}{/u}b" joins into one run.
    const std::vector<MarkupCase> cases = {
        {"plain", {run("plain")}},
        {"", {}},
        {"{u}{c #3C98F3}Apple's official website.{/c}{/u}", {run("Apple's official website.", true, blue)}},
        {"{f 10}Click {c #3C98F3}text messages, contacts{/c} etc...{/f}",
         {run("Click ", false, std::nullopt, 10), run("text messages, contacts", false, blue, 10),
          run(" etc...", false, std::nullopt, 10)}},
        {"a{u}b{/u}c", {run("a"), run("b", true), run("c")}},
        {"{f 1}{f 2}x{/f}y{/f}", {run("x", false, std::nullopt, 2), run("y", false, std::nullopt, 1)}},
        // Not tags, or not applicable: kept as text.
        {"{x}y", {run("{x}y")}},
        {"{c red}z{/c}", {run("{c red}z{/c}")}},
        {"{f}a", {run("{f}a")}},
        {"{f -1}a", {run("{f -1}a")}},
        {"{/u}a", {run("{/u}a")}},
        {"{u", {run("{u")}},
        {"100% {done}", {run("100% {done}")}},
        // Tags left open close at the end; neighbouring runs of one format join.
        {"{u}open", {run("open", true)}},
        {"{c #FF0000}{/c}", {}},
        {"a{u}{/u}b", {run("ab")}},
    };
    for (const MarkupCase& item : cases) {
        // Whole vectors are compared, so run order, split points and every format field must
        // match.
        EXPECT_EQ(parseMarkup(QString::fromUtf8(item.input)), item.expected) << item.input;
    }
}

TEST(Markup, PlainTextDropsTheTags)
{
    // Only the runs' text is kept, joined in order.
    EXPECT_EQ(plainText(u"{u}{c #3C98F3}Apple{/c}{/u} and {f 3}more{/f}"), QStringLiteral("Apple and more"));
}

TEST(AttributeValues, ReadColoursSizesRectanglesAndMargins)
{
    // Eight digits are read as AARRGGBB, so #80FFFFFF has alpha 128; six digits give an opaque
    // colour; a 0x prefix also works. Empty, named, five-digit, nine-digit and non-hex values are
    // rejected.
    EXPECT_EQ(parseColor(u"#FF000000"), QColor(0, 0, 0, 255));
    EXPECT_EQ(parseColor(u"#80FFFFFF"), QColor(255, 255, 255, 128));
    EXPECT_EQ(parseColor(u"#3C98F3"), QColor(0x3C, 0x98, 0xF3));
    EXPECT_EQ(parseColor(u"0xFF102030"), QColor(0x10, 0x20, 0x30));
    for (const char16_t* bad : {u"", u"red", u"#12345", u"#GGGGGG", u"#123456789"}) {
        EXPECT_FALSE(parseColor(bad).has_value()) << QString::fromUtf16(bad).toStdString();
    }
    // A size needs two values, and a negative one is rejected.
    EXPECT_EQ(parseSize(u"1000,650"), QSize(1000, 650));
    EXPECT_FALSE(parseSize(u"1000").has_value());
    EXPECT_FALSE(parseSize(u"-1,5").has_value());
    // The four values are left, top, right and bottom, so 0,505,55,560 becomes a 55x55 rectangle
    // at (0,505). Spaces around values are allowed; right below left or only three values are
    // rejected.
    EXPECT_EQ(parseEdgeRect(u"0,505,55,560"), QRect(0, 505, 55, 55));
    EXPECT_EQ(parseEdgeRect(u" 1, 410 ,19,428 "), QRect(1, 410, 18, 18));
    EXPECT_FALSE(parseEdgeRect(u"10,10,5,5").has_value());
    EXPECT_FALSE(parseEdgeRect(u"1,2,3").has_value());
    // One value sets all four margins; any negative value is rejected. Booleans ignore case, "yes"
    // is not read, and integers reject a trailing unit.
    EXPECT_EQ(parseMargins(u"4"), QMargins(4, 4, 4, 4));
    EXPECT_EQ(parseMargins(u"1,2,3,4"), QMargins(1, 2, 3, 4));
    EXPECT_FALSE(parseMargins(u"1,-2,3,4").has_value());
    EXPECT_EQ(parseBool(u"TRUE"), true);
    EXPECT_EQ(parseBool(u"0"), false);
    EXPECT_FALSE(parseBool(u"yes").has_value());
    EXPECT_FALSE(parseInt(u"12px").has_value());
}

TEST(ImageSpecs, ReadFileSourceDestCornersAndReportWhatIsWrong)
{
    // Values are key='value' pairs; source and dest use edge order, and fade sets alpha.
    const ImageSpec full = parseImageSpec(QStringLiteral(
        "file='Controls.png' source='0,505,55,560' dest='0,0,55,55' corner='4,4,4,4' fade='128'"));
    EXPECT_EQ(full.file, QStringLiteral("Controls.png"));
    EXPECT_EQ(full.source, QRect(0, 505, 55, 55));
    EXPECT_EQ(full.dest, QRect(0, 0, 55, 55));
    EXPECT_EQ(full.corners, QMargins(4, 4, 4, 4));
    EXPECT_EQ(full.alpha, 128);

    // A bare value with no key is taken as the file name, with no source.
    const ImageSpec bare = parseImageSpec(QStringLiteral("optionOff.png"));
    EXPECT_EQ(bare.file, QStringLiteral("optionOff.png"));
    EXPECT_FALSE(bare.source.has_value());

    QString problem;
    // The problem text collects every fault: the reversed source is left unset and the unknown key
    // is named, yet the file is still set.
    const ImageSpec badSource =
        parseImageSpec(QStringLiteral("file='a.png' source='9,9,1,1' colour='x'"), &problem);
    EXPECT_EQ(badSource.file, QStringLiteral("a.png"));
    EXPECT_FALSE(badSource.source.has_value());
    EXPECT_TRUE(problem.contains(QStringLiteral("bad source")));
    EXPECT_TRUE(problem.contains(QStringLiteral("unknown key 'colour'")));

    // A spec without a file counts as empty; a file value missing its closing quote is still read.
    EXPECT_TRUE(parseImageSpec(QString()).isEmpty());
    EXPECT_TRUE(parseImageSpec(QStringLiteral("source='0,0,1,1'")).isEmpty());
    EXPECT_EQ(parseImageSpec(QStringLiteral("file='a.png")).file, QStringLiteral("a.png"));
}

TEST(XmlTrees, KeepWhatCameBeforeAnError)
{
    const XmlDocument good = parseXml("<Window a='1'><Label name='x'/><B/></Window>");
    EXPECT_TRUE(good.error.isEmpty());
    ASSERT_EQ(good.root.children.size(), 2u);
    // Attribute lookup ignores case, so "A" finds a.
    EXPECT_EQ(good.root.attribute(QStringLiteral("A")), QStringLiteral("1"));
    EXPECT_EQ(good.root.children[0].attribute(QStringLiteral("name")), QStringLiteral("x"));

    // The error is set, yet elements parsed before it are kept. Only at least one child is
    // required, since the cut element may or may not survive.
    const XmlDocument broken = parseXml("<Window><Label name='kept'/><Label name='cut");
    EXPECT_FALSE(broken.error.isEmpty());
    ASSERT_GE(broken.root.children.size(), 1u);
    EXPECT_EQ(broken.root.children[0].attribute(QStringLiteral("name")), QStringLiteral("kept"));

    // Empty input and bytes that are not XML both give a root with no tag.
    EXPECT_TRUE(parseXml("").root.tag.isEmpty());
    EXPECT_TRUE(parseXml("\xff\xfe garbage").root.tag.isEmpty());

    QByteArray deep;
    // Nests maxXmlDepth + 10 opening tags, never closed; the test only requires an error to be
    // set.
    for (int level = 0; level < maxXmlDepth + 10; ++level) {
        deep += "<a>";
    }
    const XmlDocument tooDeep = parseXml(deep);
    EXPECT_FALSE(tooDeep.error.isEmpty());
}

TEST(StyleValues, ReadPairsUntilTheFirstBrokenOne)
{
    // Single and double quotes both work, so a double-quoted value keeps its inner single-quoted
    // pairs whole as one value.
    const AttributeList list = parseStyleValue(
        QStringLiteral("font='2' textcolor=\"#FF404040\" bkimage=\"file='a.png' source='0,0,2,2'\""));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].second, QStringLiteral("file='a.png' source='0,0,2,2'"));
    // Parsing stops at the first pair without '=', keeping only font. An unclosed quote in the
    // first pair leaves nothing.
    EXPECT_EQ(parseStyleValue(QStringLiteral("font='1' broken height='3'")).size(), 1u);
    EXPECT_TRUE(parseStyleValue(QStringLiteral("font='unclosed")).empty());
}

} // namespace
} // namespace lumidex::toolkit
