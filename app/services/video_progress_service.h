#pragma once

#include "platform/json/json_fwd.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <optional>

// The preference keys of lesson progress (numbers in decimal).
class VideoProgressKeys
{
public:
    VideoProgressKeys() = delete;
    static QString record(qint64 packageId, qint64 contentId); // "vp_<pkg>_<content>"
    static QString last(qint64 packageId); // "vp_last_<pkg>"
    static QString subtopicInfo(qint64 packageId, qint64 subTopicId); // "vp_si_<pkg>_<sub>"
    // The prefixes of every record and every lesson count of a package, trailing "_" included.
    static QString recordPrefix(qint64 packageId);
    static QString subtopicInfoPrefix(qint64 packageId);
};

// One lesson's stored progress.
struct VideoProgressRecord {
    qint64 watched = 0;
    qint64 total = 0;
    bool complete = false;
    qint64 last_ts = 0;
    QString title;
    QString thumbnail;
    qint64 content_id = 0;
    qint64 package_id = 0;
    qint64 sub_topic_id = 0;

    // Missing or non-integer numbers read as 0; complete only when it is the boolean true.
    static VideoProgressRecord fromJson(const Json &json);
    Json toJson() const;
};

// How far the student got in each lesson: one record per lesson in preferences, every change also
// reported to the backend without waiting for it. Backend failures never reach the caller.
class VideoProgressService
{
public:
    VideoProgressService() = delete;

    static constexpr qint64 serverPositionsMaxAgeMs = 600'000;

    static QCoro::Task<> save(qint64 contentId, qint64 packageId, qint64 subTopicId, std::optional<QString> title,
        qint64 totalSeconds, qint64 watchedSeconds, std::optional<QString> thumbnail = std::nullopt);
    static QCoro::Task<> markComplete(qint64 packageId, qint64 contentId, qint64 subTopicId,
        std::optional<QString> title, qint64 durationSeconds, std::optional<QString> thumbnail = std::nullopt);
    static QCoro::Task<> markPdfOpened(
        qint64 packageId, qint64 contentId, qint64 subTopicId, std::optional<QString> title);
    // The stored watched seconds when a record exists (even 0), else the backend's answer.
    static QCoro::Task<qint64> getResumePosition(qint64 packageId, qint64 contentId);
    // content id -> watched seconds, cached per package for 600 s; concurrent calls share one request.
    static QCoro::Task<QMap<qint64, qint64>> getServerPositions(qint64 packageId);
    static QCoro::Task<std::optional<Json>> getVideoProgress(qint64 packageId, qint64 contentId);
    static QCoro::Task<> setSubtopicInfo(qint64 packageId, qint64 subTopicId, qint64 lessonCount);
    // "complete", "tracked" and "total".
    static QCoro::Task<QMap<QString, qint64>> getSubtopicProgress(qint64 packageId, qint64 subTopicId);
    static QCoro::Task<qint64> getStoredCourseTotal(qint64 packageId);
    static QCoro::Task<QMap<qint64, Json>> getAllForPackage(qint64 packageId);

    // Forgets the package positions cache (tests).
    static void resetCacheForTest();
};
