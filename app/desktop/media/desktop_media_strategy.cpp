/*
 * Turns a lesson's media manifest into a playback plan: the address to open, the kind of player
 * for it and a short reason for the diagnostics. resolve takes a source from _preferredSource,
 * settles the kind and then asks reasonFor, because the reason depends on the final kind. The
 * shared instance keeps no state, so a plan depends on the manifest alone.
 */
#include "app/desktop/media/desktop_media_strategy.h"

namespace {

// A link or PDF address that does not parse gives no source; the next rule is tried.
std::optional<QUrl> parsed(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    const QUrl url(text->trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QString reasonFor(DesktopPlaybackKind kind, DesktopContentKind content)
{
    switch (kind) {
    case DesktopPlaybackKind::nativeMp4:
        return QStringLiteral("direct-mp4");
    case DesktopPlaybackKind::nativeHls:
        return QStringLiteral("hls-stream");
    case DesktopPlaybackKind::iframeEmbed:
        return QStringLiteral("embed-provider");
    case DesktopPlaybackKind::offlineFile:
        return QStringLiteral("offline-media");
    // These kinds name no media type, so the lesson's content gives the reason: a pdf lesson
    // opened in the browser yields "pdf-only", a video lesson without a usable address
    // "fallback-external".
    case DesktopPlaybackKind::externalBrowser:
    case DesktopPlaybackKind::unknown:
        break;
    }
    if (content == DesktopContentKind::link)
        return QStringLiteral("external-link");
    if (content == DesktopContentKind::pdf)
        return QStringLiteral("pdf-only");
    return QStringLiteral("fallback-external");
}

} // namespace

const DesktopPlaybackStrategy &DesktopPlaybackStrategy::instance()
{
    static const DesktopPlaybackStrategy strategy;
    return strategy;
}

DesktopMediaSource DesktopPlaybackStrategy::_preferredSource(const DesktopLessonMediaManifest &manifest)
{
    if (!manifest.videoSources.isEmpty())
        return manifest.videoSources.constFirst();
    if (const auto link = parsed(manifest.externalUrl))
        return { DesktopPlaybackKind::externalBrowser, DesktopMediaProvider::customEmbed, *link };
    if (const auto pdf = parsed(manifest.pdfUrl))
        return { DesktopPlaybackKind::externalBrowser, DesktopMediaProvider::direct, *pdf };
    // The unknown kind makes resolve fall back to the browser; the blank page gives the plan a
    // valid address meanwhile.
    return { DesktopPlaybackKind::unknown, DesktopMediaProvider::unknown, QUrl(QStringLiteral("about:blank")) };
}

DesktopPlaybackPlan DesktopPlaybackStrategy::resolve(const DesktopLessonMediaManifest &manifest) const
{
    DesktopPlaybackPlan plan;
    plan.source = _preferredSource(manifest);
    // A link lesson goes to the browser even when its manifest lists a video, while the source
    // keeps its own kind. An iframeEmbed source in a link lesson gives plan.kind externalBrowser
    // and the reason "external-link".
    plan.kind = manifest.contentKind == DesktopContentKind::link ? DesktopPlaybackKind::externalBrowser
        : plan.source.kind == DesktopPlaybackKind::unknown       ? DesktopPlaybackKind::externalBrowser
                                                                 : plan.source.kind;
    plan.reason = reasonFor(plan.kind, manifest.contentKind);
    return plan;
}

QString DesktopPlaybackStrategy::routingLine(const DesktopPlaybackPlan &plan, const QString &title)
{
    const QString shownTitle = title.trimmed().isEmpty() ? QStringLiteral("-") : title;
    return QStringLiteral("[DesktopVideoPlayer] routing decision kind=") + desktopName(plan.kind)
        + QStringLiteral(" provider=") + desktopName(plan.source.provider) + QStringLiteral(" reason=") + plan.reason
        + QStringLiteral(" host=") + plan.source.uri.host() + QStringLiteral(" title=") + shownTitle;
}
