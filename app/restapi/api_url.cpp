/*
 * Builds the addresses that the REST calls use and turns stored media paths into full links. The
 * builders join a relative path to one base, which comes from an environment variable when that
 * holds an acceptable address and from the built-in host otherwise. The base is worked out again
 * on each call and ends in a slash, so the paths added to it must not begin with one. Outside text
 * passes through an encoding step before it becomes a path segment. Apart from the addresses, a
 * separate check decides whether a download really is a PDF and supplies the message to show if
 * not.
 */
#include "app/restapi/api_url.h"

#include "app/restapi/rest_log.h"
#include "platform/launcher/loopback_host.h"

#include <QUrl>

#ifndef KESTOVAR_BACKEND_HOST
// A build may define its own value. It must be a string literal holding the host alone, since
// base() adds the scheme and "/api/".
#define KESTOVAR_BACKEND_HOST "api.kestovar.example"
#endif

namespace {

std::optional<QString> baseFromEnvironment()
{
    const QString value = qEnvironmentVariable("KESTOVAR_API_BASE").trimmed();
    if (value.isEmpty())
        return std::nullopt;
    // Strict parsing rejects a malformed address instead of repairing it. A rejected value falls
    // back to the built-in host, and the log mentions it once per run, although this check runs
    // for every address built.
    const QUrl url(value, QUrl::StrictMode);
    const bool allowed = url.isValid() && !url.host().isEmpty() && isHttpsOrLoopbackHttp(url);
    if (!allowed) {
        static bool warned = false;
        if (!warned) {
            warned = true;
            restLog("ApiUrl", QStringLiteral("KESTOVAR_API_BASE ignored: https, or http to a loopback host only"));
        }
        return std::nullopt;
    }
    return value.endsWith(QLatin1Char('/')) ? value : value + QLatin1Char('/');
}

// One path segment: every reserved character percent-encoded, and "." / ".." cannot step up.
QString pathSegment(const QString &text)
{
    // Percent-encoding leaves dots alone because they are unreserved, so these two names are
    // handled by hand: ".." becomes "%2E%2E". Other text takes the line below, where "a/b" becomes
    // "a%2Fb".
    if (text == QLatin1String(".") || text == QLatin1String(".."))
        return QString(text).replace(QLatin1Char('.'), QLatin1String("%2E"));
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

QString ApiUrl::base()
{
    if (auto fromEnvironment = baseFromEnvironment())
        return *fromEnvironment;
    return QStringLiteral("https://") + QStringLiteral(KESTOVAR_BACKEND_HOST) + QStringLiteral("/api/");
}

QString ApiUrl::endpoint(const char *path)
{
    return base() + QString::fromLatin1(path);
}

QString ApiUrl::testPackageTopics(qint64 packageId)
{
    return base() + QStringLiteral("package/%1/topics").arg(packageId);
}

QString ApiUrl::testPackageSubTopics(qint64 topicId, qint64 packageId)
{
    QString url = base() + QStringLiteral("topic/%1/sub-topics").arg(topicId);
    // Zero or a negative id means no package, and the query is left out. Topic 7 with package 3
    // gives "topic/7/sub-topics?package_id=3".
    if (packageId >= 1)
        url += QStringLiteral("?package_id=%1").arg(packageId);
    return url;
}

QString ApiUrl::testPackageContents(qint64 subTopicId, qint64 packageId)
{
    QString url = base() + QStringLiteral("sub-topic/%1/contents").arg(subTopicId);
    if (packageId >= 1)
        url += QStringLiteral("?package_id=%1").arg(packageId);
    return url;
}

QString ApiUrl::liveClassJoin(qint64 liveClassId)
{
    return base() + QStringLiteral("live-classes/%1/join").arg(liveClassId);
}

std::optional<QString> ApiUrl::contentLibrary(const QString &libraryKey)
{
    // An empty key would otherwise address "content-libraries/" itself, so the caller gets nothing
    // and has to handle that.
    if (libraryKey.isEmpty())
        return std::nullopt;
    return base() + QStringLiteral("content-libraries/") + pathSegment(libraryKey);
}

QString ApiUrl::contentLibraryFolder(qint64 folderId)
{
    return base() + QStringLiteral("content-library-folders/%1").arg(folderId);
}

QString ApiUrl::communityPostDetail(qint64 postId)
{
    return base() + QStringLiteral("community/posts/%1").arg(postId);
}

std::optional<QString> ApiUrl::informationPage(const QString &slug)
{
    // The slug sits directly under the base, so an empty one would yield the bare base address.
    if (slug.isEmpty())
        return std::nullopt;
    return base() + pathSegment(slug);
}

// Full http or https links come back unchanged apart from trimming, and links starting with "//"
// gain https. Anything else is taken as a path on the API's host. Missing or blank input gives an
// empty string.
QString ApiUrl::resolveMediaUrl(const std::optional<QString> &value)
{
    if (!value)
        return {};
    QString text = value->trimmed();
    if (text.isEmpty())
        return {};
    const QUrl parsed(text, QUrl::StrictMode);
    if (parsed.isValid() && (parsed.scheme() == QLatin1String("http") || parsed.scheme() == QLatin1String("https")))
        return text;
    if (text.startsWith(QLatin1String("//")))
        return QStringLiteral("https:") + text;

    QString path = text;
    // Different spellings are brought to one form first: "\storage\a.jpg" becomes
    // "/storage/a.jpg", then "storage/a.jpg", then "a.jpg", and ends as "/storage/a.jpg". The
    // slashes must be turned before the prefix tests, which look for forward slashes only. A path
    // under "uploads/" keeps its place at the root.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (path.startsWith(QLatin1String("storage/")))
        path.remove(0, 8);
    path = path.startsWith(QLatin1String("uploads/")) ? QLatin1Char('/') + path : QStringLiteral("/storage/") + path;

    // Only scheme, host and port are wanted from the base; setPath below replaces its "/api/"
    // path.
    QUrl url(base());
    if (url.host().isEmpty())
        return text;
    // Tolerant mode keeps valid %xx escapes and encodes what a path cannot hold (spaces, "?", "#").
    url.setPath(path, QUrl::TolerantMode);
    return url.toString(QUrl::FullyEncoded | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// Returns nothing when the body looks like a PDF, otherwise the message for the student. The body
// is examined only for a 2xx status, since a success reply can still carry an error page.
std::optional<QString> pdfResponseError(int status, QByteArrayView body)
{
    if (status == 403)
        return QStringLiteral("PDF access expired or was denied. Return to the course and try again.");
    if (status == 404)
        return QStringLiteral("This PDF is no longer available.");
    if (status >= 200 && status <= 299) {
        // The marker may start at any of the first 1024 offsets, so a few leading bytes are
        // tolerated. Taking 4 from the size leaves room for all five marker bytes: a 10-byte body
        // allows offsets 0 to 5. Below five bytes the bound is zero or negative and the loop does
        // not run.
        const qsizetype end = std::min<qsizetype>(body.size() - 4, 1024);
        for (qsizetype offset = 0; offset < end; ++offset) {
            if (body.sliced(offset).startsWith("%PDF-"))
                return std::nullopt;
        }
        return QStringLiteral("The server did not return a valid PDF. Please try again.");
    }
    return QStringLiteral("The PDF could not be loaded (HTTP %1).").arg(status);
}
