#pragma once

#include <QString>

// The small HTML documents the web-view player loads: each embeds a provider's hosted player in a
// full-window frame and, for Vimeo and Bunny Stream, drives it and reports to the app through
// window.desktopBridge ("DesktopProgress", "DesktopEnded", "DesktopDebug"), offering
// window.desktopSeek and window.desktopStart back. Pure text functions.
class DesktopWebPlayerPages
{
public:
    DesktopWebPlayerPages() = delete;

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

    // Whether the host is the domain or one of its sub-domains (never a mere substring match).
    static bool hostIsOrUnder(const QString &host, const QString &domain);
};
