#pragma once

#include "app/models/allfreetestmodel/freetestdetailsmodel.h"
#include "platform/json/json_fwd.h"

#include <QList>
#include <QString>

#include <optional>

class EnvelopeReply;

// The readers of the test-series detail screen's replies: the package and its leaderboard.
namespace TestDetailRules {

// The package of a reply whose status_code is the integer 200; none for a refusal (the screen keeps
// what it showed). Throws std::runtime_error when the reply holds no object.
std::optional<FreeTestDetailsModel> readPackage(const EnvelopeReply &reply);

// One row of the series' leaderboard as the panel shows it.
struct BoardRow {
    std::optional<qint64> rank; // none: the row's place in the list
    QString name; // "Student" when the row names nobody
    QString image;
    QString score; // "0" when the row has none
    std::optional<QString> userId;
};

// The student's own rank (its text) and the first twenty rows of a leaderboard reply's data.
struct Board {
    std::optional<QString> ownRank;
    QList<BoardRow> rows;
};
Board readBoard(const std::optional<Json> &board);

} // namespace TestDetailRules
