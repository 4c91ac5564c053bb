// Reading image references of layouts.
#include "toolkit/ImageSpec.h"

#include "toolkit/AttributeValues.h"

namespace lumidex::toolkit {

namespace {

void addProblem(QString* problem, const QString& text)
{
    // A null problem means the caller wants no report; otherwise each message is joined to the
    // earlier ones with "; ".
    if (problem != nullptr) {
        if (!problem->isEmpty()) {
            *problem += QLatin1String("; ");
        }
        *problem += text;
    }
}

} // namespace

ImageSpec parseImageSpec(const QString& text, QString* problem)
{
    ImageSpec imageSpec;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return imageSpec;
    }
    // Without any '=' the whole trimmed text is the file name, spaces included.
    if (!trimmed.contains(QLatin1Char('='))) {
        imageSpec.file = trimmed;
        return imageSpec;
    }

    qsizetype at = 0;
    while (at < trimmed.size()) {
        while (at < trimmed.size() && trimmed[at].isSpace()) {
            ++at;
        }
        // The key is everything up to the next '=', trimmed and lower-cased. In "file='a.png'
        // fade=128" the first pass reads key file with quoted value a.png, and the next reads fade
        // with value 128.
        const qsizetype equals = trimmed.indexOf(QLatin1Char('='), at);
        if (equals < 0) {
            // Text left over without '=' is reported and ends the parse; keys read before it still
            // count.
            addProblem(problem, QStringLiteral("text without key='value' at '%1'").arg(trimmed.mid(at)));
            break;
        }
        const QString key = trimmed.mid(at, equals - at).trimmed().toLower();
        qsizetype valueStart = equals + 1;
        QString value;
        if (valueStart < trimmed.size() &&
            (trimmed[valueStart] == QLatin1Char('\'') || trimmed[valueStart] == QLatin1Char('"'))) {
            const QChar quote = trimmed[valueStart];
            const qsizetype close = trimmed.indexOf(quote, valueStart + 1);
            // An unclosed quote takes the rest of the text as the value and ends the loop.
            if (close < 0) {
                addProblem(problem, QStringLiteral("unclosed quote after %1=").arg(key));
                value = trimmed.mid(valueStart + 1);
                at = trimmed.size();
            } else {
                value = trimmed.mid(valueStart + 1, close - valueStart - 1);
                at = close + 1;
            }
        } else {
            // An unquoted value runs up to the next whitespace.
            qsizetype end = valueStart;
            while (end < trimmed.size() && !trimmed[end].isSpace()) {
                ++end;
            }
            value = trimmed.mid(valueStart, end - valueStart);
            at = end;
        }

        // A key given twice takes its later value.
        if (key == QLatin1String("file")) {
            imageSpec.file = value;
        } else if (key == QLatin1String("source")) {
            // source must be a non-empty rectangle, while dest below may be empty.
            if (auto rect = parseEdgeRect(value); rect && !rect->isEmpty()) {
                imageSpec.source = rect;
            } else {
                addProblem(problem, QStringLiteral("bad source '%1'").arg(value));
            }
        } else if (key == QLatin1String("dest")) {
            if (auto rect = parseEdgeRect(value)) {
                imageSpec.dest = rect;
            } else {
                addProblem(problem, QStringLiteral("bad dest '%1'").arg(value));
            }
        } else if (key == QLatin1String("corner")) {
            if (auto margins = parseMargins(value)) {
                imageSpec.corners = *margins;
            } else {
                addProblem(problem, QStringLiteral("bad corner '%1'").arg(value));
            }
        } else if (key == QLatin1String("fade")) {
            // fade must lie within 0..255; fade='300' is reported, and alpha stays 255.
            if (auto alpha = parseInt(value); alpha && *alpha >= 0 && *alpha <= 255) {
                imageSpec.alpha = *alpha;
            } else {
                addProblem(problem, QStringLiteral("bad fade '%1'").arg(value));
            }
        } else {
            addProblem(problem, QStringLiteral("unknown key '%1'").arg(key));
        }
    }
    // Without a file every other key is discarded, so the result compares equal to an empty
    // ImageSpec.
    if (imageSpec.file.isEmpty()) {
        return ImageSpec();
    }
    return imageSpec;
}

} // namespace lumidex::toolkit
