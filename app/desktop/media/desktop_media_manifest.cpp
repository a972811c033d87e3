/*
 * Turns one backend lesson into a manifest of what the desktop can play, open or download.
 * fromLegacyData puts separate questions to DesktopMediaCompatibility, whose functions work from
 * the lesson alone and keep no state, so the content kind works the video sources out again. Each
 * video text passes through _resolveVideoSource, which yields an address with its provider and
 * playback kind, or nothing. A local file counts only for a lesson of the offline library and only
 * inside that library; other video addresses must be http or https with a host.
 */
#include "app/desktop/media/desktop_media_manifest.h"

#include "app/desktop/media/downloads/desktop_offline_library.h"
#include "platform/storage/safe_path.h"

#include <QDir>

#include <array>

using videocoursesmodel::Data;

namespace {

// An absent text and a blank one both come back empty, so callers need a single test.
QString trimmed(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

// The comparison is case-sensitive: callers pass text already in lower case, and the suffixes must
// be lower case too.
bool hasAnySuffix(const QString &text, std::initializer_list<const char *> suffixes)
{
    for (const char *suffix : suffixes) {
        if (text.endsWith(QLatin1String(suffix)))
            return true;
    }
    return false;
}

// The Windows rule for an absolute path (a UNC name or a drive letter), plus a POSIX absolute path
// where that is what the file system uses.
bool isAbsolutePathText(const QString &text)
{
    if (text.startsWith(QLatin1String("\\\\")))
        return true;
    // The size test comes first so that the three characters exist. "C:/a" and "C:\a" match, but
    // "C:a" does not, as it is relative to the drive's current folder. The limit of 128 keeps out
    // letters of other scripts, which isLetter accepts.
    if (text.size() >= 3 && text[0].isLetter() && text[0].unicode() < 128 && text[1] == QLatin1Char(':')
        && (text[2] == QLatin1Char('/') || text[2] == QLatin1Char('\\')))
        return true;
#ifndef Q_OS_WIN
    if (text.startsWith(QLatin1Char('/')))
        return true;
#endif
    return false;
}

// Matches the domain itself or a subdomain. The added dot matters: "player.vimeo.com" matches
// "vimeo.com", while "notvimeo.com" does not. The host must be in lower case.
bool hostIs(const QString &host, const char *domain)
{
    const QLatin1String name(domain);
    return host == name || host.endsWith(QLatin1Char('.') + name);
}

// The six download links from 144p up, with their labels.
std::array<std::pair<const char *, const std::optional<QString> *>, 6> downloadLinks(const Data &lesson)
{
    // The array points into the lesson, which must outlive it. The order from low to high is
    // relied on: videoSources walks it backwards and downloadVariants forwards.
    return { { { "144p", &lesson.video_link_download }, { "240p", &lesson.second_p_video_download },
        { "360p", &lesson.third_p_video_download }, { "480p", &lesson.for_p_video_download },
        { "720p", &lesson.five_p_video_download }, { "1080p", &lesson.six_p_video_download } } };
}

// Backend addresses are used only when they are absolute web addresses.
std::optional<QUrl> webAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // A relative text has no scheme and fails here, and so does one such as "https:lesson.mp4",
    // which has a scheme but no host.
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

QString desktopName(DesktopContentKind kind)
{
    switch (kind) {
    case DesktopContentKind::video:
        return QStringLiteral("video");
    case DesktopContentKind::pdf:
        return QStringLiteral("pdf");
    case DesktopContentKind::mixed:
        return QStringLiteral("mixed");
    case DesktopContentKind::link:
        return QStringLiteral("link");
    // Breaks to the return below, which also serves a value outside the enum. With no default
    // label, a compiler can warn when a new kind has no name here.
    case DesktopContentKind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString desktopName(DesktopPlaybackKind kind)
{
    switch (kind) {
    case DesktopPlaybackKind::nativeMp4:
        return QStringLiteral("nativeMp4");
    case DesktopPlaybackKind::nativeHls:
        return QStringLiteral("nativeHls");
    case DesktopPlaybackKind::iframeEmbed:
        return QStringLiteral("iframeEmbed");
    case DesktopPlaybackKind::externalBrowser:
        return QStringLiteral("externalBrowser");
    case DesktopPlaybackKind::offlineFile:
        return QStringLiteral("offlineFile");
    case DesktopPlaybackKind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString desktopName(DesktopMediaProvider provider)
{
    switch (provider) {
    case DesktopMediaProvider::direct:
        return QStringLiteral("direct");
    case DesktopMediaProvider::bunny:
        return QStringLiteral("bunny");
    case DesktopMediaProvider::vimeo:
        return QStringLiteral("vimeo");
    case DesktopMediaProvider::youtube:
        return QStringLiteral("youtube");
    case DesktopMediaProvider::customEmbed:
        return QStringLiteral("customEmbed");
    case DesktopMediaProvider::localFile:
        return QStringLiteral("localFile");
    case DesktopMediaProvider::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

bool DesktopLessonMediaManifest::hasPlayableVideo() const
{
    // Either sign is enough, so a manifest filled by hand with only a kind or only a source still
    // counts. In one made by fromLegacyData the two agree.
    return contentKind == DesktopContentKind::video || contentKind == DesktopContentKind::mixed
        || !videoSources.isEmpty();
}

bool DesktopLessonMediaManifest::hasPdf() const
{
    return contentKind == DesktopContentKind::pdf || contentKind == DesktopContentKind::mixed
        || (pdfUrl && !pdfUrl->trimmed().isEmpty());
}

DesktopLessonMediaManifest DesktopLessonMediaManifest::fromLegacyData(const Data &lesson, DesktopLessonOrigin origin)
{
    DesktopLessonMediaManifest manifest;
    manifest.videoSources = DesktopMediaCompatibility::videoSources(lesson, origin);
    manifest.pdfUrl = DesktopMediaCompatibility::pdfUrl(lesson);
    // Must get the same origin as the sources above. An offline file is a source for one origin
    // only, so a different value could give a video kind with an empty list.
    manifest.contentKind = DesktopMediaCompatibility::contentKind(lesson, origin);
    manifest.downloadVariants = DesktopMediaCompatibility::downloadVariants(lesson);
    manifest.durationSeconds = DesktopMediaCompatibility::durationSeconds(lesson);
    manifest.externalUrl = DesktopMediaCompatibility::externalUrl(lesson);
    return manifest;
}

DesktopLessonMediaManifest toDesktopMediaManifest(const Data &lesson, DesktopLessonOrigin origin)
{
    return DesktopLessonMediaManifest::fromLegacyData(lesson, origin);
}

// Judges by the form of the text and does not touch the disk: a "file:" address or an absolute
// path is local, while a web address or a relative path such as "videos/a.mp4" is not.
bool DesktopMediaCompatibility::_isLocalFilePath(const QString &text)
{
    if (text.startsWith(QLatin1String("file:")))
        return true;
    const QString lower = text.toLower();
    for (const char *scheme : { "http://", "https://", "ftp://", "rtsp://", "blob:" }) {
        if (lower.startsWith(QLatin1String(scheme)))
            return false;
    }
    return isAbsolutePathText(text);
}

bool DesktopMediaCompatibility::_looksLikeVideo(const QString &text)
{
    const QString lower = text.toLower();
    if (hasAnySuffix(lower, { ".mp4", ".mov", ".mkv", ".webm" }) || lower.contains(QLatin1String(".mp4?"))
        || lower.startsWith(QLatin1String("file:")))
        return true;
    return isAbsolutePathText(text);
}

bool DesktopMediaCompatibility::_looksLikeHls(const QString &text)
{
    const QString lower = text.toLower();
    return lower.endsWith(QLatin1String(".m3u8")) || lower.contains(QLatin1String(".m3u8?"));
}

DesktopMediaProvider DesktopMediaCompatibility::providerFromUrl(const QUrl &url)
{
    const QString host = url.host().toLower();
    if (hostIs(host, "youtube.com") || hostIs(host, "youtu.be") || hostIs(host, "youtube-nocookie.com"))
        return DesktopMediaProvider::youtube;
    if (hostIs(host, "vimeo.com"))
        return DesktopMediaProvider::vimeo;
    if (hostIs(host, "mediadelivery.net"))
        return DesktopMediaProvider::bunny;
    // A host that matched no known provider counts as direct. Without a host there is nothing to
    // tell the provider by.
    return host.isEmpty() ? DesktopMediaProvider::unknown : DesktopMediaProvider::direct;
}

DesktopPlaybackKind DesktopMediaCompatibility::playbackKindFromUrl(const QUrl &url, DesktopMediaProvider provider)
{
    const QString lower = url.toString().toLower();
    if (url.scheme() == QLatin1String("file") || lower.startsWith(QLatin1String("file:")))
        return DesktopPlaybackKind::offlineFile;
    // The file type is tested before the provider, so an .m3u8 address on an embed provider's host
    // plays natively and does not become an iframe.
    if (_looksLikeHls(lower))
        return DesktopPlaybackKind::nativeHls;
    // Tests the path without the query, so "a.mp4?x=1" still counts as an mp4.
    if (hasAnySuffix(url.path().toLower(), { ".mp4", ".mov", ".mkv", ".webm" }))
        return DesktopPlaybackKind::nativeMp4;
    switch (provider) {
    case DesktopMediaProvider::direct:
        // A plain web address with no known video suffix may be an ordinary page, so it goes to
        // the browser.
        return DesktopPlaybackKind::externalBrowser;
    case DesktopMediaProvider::bunny:
    case DesktopMediaProvider::vimeo:
    case DesktopMediaProvider::youtube:
    case DesktopMediaProvider::customEmbed:
        return DesktopPlaybackKind::iframeEmbed;
    case DesktopMediaProvider::localFile:
        return DesktopPlaybackKind::offlineFile;
    case DesktopMediaProvider::unknown:
        break;
    }
    return DesktopPlaybackKind::unknown;
}

std::optional<DesktopMediaSource> DesktopMediaCompatibility::_resolveVideoSource(
    const QString &text, DesktopLessonOrigin origin)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    if (_isLocalFilePath(value)) {
        // A local path in a lesson of another origin is dropped, even if such a file exists on
        // this computer.
        if (origin != DesktopLessonOrigin::offlineLibrary)
            return std::nullopt;
        QString path = value;
        // A "file:" address is turned into a plain path first, because the library check below
        // requires an absolute path.
        if (value.startsWith(QLatin1String("file:"))) {
            const QUrl url(value, QUrl::StrictMode);
            if (!url.isValid() || !url.isLocalFile())
                return std::nullopt;
            path = url.toLocalFile();
        }
        if (!desktopIsOfflineLibraryPath(path))
            return std::nullopt;
        return DesktopMediaSource { DesktopPlaybackKind::offlineFile, DesktopMediaProvider::localFile,
            QUrl::fromLocalFile(SafePath::resolved(path)) };
    }
    const std::optional<QUrl> url = webAddress(value);
    if (!url)
        return std::nullopt;
    const DesktopMediaProvider provider = providerFromUrl(*url);
    return DesktopMediaSource { playbackKindFromUrl(*url, provider), provider, *url };
}

QList<DesktopMediaSource> DesktopMediaCompatibility::videoSources(const Data &lesson, DesktopLessonOrigin origin)
{
    QList<DesktopMediaSource> sources;
    // A blank or refused text adds nothing, so the emptiness tests below ask whether a usable
    // source was found, not whether a field was filled.
    const auto append = [&](const std::optional<QString> &text) {
        if (auto source = _resolveVideoSource(trimmed(text), origin))
            sources.append(*source);
    };
    const auto links = downloadLinks(lesson);
    // Runs from 1080p down, which puts the best quality first. With links for 360p and 720p the
    // list is 720p, 360p.
    for (auto it = links.rbegin(); it != links.rend(); ++it)
        append(*it->second);
    // These two fields are a fallback. A single usable download link is enough for them to be left
    // out.
    if (sources.isEmpty()) {
        append(lesson.video_link);
        append(lesson.first_p_video);
    }
    // The url field also serves PDFs and outside links, so it is tried last and only when its text
    // looks like a video.
    if (sources.isEmpty() && _looksLikeVideo(trimmed(lesson.url)))
        append(lesson.url);
    return sources;
}

QList<DesktopDownloadVariant> DesktopMediaCompatibility::downloadVariants(const Data &lesson)
{
    QList<DesktopDownloadVariant> variants;
    // Lists the qualities from low to high, the reverse of videoSources. Local paths fail
    // webAddress, so no origin is needed here.
    for (const auto &[quality, link] : downloadLinks(lesson)) {
        if (const std::optional<QUrl> url = webAddress(trimmed(*link)))
            variants.append({ QString::fromLatin1(quality), *url });
    }
    return variants;
}

std::optional<QString> DesktopMediaCompatibility::pdfUrl(const Data &lesson)
{
    const QString pdf = trimmed(lesson.pdf_file);
    if (!pdf.isEmpty())
        return pdf;
    const QString url = trimmed(lesson.url);
    if (url.isEmpty())
        return std::nullopt;
    // The url field may hold something else, so a hint is needed from the address, the title or
    // the thumbnail. The thumbnail test has no dot: a name such as "pdf_icon.png" is enough.
    if (url.toLower().contains(QLatin1String(".pdf")) || trimmed(lesson.title).toLower().contains(QLatin1String(".pdf"))
        || trimmed(lesson.thumbnail).toLower().contains(QLatin1String("pdf")))
        return url;
    return std::nullopt;
}

bool DesktopMediaCompatibility::isPdf(const Data &lesson)
{
    return pdfUrl(lesson).has_value();
}

bool DesktopMediaCompatibility::isLink(const Data &lesson)
{
    // A link needs both an address and a button name, and a PDF takes precedence over it. Video is
    // not tested here, so a lesson with a playable url and a button has the kind video and still
    // gets an externalUrl.
    return !trimmed(lesson.url).isEmpty() && !trimmed(lesson.button_name).isEmpty() && !isPdf(lesson);
}

std::optional<QString> DesktopMediaCompatibility::externalUrl(const Data &lesson)
{
    if (!isLink(lesson))
        return std::nullopt;
    return trimmed(lesson.url);
}

bool DesktopMediaCompatibility::isPlayableVideo(const Data &lesson, DesktopLessonOrigin origin)
{
    return !videoSources(lesson, origin).isEmpty();
}

DesktopContentKind DesktopMediaCompatibility::contentKind(const Data &lesson, DesktopLessonOrigin origin)
{
    const bool video = isPlayableVideo(lesson, origin);
    const bool pdf = isPdf(lesson);
    if (video && pdf)
        return DesktopContentKind::mixed;
    if (video)
        return DesktopContentKind::video;
    if (pdf)
        return DesktopContentKind::pdf;
    // Asked last, so that a lesson with a video or a PDF keeps that kind even when it has a button
    // as well.
    if (isLink(lesson))
        return DesktopContentKind::link;
    return DesktopContentKind::unknown;
}

int DesktopMediaCompatibility::durationSeconds(const Data &lesson)
{
    return durationFromText(trimmed(lesson.time));
}

int DesktopMediaCompatibility::durationFromText(const QString &text)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        return 0;
    // A plain number is taken as seconds: "90" gives 90, and "-5" gives 0.
    bool whole = false;
    const int seconds = value.toInt(&whole);
    if (whole)
        return std::max(seconds, 0);
    const QStringList parts = value.split(QLatin1Char(':'));
    // A part that is unreadable or negative counts as 0 and the others still add up, so "x:30"
    // gives 30.
    const auto number = [](const QString &part) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        return ok && n > 0 ? n : 0;
    };
    // "1:02:03" gives 3600 + 120 + 3 = 3723 and "12:30" gives 750. Any other number of parts gives
    // 0.
    if (parts.size() == 3)
        return number(parts[0]) * 3600 + number(parts[1]) * 60 + number(parts[2]);
    if (parts.size() == 2)
        return number(parts[0]) * 60 + number(parts[1]);
    return 0;
}

bool desktopIsOfflineLibraryPath(const QString &path)
{
    // The library is asked only about a non-empty absolute path, as the meaning of a relative one
    // would depend on the working directory.
    return !path.isEmpty() && QDir::isAbsolutePath(path) && DesktopOfflineLibrary::isInsideLibrary(path);
}
