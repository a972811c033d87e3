/*
 * Stateless rules for hosted videos: checks on ids and positions, parsing of YouTube links, speed
 * labels, and script text for the Bunny page. The script builders only return strings; the caller
 * runs them. Input that does not fit yields an empty string, false or speed 1 rather than an
 * error.
 */
#include "app/screen/videoscreen/hosted_video_rules.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace {

const QRegularExpression &idPattern()
{
    // Static, so the pattern is built once and shared by later calls.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{11}$"));
    return pattern;
}

bool isYoutubeHost(const QString &host)
{
    const QString lower = host.toLower();
    // The leading dot in the suffix tests admits real subdomains only; a host that merely ends in
    // the same letters fails.
    return lower == QLatin1String("youtube.com") || lower.endsWith(QLatin1String(".youtube.com"))
        || lower == QLatin1String("youtube-nocookie.com") || lower.endsWith(QLatin1String(".youtube-nocookie.com"));
}

QString validId(const QString &candidate)
{
    return idPattern().match(candidate).hasMatch() ? candidate : QString();
}

} // namespace

bool HostedVideoRules::isTracked(std::optional<qint64> contentId, std::optional<qint64> packageId)
{
    // A missing id counts as 0 and so fails: content 5 without a package is not tracked.
    return contentId.value_or(0) >= 1 && packageId.value_or(0) >= 1;
}

bool HostedVideoRules::resumes(qint64 seconds)
{
    return seconds > 10;
}

QString HostedVideoRules::youtubeId(const QString &link)
{
    const QString trimmed = link.trimmed();
    if (idPattern().match(trimmed).hasMatch())
        return trimmed;
    // Without a scheme QUrl would read the host as part of the path, so https is put in front.
    QUrl url(trimmed.contains(QLatin1String("://")) ? trimmed : QStringLiteral("https://") + trimmed);
    if (!url.isValid())
        return {};
    const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString host = url.host().toLower();
    if (host == QLatin1String("youtu.be") || host == QLatin1String("www.youtu.be"))
        return segments.isEmpty() ? QString() : validId(segments.first());
    if (!isYoutubeHost(host))
        return {};
    // The watch form carries the id in the v query item; the forms below carry it as the second
    // path segment.
    if (!segments.isEmpty() && segments.first() == QLatin1String("watch"))
        return validId(QUrlQuery(url).queryItemValue(QStringLiteral("v")));
    if (segments.size() >= 2
        && (segments.first() == QLatin1String("shorts") || segments.first() == QLatin1String("embed")
            || segments.first() == QLatin1String("live") || segments.first() == QLatin1String("v")))
        return validId(segments.at(1));
    return {};
}

QString HostedVideoRules::speedLabel(double speed)
{
    // Whole speeds drop the decimals: 2.0 gives "2x", while 1.25 falls through to "1.25x".
    if (std::floor(speed) == speed)
        return QString::number(qint64(speed)) + QLatin1Char('x');
    return QString::number(speed, 'g', 4) + QLatin1Char('x');
}

double HostedVideoRules::storedSpeed(std::optional<double> stored)
{
    // Exact match against the list: 1.5 is kept, but 3.0 or a missing value gives 1.
    if (stored && speeds.contains(*stored))
        return *stored;
    return 1.0;
}

QString HostedVideoRules::bunnySeekScript(qint64 seconds)
{
    // The fallback changes the frame's address, which reloads it, so it is skipped if the address
    // already contains "t=". For 95 seconds it appends t=95 after "&" or "?", depending on whether
    // a query exists.
    return QStringLiteral("(function(s){"
                          "if (typeof window.bunnySeek === 'function') { window.bunnySeek(s); return; }"
                          "var f = document.querySelector('iframe');"
                          "if (f && f.src.indexOf('t=') < 0) {"
                          " f.src = f.src + (f.src.indexOf('?') >= 0 ? '&' : '?') + 't=' + s; }"
                          "})(%1);")
        .arg(seconds);
}

QString HostedVideoRules::bunnySpeedScript(double speed)
{
    // arg() writes the number with a decimal point whatever the user's locale, so 1.25 stays a
    // valid script number.
    return QStringLiteral("(function(r){"
                          "if (typeof window.bunnySetSpeed === 'function') { window.bunnySetSpeed(r); return; }"
                          "var f = document.querySelector('iframe');"
                          "if (!f || !f.contentWindow) return;"
                          "var origin = '';"
                          "try { origin = new URL(f.src).origin; } catch (e) { return; }"
                          "f.contentWindow.postMessage(JSON.stringify({event: 'playbackRate', rate: r}), origin);"
                          "})(%1);")
        .arg(speed);
}
