/*
 * Turns profile texts into what the page shows: a stored date into a readable one, and an edited
 * value into an error message or nothing. The functions share no state and ignore blanks around
 * the text, so an empty optional means a blank date in one case and a passed check in the others.
 */
#include "profile_details_form.h"

#include "app/desktop/kit/desktop_theme.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

namespace DesktopProfile {

std::optional<QString> prettyDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QDate date = QDate::fromString(trimmed, Qt::ISODate);
    if (!date.isValid()) {
        // Dates with a time part, as the backend writes timestamps ("2004-03-05T00:00:00.000000Z").
        QString stamp = trimmed;
        if (stamp.size() > 10 && stamp.at(10) == QLatin1Char(' '))
            stamp[10] = QLatin1Char('T');
        const QDateTime moment = QDateTime::fromString(stamp, Qt::ISODateWithMs);
        // The stamp's own date is taken with no shift to local time, so midnight UTC keeps its
        // day.
        if (moment.isValid())
            date = moment.date();
    }
    if (!date.isValid()) {
        static const QRegularExpression dayMonthYear(
            QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,2})-([0-9]{1,2})-([0-9]{4})")));
        const QRegularExpressionMatch match = dayMonthYear.match(trimmed);
        if (match.hasMatch()) {
            // "5-3-2004" is captured as 5, 3 and 2004 and padded to "2004-03-05". A day that does
            // not exist, such as 31-2-2004, stays invalid and is returned as text below.
            const QString iso = match.captured(3) + QLatin1Char('-')
                + match.captured(2).rightJustified(2, QLatin1Char('0')) + QLatin1Char('-')
                + match.captured(1).rightJustified(2, QLatin1Char('0'));
            date = QDate::fromString(iso, Qt::ISODate);
        }
    }
    if (!date.isValid())
        return trimmed;
    static const std::array<const char *, 12> months { "January", "February", "March", "April", "May", "June", "July",
        "August", "September", "October", "November", "December" };
    return QStringLiteral("%1 %2 %3")
        .arg(date.day())
        .arg(QLatin1String(months.at(size_t(date.month() - 1))))
        .arg(date.year());
}

std::optional<QString> requiredError(const QString &label, const QString &text)
{
    if (!text.trimmed().isEmpty())
        return std::nullopt;
    return QStringLiteral("Please enter your ") + label.toLower();
}

std::optional<QString> pinCodeError(const QString &text)
{
    // The pattern must cover the whole text: "560001" passes, "5600011" and a blank do not.
    static const QRegularExpression sixDigits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{6}")));
    if (sixDigits.match(text.trimmed()).hasMatch())
        return std::nullopt;
    return QStringLiteral("Enter a 6-digit PIN code");
}

} // namespace DesktopProfile
