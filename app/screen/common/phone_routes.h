#pragma once

#include "app/context/package_routes.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// Arguments of the routes that one phone feature opens in another by name, written and read here so
// each map has one writer and one reader (the route table in app/app reads them). The package routes
// that notification taps open too live one layer lower, in app/context/package_routes.h.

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

// "BuyPage": the checkout of one course, test series, test batch or e-book. Read from "id" (or
// "linkId"), "title" (or "description"), "image", "price", "offerPrice", "purchaseType".
struct BuyArguments {
    qint64 linkId = 0;
    QString description;
    QString image;
    QString price;
    QString offerPrice;
    QString purchaseType;

    QVariantMap toArguments() const;
    static BuyArguments fromArguments(const QVariantMap &arguments);
};

// "PDFViewerPage": a PDF by its address, under a title.
struct PdfViewerArguments {
    QString url;
    QString title;

    QVariantMap toArguments() const;
    static PdfViewerArguments fromArguments(const QVariantMap &arguments);
};

// "ResultPage": the result of a test; the exam player names its package, kind and title and skips the
// cool-down, the test series names the test alone.
struct ResultArguments {
    qint64 testId = 0;
    qint64 packageId = 0;
    QString type;
    QString title;
    bool ignoreCooldown = false;

    QVariantMap toArguments() const;
    // The kind is read from "type", or from "typeLabel" when that is set.
    static ResultArguments fromArguments(const QVariantMap &arguments);
};

// "WebViewScreen": a page of the web by its address.
struct WebViewArguments {
    QString url;

    QVariantMap toArguments() const;
    static WebViewArguments fromArguments(const QVariantMap &arguments);
};
