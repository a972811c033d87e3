#pragma once

#include "app/desktop/media/desktop_media_manifest.h"

#include <QString>

// How a lesson is played, and the rule that decided it.
struct DesktopPlaybackPlan {
    DesktopPlaybackKind kind = DesktopPlaybackKind::externalBrowser; // never unknown
    DesktopMediaSource source;
    QString reason;

    bool operator==(const DesktopPlaybackPlan &other) const = default;
};

// Chooses the player for a lesson from its manifest: the native player for media files, playlists and
// saved files, the web-view player for hosted videos, else the browser. Stateless and shared.
class DesktopPlaybackStrategy
{
public:
    static const DesktopPlaybackStrategy &instance();

    DesktopPlaybackPlan resolve(const DesktopLessonMediaManifest &manifest) const;

    // The routing line of the diagnostics: kind, provider, reason, host and the lesson title ("-" when none).
    static QString routingLine(const DesktopPlaybackPlan &plan, const QString &title);

private:
    static DesktopMediaSource _preferredSource(const DesktopLessonMediaManifest &manifest);
};
