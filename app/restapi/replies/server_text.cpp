/*
 * Turns a line of HTML into plain text by decoding entities in one pass and then removing tags.
 * The text "one&amp;lt;br&amp;gt;two" becomes "one&lt;br&gt;two", then "one<br>two", and ends as
 * "one two". The patterns and the entity table are built on first use and shared by later calls.
 */
#include "app/restapi/replies/server_text.h"

#include <QHash>
#include <QRegularExpression>

namespace ServerText {

namespace {

// Named entities a backend's editor writes; others stay as they were sent.
const QHash<QString, char32_t> &namedEntities()
{
    // Lookup is case-sensitive. "amp" is absent because removeHtmlTags replaces it beforehand.
    static const QHash<QString, char32_t> names {
        { QStringLiteral("lt"), U'<' }, { QStringLiteral("gt"), U'>' }, { QStringLiteral("quot"), U'"' },
        { QStringLiteral("apos"), U'\'' }, { QStringLiteral("nbsp"), U' ' }, { QStringLiteral("ndash"), U'\u2013' },
        { QStringLiteral("mdash"), U'\u2014' }, { QStringLiteral("hellip"), U'\u2026' },
        { QStringLiteral("lsquo"), U'\u2018' }, { QStringLiteral("rsquo"), U'\u2019' },
        { QStringLiteral("ldquo"), U'\u201C' }, { QStringLiteral("rdquo"), U'\u201D' },
        { QStringLiteral("bull"), U'\u2022' }, { QStringLiteral("middot"), U'\u00B7' },
        { QStringLiteral("copy"), U'\u00A9' }, { QStringLiteral("reg"), U'\u00AE' },
        { QStringLiteral("trade"), U'\u2122' }, { QStringLiteral("deg"), U'\u00B0' },
        { QStringLiteral("times"), U'\u00D7' }, { QStringLiteral("divide"), U'\u00F7' },
        { QStringLiteral("laquo"), U'\u00AB' }, { QStringLiteral("raquo"), U'\u00BB' },
        { QStringLiteral("euro"), U'\u20AC' }, { QStringLiteral("pound"), U'\u00A3' },
        { QStringLiteral("rarr"), U'\u2192' }, { QStringLiteral("larr"), U'\u2190' },
    };
    return names;
}

QString decodeEntities(const QString &text)
{
    // The digit limits keep each number within uint, and the closing semicolon is required, so a
    // bare "&lt" stays.
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z]{2,8});"));
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (auto it = entity.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1);
        char32_t code = 0;
        if (name.startsWith(QLatin1Char('#'))) {
            // "#x41" is read in base 16 from its third character and "#65" in base 10 from its
            // second; both give "A".
            const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
            bool ok = false;
            const uint value = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // Zero, surrogates and values above the Unicode range leave code at 0, which keeps the
            // entity as written.
            if (ok && value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF))
                code = value == 0xA0 ? U' ' : char32_t(value);
        } else {
            code = namedEntities().value(name, 0);
        }
        // from is not moved, so the undecoded entity is copied with the next stretch or the tail.
        if (code == 0)
            continue;
        out.append(QStringView(text).mid(from, match.capturedStart() - from));
        out.append(QString::fromUcs4(&code, 1));
        from = match.capturedEnd();
    }
    out.append(QStringView(text).mid(from));
    return out;
}

} // namespace

QString removeHtmlTags(const QString &text)
{
    // Must run before the general pattern, or words on both sides of a break would join. The \b
    // keeps <pre> from matching as p.
    static const QRegularExpression breaking(
        QStringLiteral("<\\s*/?\\s*(br|p|div|li|ul|ol|tr|td|th|h[1-6]|blockquote|hr)\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString out = text;
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    out = decodeEntities(out);
    out.replace(breaking, QStringLiteral(" "));
    out.remove(tags);
    // Drops the spaces left by outer block tags: "<p>Hi</p>" is " Hi " until here.
    return out.trimmed();
}

} // namespace ServerText
