#include "app/screen/chat/live_chat_rules.h"

#include "app/theme/phone_palette.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>

namespace LiveChatRules {

QString userId(const std::optional<Profile> &profile, qint64 nowMs)
{
    QString raw;
    if (profile && profile->mobile && !profile->mobile->trimmed().isEmpty())
        raw = profile->mobile->trimmed();
    else if (profile && profile->email && !profile->email->trimmed().isEmpty())
        raw = profile->email->trimmed();
    else
        raw = QString::number(nowMs);
    // One "_" per UTF-16 unit outside the set, so a character beyond the basic plane gives two. Each
    // unit is judged by its code, never by matching it alone: half of a surrogate pair is not valid
    // text, a pattern finds nothing in it, and it would pass into the document id.
    const auto allowed = [](QChar unit) {
        const char16_t c = unit.unicode();
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
            || c == u'@' || c == u'.' || c == u'-';
    };
    QString result;
    result.reserve(raw.size());
    for (const QChar unit : raw)
        result += allowed(unit) ? unit : QChar(u'_');
    return result;
}

QString chatId(const QString &userId)
{
    return QStringLiteral("user_") + userId;
}

bool _hasStartedChat(const std::optional<QVariantMap> &data)
{
    if (!data)
        return false;
    const QVariant hasMessages = data->value(QStringLiteral("has_messages"));
    if (hasMessages.typeId() == QMetaType::Bool && hasMessages.toBool())
        return true;
    for (const char *key : { "last_message", "last_media_type", "last_sender" }) {
        const QVariant value = data->value(QString::fromLatin1(key));
        if (!value.isValid() || value.isNull())
            continue;
        if (!value.toString().trimmed().isEmpty())
            return true;
    }
    return false;
}

QString _dayLabel(const QDateTime &date, const QDateTime &now)
{
    const QDate day = date.toLocalTime().date();
    const QDateTime todayMidnight(now.toLocalTime().date(), QTime(0, 0), Qt::LocalTime);
    if (day == todayMidnight.date())
        return QStringLiteral("Today");
    // Midnight less a whole day of seconds: on the day the clocks change this lands an hour off midnight,
    // and the calendar day it falls on is the one called yesterday.
    if (day == todayMidnight.addSecs(-86400).date())
        return QStringLiteral("Yesterday");
    static const char *const months[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    return QStringLiteral("%1 %2 %3").arg(day.day()).arg(QLatin1String(months[day.month() - 1])).arg(day.year());
}

QString _formatTime(const std::optional<QDateTime> &timestamp)
{
    if (!timestamp || !timestamp->isValid())
        return QString();
    const QTime time = timestamp->toLocalTime().time();
    // The UI speaks English: 12-hour with AM or PM, unless the system asks for the 24-hour clock.
    const QLocale system = QLocale::system();
    const bool use24 = system.language() != QLocale::C
        && !system.timeFormat(QLocale::ShortFormat).contains(QLatin1Char('a'), Qt::CaseInsensitive);
    return QLocale(QLocale::English).toString(time, use24 ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AP"));
}

StatusTick _statusTick(const QString &status)
{
    StatusTick tick;
    tick.doubleTick = status != QLatin1String("sent");
    tick.color = status == QLatin1String("seen") ? PhonePalette::gold : PhonePalette::lavender;
    return tick;
}

PictureUpload pictureUpload(const QString &pickedPath, const QString &chatId, qint64 nowMs)
{
    PictureUpload result;
    // The name after the last folder separator, whichever the system writes.
    const qsizetype cut = std::max(pickedPath.lastIndexOf(QLatin1Char('\\')), pickedPath.lastIndexOf(QLatin1Char('/')));
    result.baseName = pickedPath.mid(cut + 1);
    const qsizetype dot = result.baseName.lastIndexOf(QLatin1Char('.'));
    result.extension = (dot >= 0 ? result.baseName.mid(dot + 1) : result.baseName).toLower();
    result.objectPath = QStringLiteral("chat_uploads/") + chatId + QLatin1Char('/') + QString::number(nowMs)
        + QLatin1Char('_') + result.baseName;
    result.contentType = QStringLiteral("image/") + result.extension;
    return result;
}

} // namespace LiveChatRules
