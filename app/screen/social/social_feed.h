#pragma once

#include "platform/json/json_fwd.h"

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

enum class _SocialPlatform { youtube, instagram };

// One row of the academy's channel table.
struct _SocialChannel {
    QString name;
    QString handle;
    _SocialPlatform platform = _SocialPlatform::youtube;
    QString url;
    QString label;
    QColor accent;
    std::optional<QString> channelId;
    std::optional<QString> username;
    std::optional<QString> filterKey;
};

struct _SocialVideo {
    QString title;
    QString channel;
    QString videoId;
    std::optional<QString> link;
    std::optional<QDateTime> published;
    std::optional<QString> views;

    QString thumbnailUrl() const;
    QString watchUrl() const;
    QString openUrl() const;
};

struct _SocialPost {
    QString title;
    QString account;
    QString postUrl;
    QColor accent;
    QString channelKey;
    QString thumbnailUrl;
    std::optional<QDateTime> published;

    static _SocialPost fromApi(const Json &item);
};

// The academy's channels and the entries shown when a source cannot be read (social_channels.cpp,
// which a deployment replaces with its own).
namespace SocialChannels {
const QList<_SocialChannel> &videoRows();
const QList<_SocialChannel> &imageRows();
const QList<_SocialVideo> &fallbackVideos();
const QList<_SocialPost> &fallbackPosts();
} // namespace SocialChannels

// What one gathering found: videos newest first and the posts in the backend's order.
struct SocialGathering {
    QList<_SocialVideo> videos;
    QList<_SocialPost> posts;
};

// Reads the outside sites' public feeds and the backend's post list. Every loader ends in a list or
// nothing and never throws: an unreadable source gives its fallback entries.
class _SocialFeed
{
public:
    static constexpr int feedTimeLimitMs = 8000;
    static constexpr int postsTimeLimitMs = 10000;
    static constexpr qsizetype maxBodyBytes = 2 * 1024 * 1024;
    static const char userAgent[];

    static QCoro::Task<SocialGathering> _loadAll();
    static QCoro::Task<QList<_SocialVideo>> _loadLatestYoutubeVideosForChannel(_SocialChannel row);
    static QCoro::Task<std::optional<QString>> _resolveYoutubeChannelId(QString pageUrl);
    static QCoro::Task<QList<_SocialPost>> _loadInstagramPosts();
    static QCoro::Task<std::optional<QString>> _loadInstagramThumbnail(QString postUrl);

    // The entries of a channel feed body (at most 6 of the first 8 entries), empty when none reads.
    static QList<_SocialVideo> _videosFromFeed(const QByteArray &body, const QString &channel);
    // The posts of a reply body; empty when its shape holds none (the caller falls back).
    static QList<_SocialPost> _postsFromReply(const QByteArray &body);
    static std::optional<QString> _channelIdFromPage(const QString &body);
    static std::optional<QString> _thumbnailFromPage(const QString &body);
    static QString _xmlText(const QString &text, const QString &name);
    static QString _decodeXml(QString text);
    static QList<_SocialVideo> _fallbackVideosForChannel(const _SocialChannel &row);
    // Newest first; undated entries count as 1 January 2000, equal ones keep their order.
    static void _sortNewestFirst(QList<_SocialVideo> &videos);
    static std::optional<QDateTime> _readTime(const QString &text);
};
