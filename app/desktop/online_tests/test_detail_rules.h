#pragma once

#include "app/models/allfreetestmodel/freetestdetailsmodel.h"
#include "platform/json/json_fwd.h"

#include <QList>
#include <QString>

#include <optional>

class EnvelopeReply;

// The readers of the test-series detail screen's replies: the package and its leaderboard.
namespace TestDetailRules {

// A package reply read: the package of a reply whose status_code is the integer 200, else the failure's
// words (a failed load in its own words; a refusal in the backend's words or the page's own).
struct PackageRead {
    std::optional<FreeTestDetailsModel> package;
    std::optional<QString> failure;
};
// Throws RecordReadError when a 200 reply holds no package: a reply of the wrong shape is no package.
PackageRead readPackage(const EnvelopeReply &reply);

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
