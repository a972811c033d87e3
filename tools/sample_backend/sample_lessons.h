#pragma once

// Video lessons of the sample academy: an MP4 file and an HLS copy of it, made with ffmpeg the first
// time the server starts (kept in a cache folder, never in the repository) and served under
// /storage/lessons/. Also the backend's copy of lesson progress, in memory.

#include "route_server.h"

#include <QHash>
#include <QMap>
#include <QString>

class SampleLessons
{
public:
    // The cache folder: KESTOVAR_SAMPLE_MEDIA_DIR, else ~/.cache/kestovar/sample_media.
    static QString cacheDir();
    // The served names of the lessons, below /storage/.
    static QString mp4Name() { return QStringLiteral("lessons/intro.mp4"); }
    static QString hlsName() { return QStringLiteral("lessons/intro_hls/index.m3u8"); }
    static constexpr int lengthSeconds = 30;

    // Makes the media when they are missing. Without ffmpeg the lessons answer 404 and the reason is
    // given back; the rest of the server works.
    bool prepare(QString *error);

    // GET /storage/lessons/... from the cache folder; only the files made here.
    RouteResponse media(const RouteRequest &request) const;
    RouteResponse saveProgress(const RouteRequest &request);
    RouteResponse resumePosition(const RouteRequest &request) const;
    RouteResponse packagePositions(const RouteRequest &request) const;

private:
    QHash<QString, QString> m_files; // "/storage/lessons/..." -> file path
    QHash<qint64, QMap<qint64, qint64>> m_watched; // package -> content -> seconds
};
