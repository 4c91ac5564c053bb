// The markup scanner: a small state machine over the text with one stack per tag kind.
#include "toolkit/Markup.h"

#include "toolkit/AttributeValues.h"

namespace lumidex::toolkit {

namespace {

// Formatting in force at a point of the text; each "{c …}" and "{f …}" pushes onto its stack and
// each "{/c}" or "{/f}" pops, so tags nest and close innermost first.
struct FormatState
{
    // Depth of open "{u}" tags, so nested underlines need as many "{/u}" before the underline
    // ends.
    int underline = 0;
    std::vector<QColor> colors;
    std::vector<int> fonts;

    TextRun emptyRun() const
    {
        TextRun run;
        run.underline = underline > 0;
        if (!colors.empty()) {
            run.color = colors.back();
        }
        // -1 when no "{f …}" is open.
        run.font = fonts.empty() ? -1 : fonts.back();
        return run;
    }
};

bool sameFormat(const TextRun& a, const TextRun& b)
{
    return a.underline == b.underline && a.color == b.color && a.font == b.font;
}

// Applies one tag (the text between the braces) to the state; false when it is no tag of ours
// or cannot apply.
bool applyTag(QStringView tag, FormatState& state)
{
    if (tag == QLatin1String("u")) {
        ++state.underline;
        return true;
    }
    if (tag == QLatin1String("/u")) {
        if (state.underline == 0) {
            return false;
        }
        --state.underline;
        return true;
    }
    if (tag == QLatin1String("/c")) {
        if (state.colors.empty()) {
            return false;
        }
        state.colors.pop_back();
        return true;
    }
    if (tag == QLatin1String("/f")) {
        if (state.fonts.empty()) {
            return false;
        }
        state.fonts.pop_back();
        return true;
    }
    if (tag.startsWith(QLatin1String("c "))) {
        const std::optional<QColor> color = parseColor(tag.mid(2));
        if (!color) {
            return false;
        }
        state.colors.push_back(*color);
        return true;
    }
    if (tag.startsWith(QLatin1String("f "))) {
        const std::optional<int> font = parseInt(tag.mid(2));
        if (!font || *font < 0) {
            return false;
        }
        state.fonts.push_back(*font);
        return true;
    }
    return false;
}

} // namespace

std::vector<TextRun> parseMarkup(QStringView text)
{
    std::vector<TextRun> runs;
    FormatState state;
    TextRun current = state.emptyRun();

    // Adds the pending text to the result, merging it into the last run when the format is the
    // same, so "{u}{/u}" between two plain words yields one run; empty pending text adds nothing.
    auto flush = [&] {
        if (current.text.isEmpty()) {
            return;
        }
        if (!runs.empty() && sameFormat(runs.back(), current)) {
            runs.back().text += current.text;
        } else {
            runs.push_back(current);
        }
        current.text.clear();
    };

    qsizetype at = 0;
    while (at < text.size()) {
        if (text[at] == QLatin1Char('{')) {
            const qsizetype close = text.indexOf(QLatin1Char('}'), at + 1);
            // A "{" with no later "}" (indexOf gives -1) is kept as text.
            if (close > at) {
                // The tag is tried on a copy, so the state only changes when the tag applies.
                FormatState next = state;
                if (applyTag(text.mid(at + 1, close - at - 1), next)) {
                    flush();
                    state = next;
                    current = state.emptyRun();
                    at = close + 1;
                    continue;
                }
            }
        }
        // Reached for ordinary characters and for braces whose tag fails, e.g. "{}", "{/u}" with
        // no open underline, or "{f -1}", which all stay as literal text.
        current.text += text[at];
        ++at;
    }
    flush();
    return runs;
}

// Markup with its recognised tags dropped: "a{u}b{/u}c" gives "abc".
QString plainText(QStringView text)
{
    QString plain;
    for (const TextRun& run : parseMarkup(text)) {
        plain += run.text;
    }
    return plain;
}

} // namespace lumidex::toolkit
