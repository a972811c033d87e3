#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// Arguments of the routes that one phone feature opens in another by name, written and read here so
// each map has one writer and one reader (the route table in app/app reads them).

// "LeaderboardScreen": the leaderboard of a course ("course") or a test series (any other kind).
struct LeaderboardArguments {
    qint64 packageId = 0;
    QString title;
    QString kind;
    bool embedded = true;

    QVariantMap toArguments() const;
    static LeaderboardArguments fromArguments(const QVariantMap &arguments);
};

// "AttendTestFree": an attempt at a test.
struct AttemptArguments {
    qint64 testId = 0;
    int duration = 0;
    QString negativeMark;
    double perQuestionMark = 0;
    QString language;
    qint64 packageId = 0;
    QString title;

    QVariantMap toArguments() const;
    static AttemptArguments fromArguments(const QVariantMap &arguments);
};

// "DetailsCourses", "FreeDetailsCourses", "DetailsTestBatch": what a details screen opens with; every
// value but the id may be absent, and an absent value stays out of the map.
struct PackageDetailsInputs {
    qint64 id = 0;
    std::optional<QString> title;
    std::optional<QString> image;
    std::optional<QString> price;
    std::optional<QString> offerPrice;
    std::optional<QString> desc;
    std::optional<QString> shortDesc;
    std::optional<qint64> videoCount;
    std::optional<qint64> pdfCount;
    std::optional<qint64> showPrice;
    std::optional<bool> purchased;
    std::optional<bool> purchaseRestricted;
    std::optional<QString> restrictionMessage;

    static PackageDetailsInputs byId(qint64 id);
    QVariantMap toArguments() const;
    static PackageDetailsInputs fromArguments(const QVariantMap &arguments);
};

// "YoutubeVideoScreen", "VimeoVideoScreen", "BunnyVideoScreen": what the lesson lists, the free player
// and the content library open a hosted video with (absent ids stay none, and out of the map).
struct HostedVideoArguments {
    QString link;
    QString title;
    std::optional<qint64> contentId;
    std::optional<qint64> packageId;
    qint64 durationSeconds = 0;
    qint64 subTopicId = 0;

    QVariantMap toArguments() const;
    static HostedVideoArguments fromRoute(const QVariantMap &arguments);
};

// "TestSeriesDetails": a test series, optionally with one of its tests to open at once.
struct TestSeriesDetailsArguments {
    qint64 id = 0;
    std::optional<qint64> testId;
    bool openAtOnce = false;

    QVariantMap toArguments() const;
    static TestSeriesDetailsArguments fromArguments(const QVariantMap &arguments);
};
