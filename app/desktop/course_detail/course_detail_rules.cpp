/*
 * Turns raw course and lesson fields into what the course page shows, works out where a downloaded
 * video is stored, and checks a video address before its download starts. The text and number
 * helpers keep no state and answer unusable input with an empty string, zero or a fallback name
 * instead of failing. The address check is the exception: it is a coroutine that sends a HEAD
 * request and throws DownloadRefusal to stop the download, while finishing normally means go
 * ahead. Its time limit is the one piece of shared mutable state here.
 */
#include "app/desktop/course_detail/course_detail_rules.h"

#include "app/desktop/media/desktop_media_manifest.h"
#include "app/restapi/http_exchange.h"
#include "app/restapi/own_request.h"
#include "platform/storage/safe_path.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QNetworkRequest>

#include <algorithm>
#include <cmath>
#include <limits>

namespace DesktopCourseDetail {

namespace {

// Read at the moment a HEAD request is created, so a change affects later checks and not one
// already under way.
std::chrono::milliseconds g_headLimit = headTimeout;

std::optional<QDate> isoDate(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    // A space between date and time, as in "2024-03-05 10:20:30", is swapped for the "T" of ISO
    // 8601 and parsed again.
    if (!moment.isValid() && text.size() > 10 && text.at(10) == QLatin1Char(' '))
        moment = QDateTime::fromString(text.left(10) + QLatin1Char('T') + text.mid(11), Qt::ISODateWithMs);
    // The day is taken as written, without conversion to local time: "2024-03-05T23:30:00Z" stays
    // 5 March everywhere.
    if (moment.isValid())
        return moment.date();
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (day.isValid())
        return day;
    return std::nullopt;
}

QString titleOr(const std::optional<QString> &title, const QString &fallback)
{
    return title ? *title : fallback;
}

} // namespace

QString _courseDay(const QString &text)
{
    const std::optional<QDate> day = isoDate(text.trimmed());
    if (!day)
        return QString();
    // Fixed English names keep the text independent of the system locale. The index below is
    // within range because isoDate returns only valid dates, whose month is 1 to 12.
    static const char *const months[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    return QStringLiteral("%1 %2 %3").arg(day->day()).arg(QLatin1String(months[day->month() - 1])).arg(day->year());
}

QString _lessonDuration(const QString &text)
{
    const QString value = text.trimmed();
    bool whole = false;
    const qint64 seconds = value.toLongLong(&whole);
    // Text that is not a whole number, such as "12:30", is taken as already readable and returned
    // trimmed.
    if (!whole)
        return value;
    if (seconds <= 0)
        return QString();
    // Whole minutes, halves away from zero.
    const qint64 minutes = std::llround(static_cast<double>(seconds) / 60.0);
    // The choice is made on rounded minutes: 20 s rounds to 0 and is raised to "1 min", 90 s gives
    // "2 min", and 3599 s rounds to 60 and so reads "1 h".
    if (minutes < 60)
        return QString::number(std::max<qint64>(minutes, 1)) + QStringLiteral(" min");
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (rest == 0)
        return QString::number(hours) + QStringLiteral(" h");
    return QString::number(hours) + QStringLiteral(" h ") + QString::number(rest) + QStringLiteral(" min");
}

// Accepts plain seconds or a clock form: "1:02:03" gives 3600 + 120 + 3 = 3723 and "2:05" gives
// 125. A part that is not a number counts as 0, and any other number of parts gives 0.
int _durationSeconds(const QString &text)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        return 0;
    bool whole = false;
    const int seconds = value.toInt(&whole);
    if (whole)
        return seconds;
    const QStringList parts = value.split(QLatin1Char(':'));
    const auto part = [&parts](int index) { return parts.at(index).trimmed().toInt(); };
    if (parts.size() == 3)
        return part(0) * 3600 + part(1) * 60 + part(2);
    if (parts.size() == 2)
        return part(0) * 60 + part(1);
    return 0;
}

// A mixed lesson satisfies both this and _isPdfContent, so the two must not be treated as
// alternatives.
bool _hasVideoContent(const videocoursesmodel::Data &lesson)
{
    const DesktopContentKind kind = DesktopMediaCompatibility::contentKind(lesson);
    return kind == DesktopContentKind::video || kind == DesktopContentKind::mixed;
}

bool _isPdfContent(const videocoursesmodel::Data &lesson)
{
    const DesktopContentKind kind = DesktopMediaCompatibility::contentKind(lesson);
    return kind == DesktopContentKind::pdf || kind == DesktopContentKind::mixed;
}

double courseProgressFraction(const PurchasesModel &purchase)
{
    double value = purchase.progress.value_or(0.0);
    // NaN has to be caught first, since every comparison with it is false and it would pass
    // through the clamp.
    if (std::isnan(value))
        return 0.0;
    // Progress may come as a fraction or a percentage, told apart by size: 45 becomes 0.45, while
    // exactly 1 means complete, not one percent.
    if (value > 1.0)
        value /= 100.0;
    return std::clamp(value, 0.0, 1.0);
}

int courseProgressPercent(const PurchasesModel &purchase)
{
    return static_cast<int>(std::lround(courseProgressFraction(purchase) * 100.0));
}

QString _safeSegment(const QString &text)
{
    QString result = text;
    // Separators are replaced before anything else, so a title like "A/B" becomes "A_B" and cannot
    // add a folder level.
    for (const QChar c : { u'\\', u'/', u':', u'*', u'?', u'"', u'<', u'>', u'|' })
        result.replace(c, QLatin1Char('_'));
    result = result.trimmed();
    if (result.isEmpty())
        return QStringLiteral("Untitled");
    return SafePath::segment(result, QStringLiteral("Untitled"));
}

// With no sub-topic title, course "Math", lesson "Intro" and label "720p" give
// video_courses/Math/General/Intro_720p.mp4 under documents. The fallback names here cover only an
// absent title; one that is present but blank becomes "Untitled" in _safeSegment.
VideoDownloadPlace videoDownloadPlace(const QString &documents, const std::optional<QString> &courseTitle,
    const std::optional<QString> &subTopicTitle, const std::optional<QString> &lessonTitle, const QString &label)
{
    VideoDownloadPlace place;
    place.root = QDir(documents).filePath(QStringLiteral("video_courses"));
    const QString course = _safeSegment(titleOr(courseTitle, QStringLiteral("Course")));
    const QString subTopic = _safeSegment(titleOr(subTopicTitle, QStringLiteral("General")));
    place.folder = QDir::toNativeSeparators(QDir(place.root).filePath(course + QLatin1Char('/') + subTopic));
    place.fileName = _safeSegment(titleOr(lessonTitle, QStringLiteral("Lesson"))) + QLatin1Char('_') + label
        + QStringLiteral(".mp4");
    place.filePath = QDir::toNativeSeparators(QDir(place.folder).filePath(place.fileName));
    place.root = QDir::toNativeSeparators(place.root);
    return place;
}

void setHeadTimeoutForTest(std::chrono::milliseconds limit)
{
    // Zero or a negative limit restores the default.
    g_headLimit = limit.count() > 0 ? limit : headTimeout;
}

// The address is taken by value because the coroutine suspends and a reference could outlive the
// caller's string.
QCoro::Task<> validateVideoDownloadUrl(QString address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only web addresses are fetched: a file or custom scheme never reaches the downloader.
    if (!url.isValid() || scheme.isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        throw DownloadRefusal("Invalid video download URL.");

    QNetworkRequest request(url);
    request.setRawHeader("User-Agent",
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 "
        "Safari/537.36");
    request.setRawHeader("Accept", "video/mp4,video/*,*/*");
    auto sendHttpTask = sendHttp(OwnRequest::network(), request, QByteArrayLiteral("HEAD"), {}, g_headLimit,
        std::numeric_limits<qsizetype>::max());
    const HttpResult result = co_await std::move(sendHttpTask);
    if (!result.arrived) {
        // Media addresses reach the log without their query (signed links carry their key there).
        QString error = result.errorText;
        // The error text may quote the address in decoded or encoded spelling, so both are
        // replaced. A request that got no answer does not block the download.
        for (const QUrl::FormattingOptions form :
            { QUrl::FormattingOptions(QUrl::PrettyDecoded), QUrl::FormattingOptions(QUrl::FullyEncoded) })
            error.replace(url.toString(form), url.toString(form | QUrl::RemoveQuery));
        qDebug().noquote() << QStringLiteral("[DesktopDownload] HEAD preflight skipped: ") + error;
        co_return;
    }
    // Some servers refuse HEAD yet serve the same address to GET, so these two statuses prove
    // nothing about the download.
    if (result.status == 403 || result.status == 405) {
        qDebug().noquote()
            << QStringLiteral("[DesktopDownload] HEAD returned %1; continuing download attempt.").arg(result.status);
        co_return;
    }
    if (result.status >= 200 && result.status <= 399) {
        // A success status can still deliver a login or error page. The type is searched, not
        // compared, because it may carry a suffix such as "; charset=utf-8".
        if (QString::fromLatin1(result.contentType).toLower().contains(QLatin1String("text/html")))
            throw DownloadRefusal("Download link opened a web page instead of video.");
        co_return;
    }
    throw DownloadRefusal(QStringLiteral("Download link returned HTTP %1.").arg(result.status).toStdString());
}

} // namespace DesktopCourseDetail
