#pragma once

#include "platform/json/json_fwd.h"

#include <QList>
#include <QString>

#include <optional>

// One student's row of a package leaderboard. Values shown "as sent" keep the JSON's own text (45,
// 45.5, 45.0, or a text unchanged); a missing value reads 0.
struct PackageLeaderboardRow {
    qint64 rank = 0; // the integer part
    std::optional<QString> name; // none when missing or null
    QString profile_image;
    QString total_score = QStringLiteral("0");
    QString tests_attempted = QStringLiteral("0");
    QString total_tests = QStringLiteral("0");
    QString accuracy = QStringLiteral("0");
    double completed_videos = 0;
    QString completed_videos_text = QStringLiteral("0");
    std::optional<qint64> total_videos; // the integer part; none when missing or null

    static PackageLeaderboardRow fromJson(const Json &json);
};

// The course or test-series leaderboard of a package, as the backend sends it (rows in its order).
struct PackageLeaderboard {
    QList<PackageLeaderboardRow> leaderboard;
    std::optional<PackageLeaderboardRow> my_rank;
    qint64 total_participants = 0;
    qint64 total_completed_users = 0;
    qint64 total_tests = 0;
    qint64 total_videos = 0;

    // Lenient: a list that is not an array, or a row that is not an object, is left out.
    static PackageLeaderboard fromJson(const Json &json);
};
