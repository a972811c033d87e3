#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The small HTML documents the web-view players of both layouts load: each embeds a provider's hosted
// player in a full-window frame and, for Vimeo and Bunny Stream, drives it and reports to the app
// through window.desktopBridge ("DesktopProgress", "DesktopEnded", "DesktopDebug"), offering
// window.desktopSeek and window.desktopStart back. Pure text functions, plus the reading of the
// pages' progress messages.
class HostedPlayerPages
{
public:
    HostedPlayerPages() = delete;

    // Hosts of the hosted players.
    static constexpr const char *youtubeEmbedHost = "www.youtube.com";
    static constexpr const char *youtubeShortHost = "youtu.be";
    static constexpr const char *vimeoPlayerHost = "player.vimeo.com";
    static constexpr const char *bunnyPlayerHost = "player.mediadelivery.net";
    static constexpr const char *bunnyEmbedHost = "iframe.mediadelivery.net";
    static constexpr const char *bunnyAssetHost = "assets.mediadelivery.net";

    static QString _buildGenericHtml(const QString &address);
    static QString _buildYoutubeHtml(const QString &address);
    static QString _buildVimeoHtml(const QString &address);
    static QString _buildBunnyHtml(const QString &address);

    static QString _extractYoutubeId(const QString &address);
    static QString _extractVimeoId(const QString &address);
    static QString _bunnyPlayerUrl(const QString &address);
    // _bunnyPlayerUrl plus a "desktop_session" parameter of the clock's milliseconds, so the frame is
    // never served from a cache.
    static QString _cacheSafeBunnyUrl(const QString &address);
    static QString _htmlAttr(const QString &text);

    // The origin every page is loaded under (the backend's), so the bridge hears only that page.
    static QUrl pageBaseUrl();
    // The page with one more script at the end of its body.
    static QString withScript(const QString &html, const QString &script);

    // The page cannot see why its player frame failed (the frame then shows the engine's own error
    // page): this check asks the frame's address itself (frameAddress, else the page's player frame)
    // and reports a request that cannot be made at all (no connection, no name) as a "DesktopDebug"
    // message that isUnreachableReport() recognises. The Vimeo and Bunny pages send the same report
    // when their player never arrives (a web page in place of the player's script or frame).
    static QString withReachCheck(const QString &html, const QString &frameAddress = {});
    static bool isUnreachableReport(const QString &debugText);

    // A "DesktopProgress" argument: "position,duration". The position is none when the page sent no
    // number; the duration 0 when it sent none. None for any other shape or a value that is not finite.
    struct Progress {
        std::optional<qint64> watched;
        qint64 total = 0;
    };
    static std::optional<Progress> parseProgress(const QString &text);

    // Whether the host is the domain or one of its sub-domains (never a mere substring match).
    static bool hostIsOrUnder(const QString &host, const QString &domain);
};
