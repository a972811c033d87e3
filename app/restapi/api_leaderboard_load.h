#pragma once

#include "platform/json/json.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// A package leaderboard read so that a page can tell a failed load from a board with no rows yet.
struct LeaderboardLoad {
    // The board's data; none when the backend answered without one.
    std::optional<Json> board;
    // Why the load failed, in words a student reads; none when the backend answered.
    std::optional<QString> failure;
};

namespace ApiLeaderboards {

QCoro::Task<LeaderboardLoad> testSeries(qint64 testPackageId);
QCoro::Task<LeaderboardLoad> course(qint64 packageId);

} // namespace ApiLeaderboards
