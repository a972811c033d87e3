/*
 * Turns marks, penalties, times and escaped instruction text into the form shown to the user. The
 * functions keep no state, and text that is no number passes through formatNegativeMark instead of
 * being dropped.
 */
#include "desktop_test_texts.h"

#include "platform/json/json_values.h"

#include <cmath>

namespace DesktopTestTexts {

std::optional<double> numberIn(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const std::optional<double> value = parseRealText(*text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

QString formatMark(double mark)
{
    if (std::isfinite(mark) && mark == std::trunc(mark))
        return QString::number(qint64(mark));
    return QString::number(mark, 'f', 2);
}

QString formatNegativeMark(const std::optional<QString> &negativeMark)
{
    const QString text = negativeMark.value_or(QStringLiteral("0")).trimmed();
    if (const std::optional<double> value = numberIn(text)) {
        const double magnitude = std::fabs(*value);
        // Below 1e15 a whole double converts to qint64 exactly; larger values go through
        // realTextForm.
        if (magnitude == std::trunc(magnitude) && magnitude < 1e15)
            return QStringLiteral("-") + QString::number(qint64(magnitude));
        return QStringLiteral("-") + realTextForm(magnitude);
    }
    return text.startsWith(QLatin1Char('-')) ? text : QStringLiteral("-") + text;
}

QString decodeInstructionHtml(const QString &text)
{
    QString decoded = text.trimmed();
    // Replacing the ampersand first lets one pass peel two levels: "&amp;lt;" becomes "&lt;" and
    // then "<". Text escaped more deeply needs the later passes.
    for (int pass = 0; pass < 3; ++pass) {
        decoded.replace(QLatin1String("&amp;"), QLatin1String("&"));
        decoded.replace(QLatin1String("&lt;"), QLatin1String("<"));
        decoded.replace(QLatin1String("&gt;"), QLatin1String(">"));
        decoded.replace(QLatin1String("&quot;"), QLatin1String("\""));
        decoded.replace(QLatin1String("&#039;"), QLatin1String("'"));
        decoded.replace(QLatin1String("&#39;"), QLatin1String("'"));
        decoded.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    }
    return decoded;
}

QString formatTime(qint64 seconds)
{
    // Negative input counts as zero and gives 00:00; 65 gives 01:05.
    const qint64 s = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace DesktopTestTexts
