/*
 * Turns the raw type, title and time strings of a thread into display texts, looks and cache keys.
 * Type strings are matched without regard to case against two alias tables, and the resulting kind
 * picks labels, fallback titles and the keys to try. Titles go through _displayTitle, which takes
 * the first candidate that _isGenericTitle does not reject. Times go through readIso and are then
 * worded by their distance from the caller's "now". Nothing here changes state between calls: the
 * tables and patterns are constant.
 */
#include "app/screen/chat/support_thread_rules.h"

#include "app/models/chat/chatmodels.h"
#include "app/screen/chat/chat_text.h"
#include "app/theme/phone_palette.h"

#include <QRegularExpression>

namespace SupportThreadRules {

namespace {

// Entries must be lower case, because lookups lower the type first. The same aliases are spelled
// out again in _candidateContextKeys, so a new one belongs in both places.
const QStringList videoTypes { "course doubt", "video package", "video course" };
const QStringList testTypes { "test series doubt", "test series", "test package" };

// Fixed English names, independent of the system's locale, indexed by month number minus one.
const QStringList monthNames { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

// An ISO 8601 reading, with the first blank taken as the date-time separator when the text as given
// does not read. Zoned times come back in local time; times without a zone as written.
std::optional<QDateTime> readIso(const QString &text)
{
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid()) {
        QString joined = text;
        if (const qsizetype blank = joined.indexOf(QLatin1Char(' ')); blank >= 0) {
            joined[blank] = QLatin1Char('T');
            moment = QDateTime::fromString(joined, Qt::ISODateWithMs);
        }
    }
    if (!moment.isValid())
        return std::nullopt;
    // Text ending in "Z" or an offset reads as a non-local time; converting it lets the callers
    // compare its date with the local day.
    if (moment.timeSpec() != Qt::LocalTime)
        moment = moment.toLocalTime();
    return moment;
}

QString clock(const QTime &time)
{
    // Hours 0 and 12 both leave remainder 0 and must show as 12: 00:05 becomes "12:05 AM" and
    // 13:07 becomes "1:07 PM".
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString dayMonth(const QDate &date)
{
    return QStringLiteral("%1 %2").arg(date.day()).arg(monthNames[date.month() - 1]);
}

QString dayMonthYear(const QDate &date)
{
    return QStringLiteral("%1 %2").arg(dayMonth(date)).arg(date.year());
}

} // namespace

// An empty or unknown type falls through to other, so callers need no check of their own.
ThreadKind kindOf(const QString &type)
{
    const QString t = type.trimmed().toLower();
    if (videoTypes.contains(t))
        return ThreadKind::videoCourse;
    if (testTypes.contains(t))
        return ThreadKind::testSeries;
    return ThreadKind::other;
}

KindLook lookOf(const QString &type)
{
    const QString t = type.toLower();
    if (videoTypes.contains(t))
        return { KitIcon(IconName::playArrow, true), PhonePalette::skyDeep, PhonePalette::skyTint };
    if (testTypes.contains(t))
        return { KitIcon(IconName::quiz, true), PhonePalette::violetDeep, PhonePalette::violetTint };
    return { KitIcon(IconName::supportAgent, true), QColor::fromRgba(0xFFEA580C), QColor::fromRgba(0xFFFFF7ED) };
}

namespace {

// One text per kind; the other kind's text is given.
QString byKind(const QString &type, const char *video, const char *test, const QString &other)
{
    switch (kindOf(type)) {
    case ThreadKind::videoCourse:
        return QString::fromLatin1(video);
    case ThreadKind::testSeries:
        return QString::fromLatin1(test);
    case ThreadKind::other:
        break;
    }
    return other;
}

} // namespace

QString _typeLabel(const QString &type)
{
    return byKind(type, "Video course", "Test series", type);
}

// An empty result means that the kind has no title of its own; _displayTitle tests for that.
QString _typeTitleFallback(const QString &type)
{
    return byKind(type, "Video Course Doubt", "Test Series Doubt", QString());
}

QString threadSubtitle(const QString &type)
{
    return byKind(type, "Video course doubt", "Test series doubt", type);
}

QString _normalizeCacheType(const QString &type)
{
    // A whole run of other characters becomes one underscore, so "Test Series - Doubt" gives
    // "test_series_doubt". Spellings that differ only in case or punctuation share a key.
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString key = type.toLower();
    key.replace(others, QStringLiteral("_"));
    return key;
}

// Lists the keys under which a title may be stored, the row's own type first and then the aliases
// of its kind. Type "Course Doubt" with ref_id 7 gives chat_context_course_doubt_7,
// chat_context_video_package_7 and chat_context_video_course_7. A missing or non-positive ref_id
// gives no keys, and neither does a blank type.
QStringList _candidateContextKeys(const ChatListModel &row)
{
    if (!row.ref_id || *row.ref_id < 1)
        return {};
    const QString type = row.type.value_or(QString());
    QStringList types { type };
    const auto addAll = [&types](const QStringList &more) {
        for (const QString &t : more)
            if (!types.contains(t))
                types.append(t);
    };
    if (kindOf(type) == ThreadKind::videoCourse)
        addAll({ "Course Doubt", "Video Package", "Video Course" });
    else if (kindOf(type) == ThreadKind::testSeries)
        addAll({ "Test Series Doubt", "Test Series", "Test Package" });
    QStringList keys;
    for (const QString &t : types)
        if (!t.trimmed().isEmpty())
            keys.append(QStringLiteral("chat_context_") + _normalizeCacheType(t) + QLatin1Char('_')
                + QString::number(*row.ref_id));
    return keys;
}

// Key into the rememberedTitles map that _displayTitle reads, so whoever fills that map must use
// this function too. A missing ref_id counts as 0.
QString _cacheMapKey(const ChatListModel &row)
{
    return _normalizeCacheType(row.type.value_or(QString())) + QLatin1Char('_') + QString::number(row.ref_id.value_or(0));
}

bool _isGenericTitle(const QString &title, const QString &type)
{
    static const QStringList generic { "kestovar admin", "admin", "course doubt", "test series doubt", "video package",
        "video course", "test series", "test package" };
    const QString t = title.trimmed().toLower();
    // Blank titles count as generic, which spares _displayTitle a separate check for missing
    // values.
    return t.isEmpty() || t == type.trimmed().toLower() || generic.contains(t);
}

QString _displayTitle(const ChatListModel &row, const QHash<QString, QString> &rememberedTitles)
{
    const QString type = row.type.value_or(QString());
    // The order is the preference: the row's context title, then the remembered one, then its
    // name. With type "Course Doubt", no stored titles and the name "Admin", all three are
    // rejected and the result is "Video Course Doubt".
    for (const QString &candidate : { row.context_title.value_or(QString()).trimmed(),
             rememberedTitles.value(_cacheMapKey(row)).trimmed(), row.name.value_or(QString()).trimmed() }) {
        if (!_isGenericTitle(candidate, type))
            return candidate;
    }
    const QString fallback = _typeTitleFallback(type);
    return fallback.isEmpty() ? QStringLiteral("Admin") : fallback;
}

// Gives the shortest wording that is still clear. With now on 3 Mar 2025, the same day shows a
// clock time, 2 Mar "Yesterday", 10 Jan "10 Jan" and 30 Dec 2024 "30 Dec 2024". The date of now is
// used as it stands, so it should be in local time like the parsed moment.
QString listTime(const QString &raw, const QDateTime &now)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return QString();
    const std::optional<QDateTime> moment = readIso(text);
    if (!moment)
        return ChatTimeFormatter::format(text);
    const QDate day = moment->date();
    const QDate today = now.date();
    if (day == today)
        return clock(moment->time());
    // Tested before the year, so on 1 January the day before still reads "Yesterday".
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");
    if (day.year() == today.year())
        return dayMonth(day);
    return dayMonthYear(day);
}

// Unlike listTime, this keeps the clock time for older days and has no "Yesterday": the day before
// shows as "2 Mar, 4:05 PM".
QString threadTime(const QString &raw, const QDateTime &now)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return QString();
    const std::optional<QDateTime> moment = readIso(text);
    if (!moment)
        return ChatTimeFormatter::format(text);
    const QDate day = moment->date();
    const QString time = clock(moment->time());
    if (day == now.date())
        return time;
    if (day.year() == now.date().year())
        return dayMonth(day) + QStringLiteral(", ") + time;
    return dayMonthYear(day) + QStringLiteral(", ") + time;
}

bool isPlaceholderText(const QString &text)
{
    const QString t = text.toLower();
    return t == QLatin1String("image") || t == QLatin1String("[image]") || t == QLatin1String("attachment");
}

bool isPictureAttachment(const QString &kind, const QString &url)
{
    // The extension must end the address or be followed by a query: "a.JPG?x=1" matches, "a.pngx"
    // does not. A kind containing "image", such as "image/jpeg", is enough without any extension.
    static const QRegularExpression pictureExtension(
        QStringLiteral("\\.(png|jpe?g|webp|gif)(\\?|$)"), QRegularExpression::CaseInsensitiveOption);
    return kind.toLower().contains(QLatin1String("image")) || pictureExtension.match(url).hasMatch();
}

} // namespace SupportThreadRules
