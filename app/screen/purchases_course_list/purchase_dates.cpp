#include "app/screen/purchases_course_list/purchase_dates.h"

#include <QDateTime>
#include <QRegularExpression>

namespace PurchaseRules {

namespace {

// A date as the ISO reader takes it: year-month-day, with or without dashes, optionally followed by a
// time. The calendar date is the one written, whatever the zone.
std::optional<QDate> isoDate(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^(\\d{4})-?(\\d\\d)-?(\\d\\d)(?:[T ](.+))?$"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    if (match.capturedLength(4) > 0) {
        QString timed = text;
        timed[match.capturedStart(4) - 1] = QLatin1Char('T');
        if (!QDateTime::fromString(timed, Qt::ISODateWithMs).isValid())
            return std::nullopt;
    }
    return date;
}

} // namespace

std::optional<QDate> _parseDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    if (const auto iso = isoDate(trimmed))
        return iso;
    static const QRegularExpression numeric(QStringLiteral("^(\\d{1,2})[-/](\\d{1,2})[-/](\\d{2,4})$"));
    const QRegularExpressionMatch match = numeric.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    // Day first, as the backend's other day/month/year texts are read.
    const int day = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    int year = match.captured(3).toInt();
    if (year < 100)
        year += 2000;
    // The composed text goes through the ISO reader: a three-digit year or a month 13 reads as nothing.
    const QString composed
        = QStringLiteral("%1-%2-%3").arg(year).arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
    return isoDate(composed);
}

} // namespace PurchaseRules
