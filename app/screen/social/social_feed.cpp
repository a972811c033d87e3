/*
 * Loads videos and posts for the social hub and puts fallback entries in place of a failed or
 * empty reply. _loadAll starts three channel loads and one post load together, waits for them and
 * sorts the videos. A channel load takes the kept id or finds one on the channel's page, then
 * picks the feed's entries out with regular expressions. The post load reads a JSON reply that may
 * have several shapes. A post's thumbnail is a separate request, made from the post's own page.
 */
#include "app/screen/social/social_feed.h"

#include "app/restapi/api_url.h"
#include "app/restapi/application_network.h"
#include "app/restapi/http_exchange.h"
#include "app/screen/social/social_hosts.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>

// Sent only when a web page is read for a channel id or a thumbnail; the feed and the posts
// request go without it.
const char _SocialFeed::userAgent[]
    = "Mozilla/5.0 (Linux; Android 13) AppleWebKit/537.36 Chrome/120 Mobile Safari/537.36";

namespace {

QNetworkAccessManager &network()
{
    // The QPointer becomes null if the manager is destroyed, so a later call does not pass on a
    // dangling pointer.
    static QPointer<QNetworkAccessManager> manager;
    return applicationNetwork(manager);
}

// One plain GET: no token, no cache, no redirects (a redirect could leave the vetted host).
// headerName empty: no header of our own.
QCoro::Task<HttpResult> plainGet(QUrl url, QByteArray headerName, QByteArray headerValue, int limitMs)
{
    // The arguments are taken by value because the coroutine can outlive the caller's expressions;
    // its frame keeps the copies while it waits.
    QNetworkRequest request(url);
    // A redirect comes back as its own 3xx status, which isOk turns down, so it ends like any
    // failed request.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    if (!headerName.isEmpty())
        request.setRawHeader(headerName, headerValue);
    auto sendHttpTask
        = sendHttp(network(), request, "GET", {}, std::chrono::milliseconds(limitMs), _SocialFeed::maxBodyBytes);
    co_return co_await std::move(sendHttpTask);
}

// Only a complete reply with status 200 counts. Other 2xx statuses and bodies over the size limit
// are failures too.
bool isOk(const HttpResult &result)
{
    return result.arrived && !result.bodyTooLarge && result.status == 200;
}

// The pointer leads into a static list and stays valid. Unknown keys give null, and rows without a
// key are passed over.
const _SocialChannel *imageRowFor(const QString &key)
{
    for (const _SocialChannel &row : SocialChannels::imageRows())
        if (row.filterKey && *row.filterKey == key)
            return &row;
    return nullptr;
}

// Without a match the captured text is empty, so callers test for emptiness instead of asking
// whether the pattern matched.
QString firstGroup(const QRegularExpression &pattern, const QString &text)
{
    return pattern.match(text).captured(1);
}

// A missing field and a JSON null both give empty text; other values are turned into text, so a
// number is accepted where a string is usual.
QString textOf(const Json &item, const char *key)
{
    const auto it = item.find(key);
    if (it == item.end() || it->is_null())
        return {};
    return jsonTextForm(*it);
}

} // namespace

// Percent-encoding keeps the id within one path segment: "a/b" becomes "a%2Fb" and adds no further
// level.
QString _SocialVideo::thumbnailUrl() const
{
    return SocialHosts::thumbnailBase() + QStringLiteral("/vi/") + QString::fromLatin1(QUrl::toPercentEncoding(videoId))
        + QStringLiteral("/hqdefault.jpg");
}

QString _SocialVideo::watchUrl() const
{
    QUrl url(SocialHosts::videoBase() + QStringLiteral("/watch"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("v"), videoId);
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

// A set link wins. The made-up fallback entry relies on this to open its channel instead of the
// video whose id it borrowed.
QString _SocialVideo::openUrl() const
{
    return link ? *link : watchUrl();
}

_SocialPost _SocialPost::fromApi(const Json &item)
{
    _SocialPost post;
    post.channelKey = textOf(item, "channel_key");
    post.account = textOf(item, "channel_name").trimmed();
    const _SocialChannel *row = imageRowFor(post.channelKey);
    // An unknown key borrows the first row's look, but channelKey keeps the value from the reply.
    const _SocialChannel &chosen = row ? *row : SocialChannels::imageRows().first();
    if (post.account.isEmpty())
        post.account = chosen.handle;
    post.accent = chosen.accent;
    post.title = textOf(item, "title");
    post.postUrl = textOf(item, "post_url");
    post.thumbnailUrl = textOf(item, "thumbnail_url");
    // created_at is read only when published_at is absent; a published_at of null leaves the post
    // undated.
    const auto published = item.find("published_at");
    const QString when = published != item.end() ? textOf(item, "published_at") : textOf(item, "created_at");
    post.published = _SocialFeed::_readTime(when);
    return post;
}

// Tries the form with milliseconds first and the plain one next. Empty or unreadable text gives no
// value instead of an invalid time.
std::optional<QDateTime> _SocialFeed::_readTime(const QString &text)
{
    QDateTime time = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// Returns the trimmed text of the first such element, or empty text. The opening tag must have no
// attributes, and "title" does not match "<media:title>". The lazy match stops at the first
// closing tag, and [\s\S] lets it run across lines.
QString _SocialFeed::_xmlText(const QString &text, const QString &name)
{
    const QString escaped = QRegularExpression::escape(name);
    const QRegularExpression pattern(QStringLiteral("<") + escaped + QStringLiteral(">([\\s\\S]*?)</") + escaped
        + QStringLiteral(">"));
    return pattern.match(text).captured(1).trimmed();
}

QString _SocialFeed::_decodeXml(QString text)
{
    // Each entity once, in this order: "&amp;lt;" ends as "<", "&amp;amp;" as "&amp;".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    return text;
}

QList<_SocialVideo> _SocialFeed::_videosFromFeed(const QByteArray &body, const QString &channel)
{
    static const QRegularExpression entryPattern(QStringLiteral("<entry>([\\s\\S]*?)</entry>"));
    static const QRegularExpression viewsPattern(QStringLiteral("<media:statistics[^>]*views=\"(\\d+)\""));
    const QString text = QString::fromUtf8(body);
    QList<_SocialVideo> videos;
    int read = 0;
    auto it = entryPattern.globalMatch(text);
    // The limit counts entries read, not kept: with 3 unusable ones among the first 8, the result
    // has 5 videos even if more entries follow.
    while (it.hasNext() && read < 8) {
        const QString entry = it.next().captured(1);
        ++read;
        _SocialVideo video;
        video.videoId = _xmlText(entry, QStringLiteral("yt:videoId"));
        video.title = _xmlText(entry, QStringLiteral("title"));
        // An entry without an id cannot be opened and one without a title has nothing to show, so
        // either is dropped.
        if (video.videoId.isEmpty() || video.title.isEmpty())
            continue;
        video.title = _decodeXml(video.title);
        video.published = _readTime(_xmlText(entry, QStringLiteral("published")));
        const QRegularExpressionMatch views = viewsPattern.match(entry);
        if (views.hasMatch())
            video.views = views.captured(1);
        video.channel = channel;
        videos << video;
    }
    // Two more entries are read than are kept, so up to two unusable ones still leave six.
    return videos.mid(0, 6);
}

// Gives the channel's own fallback videos or, if it has none, one entry that leads to its page.
// The result is never empty.
QList<_SocialVideo> _SocialFeed::_fallbackVideosForChannel(const _SocialChannel &row)
{
    QList<_SocialVideo> videos;
    for (const _SocialVideo &video : SocialChannels::fallbackVideos())
        if (video.channel == row.name)
            videos << video;
    if (!videos.isEmpty())
        return videos;
    _SocialVideo made;
    made.title = QStringLiteral("Open ") + row.name + QStringLiteral(" for latest videos and shorts");
    made.channel = row.name;
    // The borrowed id supplies only the picture, since the link set below decides what opens.
    made.videoId = SocialChannels::fallbackVideos().first().videoId;
    made.link = row.url;
    return { made };
}

QCoro::Task<std::optional<QString>> _SocialFeed::_resolveYoutubeChannelId(QString pageUrl)
{
    const QUrl url(pageUrl, QUrl::StrictMode);
    // The address is checked before any request; one that is not on the video site ends here
    // without a value.
    if (!SocialHosts::isOn(url, SocialHosts::videoBase()))
        co_return std::nullopt;
    auto plainGetTask = plainGet(url, QByteArray("User-Agent"), QByteArray(userAgent), feedTimeLimitMs);
    const HttpResult result = co_await std::move(plainGetTask);
    if (!isOk(result))
        co_return std::nullopt;
    co_return _channelIdFromPage(QString::fromUtf8(result.body));
}

std::optional<QString> _SocialFeed::_channelIdFromPage(const QString &body)
{
    // The host is escaped so that its dots match only dots. The id stops at a quote, "?" or "/",
    // so "/channel/UCabc/videos" gives "UCabc".
    const QString channelLink = QRegularExpression::escape(QStringLiteral("https://") + QUrl(SocialHosts::videoBase()).host())
        + QStringLiteral("/channel/(UC[^\"?/]+)");
    const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("\"channelId\":\"(UC[^\"]+)\"")),
        QRegularExpression(QStringLiteral("<meta itemprop=\"channelId\" content=\"(UC[^\"]+)\"")),
        QRegularExpression(channelLink),
    };
    // The order is the preference: the first pattern with a match decides, even if a later one
    // would find another id.
    for (const QRegularExpression &pattern : patterns) {
        const QString id = firstGroup(pattern, body);
        if (!id.isEmpty())
            return id;
    }
    return std::nullopt;
}

// The row is a copy, so it remains valid for the fallbacks after each wait.
QCoro::Task<QList<_SocialVideo>> _SocialFeed::_loadLatestYoutubeVideosForChannel(_SocialChannel row)
{
    std::optional<QString> id = row.channelId;
    // The extra page request is made only for a channel without a kept id.
    if (!id) {
        auto resolveYoutubeChannelIdTask = _resolveYoutubeChannelId(row.url);
        id = co_await std::move(resolveYoutubeChannelIdTask);
    }
    if (!id || id->isEmpty())
        co_return _fallbackVideosForChannel(row);
    QUrl url(SocialHosts::videoBase() + QStringLiteral("/feeds/videos.xml"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("channel_id"), *id);
    url.setQuery(query);
    auto plainGetTask = plainGet(url, {}, {}, feedTimeLimitMs);
    const HttpResult result = co_await std::move(plainGetTask);
    if (!isOk(result)) {
        qDebug().noquote() << QStringLiteral("[SocialFeed] channel feed unread status=%1").arg(result.status);
        co_return _fallbackVideosForChannel(row);
    }
    const QList<_SocialVideo> videos = _videosFromFeed(result.body, row.name);
    // A feed that arrives but has no usable entry is treated like a failed one, so the channel
    // still has something to show.
    co_return videos.isEmpty() ? _fallbackVideosForChannel(row) : videos;
}

// Accepts a bare list, {"data": [...]}, or a data object that holds the list under "instagram" or,
// failing that, "posts". An object without "data" gives no posts.
QList<_SocialPost> _SocialFeed::_postsFromReply(const QByteArray &body)
{
    try {
        Json list = Json::parse(body.constData(), body.constData() + body.size());
        if (list.is_object()) {
            const auto data = list.find("data");
            // The element lies inside list, so it is copied before list is overwritten.
            list = data != list.end() ? Json(*data) : Json();
        }
        if (list.is_object()) {
            const auto instagram = list.find("instagram");
            const auto posts = list.find("posts");
            list = instagram != list.end() ? Json(*instagram) : posts != list.end() ? Json(*posts) : Json();
        }
        QList<_SocialPost> out;
        if (!list.is_array())
            return out;
        for (const Json &item : list) {
            if (!item.is_object())
                continue;
            _SocialPost post = _SocialPost::fromApi(item);
            // A post without an address is left out.
            if (!post.postUrl.isEmpty())
                out << post;
        }
        return out;
    } catch (const std::exception &) {
        // Unreadable JSON drops the whole reply, including posts already converted, and the caller
        // then shows the fallbacks.
        return {};
    }
}

QCoro::Task<QList<_SocialPost>> _SocialFeed::_loadInstagramPosts()
{
    const QUrl url(ApiUrl::base() + QStringLiteral("social-posts?platform=instagram"));
    auto plainGetTask = plainGet(url, QByteArray("Content-Type"), QByteArray("application/json"), postsTimeLimitMs);
    const HttpResult result = co_await std::move(plainGetTask);
    if (!isOk(result))
        co_return SocialChannels::fallbackPosts();
    const QList<_SocialPost> posts = _postsFromReply(result.body);
    co_return posts.isEmpty() ? SocialChannels::fallbackPosts() : posts;
}

// The two attribute orders of the og:image tag are tried first, then the JSON field.
std::optional<QString> _SocialFeed::_thumbnailFromPage(const QString &body)
{
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("<meta property=\"og:image\" content=\"([^\"]+)\"")),
        QRegularExpression(QStringLiteral("<meta content=\"([^\"]+)\" property=\"og:image\"")),
        QRegularExpression(QStringLiteral("\"thumbnail_url\":\"([^\"]+)\"")),
    };
    for (const QRegularExpression &pattern : patterns) {
        QString address = firstGroup(pattern, body);
        if (address.isEmpty())
            continue;
        address.replace(QStringLiteral("\\u0026"), QStringLiteral("&"));
        address.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        address.replace(QStringLiteral("\\/"), QStringLiteral("/"));
        return address;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> _SocialFeed::_loadInstagramThumbnail(QString postUrl)
{
    const QUrl url(postUrl, QUrl::StrictMode);
    // Only the image-sharing site's own pages are fetched; any other address keeps the placeholder.
    if (!SocialHosts::isOn(url, SocialHosts::imageBase()))
        co_return std::nullopt;
    auto plainGetTask = plainGet(url, QByteArray("User-Agent"), QByteArray(userAgent), feedTimeLimitMs);
    const HttpResult result = co_await std::move(plainGetTask);
    if (!isOk(result))
        co_return std::nullopt;
    co_return _thumbnailFromPage(QString::fromUtf8(result.body));
}

void _SocialFeed::_sortNewestFirst(QList<_SocialVideo> &videos)
{
    // Undated videos count as from the start of 2000, which puts them behind anything newer. The
    // stable sort keeps them in channel order among themselves.
    const QDateTime undated(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime);
    std::stable_sort(videos.begin(), videos.end(), [&undated](const _SocialVideo &a, const _SocialVideo &b) {
        return a.published.value_or(undated) > b.published.value_or(undated);
    });
}

QCoro::Task<SocialGathering> _SocialFeed::_loadAll()
{
    const QList<_SocialChannel> &rows = SocialChannels::videoRows();
    // All four start at once (tasks run eagerly) and are awaited together.
    auto first = _loadLatestYoutubeVideosForChannel(rows[0]);
    auto second = _loadLatestYoutubeVideosForChannel(rows[1]);
    auto third = _loadLatestYoutubeVideosForChannel(rows[2]);
    auto posts = _loadInstagramPosts();
    SocialGathering gathering;
    // Awaiting in row order fixes the order of the list whichever reply comes first. The requests
    // overlap, so the total wait is about that of the slowest.
    gathering.videos = co_await std::move(first);
    gathering.videos += co_await std::move(second);
    gathering.videos += co_await std::move(third);
    gathering.posts = co_await std::move(posts);
    // Sorting has to wait until all three channels are in, as it mixes their videos by time.
    _sortNewestFirst(gathering.videos);
    co_return gathering;
}
