#pragma once

#include "app/models/testmodel/testrankmodel.h"
#include "platform/json/json_fwd.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class EnvelopeReply;

// The reader of a submitted test's rank reply: the result screen keeps the reply as it came and takes
// from here what its hero, tiles, top ten and analysis report show.
namespace ResultRank {

// What the hero, the cards and the tiles show, derived from the rank reply.
struct Values {
    double score = 0;
    std::optional<double> total;
    double fraction = 0;
    QString scoreText;
    QString outOfText; // empty when the total is absent
    std::optional<int> percentile;
    QString headline;
    QString infoLine;
    QString rankValue;
    QString rankCaption;
    QString accuracyValue;
    QString accuracyCaption;
    QStringList tiles; // correct, wrong, skipped, negative, time, per question
};

// One row of the top ten.
struct LeaderRow {
    int rank = 0;
    QString name;
    QString image;
    QString score;
    bool own = false;
};

// The reply's body when it holds an object; none otherwise.
std::optional<Json> readReply(const EnvelopeReply &reply);

Values values(const Json &rankReply, const QString &profileName);
// The first ten rows of the leaderboard; the student's own row (by user id) reads "You".
QList<LeaderRow> leaderRows(const Json &rankReply, const std::optional<QString> &profileId);

// What the analysis report takes from the reply: the test's title and marks, the student's score and
// rank (none when the reply has no details of the student) and how many students took the test.
struct ReportInputs {
    std::optional<QString> title;
    std::optional<QString> totalMarks;
    std::optional<MyDetail> myDetail;
    std::optional<qint64> participants;
};
ReportInputs reportInputs(const Json &rankReply);

// A whole number as it is, else two decimals with a trailing zero dropped.
QString formatNumber(double value);

} // namespace ResultRank
