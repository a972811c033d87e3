#pragma once

#include "app/models/paidcourses/videocoursesmodel.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

enum class DesktopContentKind { video, pdf, mixed, link, unknown };
enum class DesktopPlaybackKind { nativeMp4, nativeHls, iframeEmbed, externalBrowser, offlineFile, unknown };
enum class DesktopMediaProvider { direct, bunny, vimeo, youtube, customEmbed, localFile, unknown };

// The value names, as diagnostics write them.
QString desktopName(DesktopContentKind kind);
QString desktopName(DesktopPlaybackKind kind);
QString desktopName(DesktopMediaProvider provider);

// Where a lesson record comes from. Only a record the offline library made may name a local file:
// a backend text that looks like a path never opens one.
enum class DesktopLessonOrigin { backend, offlineLibrary };

// One playable address.
struct DesktopMediaSource {
    DesktopPlaybackKind kind = DesktopPlaybackKind::unknown;
    DesktopMediaProvider provider = DesktopMediaProvider::unknown;
    QUrl uri;

    bool operator==(const DesktopMediaSource &other) const = default;
};

// One downloadable rendition.
struct DesktopDownloadVariant {
    QString quality;
    QUrl uri;

    bool operator==(const DesktopDownloadVariant &other) const = default;
};

// What a lesson record holds as media, typed: built afresh from the record on every use.
struct DesktopLessonMediaManifest {
    DesktopContentKind contentKind = DesktopContentKind::unknown;
    QList<DesktopMediaSource> videoSources; // most preferred first
    QList<DesktopDownloadVariant> downloadVariants; // lowest quality first
    int durationSeconds = 0;
    std::optional<QString> pdfUrl;
    std::optional<QString> externalUrl;

    bool hasPlayableVideo() const;
    bool hasPdf() const;

    static DesktopLessonMediaManifest fromLegacyData(
        const videocoursesmodel::Data &lesson, DesktopLessonOrigin origin = DesktopLessonOrigin::backend);
};

DesktopLessonMediaManifest toDesktopMediaManifest(
    const videocoursesmodel::Data &lesson, DesktopLessonOrigin origin = DesktopLessonOrigin::backend);

// The rules that fill the manifest, one record or one address at a time.
class DesktopMediaCompatibility
{
public:
    DesktopMediaCompatibility() = delete;

    static DesktopContentKind contentKind(
        const videocoursesmodel::Data &lesson, DesktopLessonOrigin origin = DesktopLessonOrigin::backend);
    static QList<DesktopMediaSource> videoSources(
        const videocoursesmodel::Data &lesson, DesktopLessonOrigin origin = DesktopLessonOrigin::backend);
    static QList<DesktopDownloadVariant> downloadVariants(const videocoursesmodel::Data &lesson);
    static std::optional<QString> pdfUrl(const videocoursesmodel::Data &lesson);
    static std::optional<QString> externalUrl(const videocoursesmodel::Data &lesson);
    static int durationSeconds(const videocoursesmodel::Data &lesson);
    // The same reading of a duration text ("1:02:03", "12:30", "95").
    static int durationFromText(const QString &text);
    static bool isPdf(const videocoursesmodel::Data &lesson);
    static bool isLink(const videocoursesmodel::Data &lesson);
    static bool isPlayableVideo(
        const videocoursesmodel::Data &lesson, DesktopLessonOrigin origin = DesktopLessonOrigin::backend);

    static DesktopMediaProvider providerFromUrl(const QUrl &url);
    static DesktopPlaybackKind playbackKindFromUrl(const QUrl &url, DesktopMediaProvider provider);

    static bool _isLocalFilePath(const QString &text);
    static bool _looksLikeVideo(const QString &text);
    static bool _looksLikeHls(const QString &text);
    static std::optional<DesktopMediaSource> _resolveVideoSource(const QString &text, DesktopLessonOrigin origin);
};

// True when path names a place inside the offline library's folders (Documents/video_courses or
// Documents/pdf_courses), compared by path components after resolving links, "." and "..".
bool desktopIsOfflineLibraryPath(const QString &path);
