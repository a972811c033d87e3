#pragma once

#include "platform/json/json_fwd.h"

#include <QList>
#include <QString>

#include <optional>

// A test's ranking: its summary, the participants' rows and the student's own row. Strict keys throw
// RecordReadError on a wrong JSON type.

struct TestDetail {
    std::optional<QString> title;
    std::optional<qint64> no_of_question;
    QString marks = QStringLiteral("null"); // text form; "null" when absent
    std::optional<qint64> time; // minutes: an integer, or integer text

    static TestDetail fromJson(const Json &json);
    Json toJson() const;
};

struct Leaderboard {
    std::optional<qint64> id;
    std::optional<qint64> user_id;
    std::optional<qint64> test_id;
    QString marks = QStringLiteral("null");
    std::optional<qint64> rank;
    std::optional<QString> user_name;
    std::optional<QString> user_mobile;
    std::optional<QString> user_image; // media path or address

    static Leaderboard fromJson(const Json &json);
    Json toJson() const;
};

struct MyDetail {
    std::optional<qint64> id;
    std::optional<qint64> user_id;
    std::optional<qint64> test_id;
    std::optional<qint64> total_attend_question;
    std::optional<qint64> total_not_answer_question;
    std::optional<qint64> correct;
    std::optional<qint64> in_correct;
    QString marks = QStringLiteral("null");
    QString negative_mark = QStringLiteral("null");
    std::optional<QString> time; // text form; none when absent
    std::optional<QString> status;
    std::optional<qint64> total_join_user; // number of participants
    std::optional<qint64> my_rank;

    static MyDetail fromJson(const Json &json);
    Json toJson() const;
};

namespace testrankmodel {

struct Data {
    std::optional<TestDetail> test_detail;
    std::optional<QList<Leaderboard>> leaderboard; // none (not empty) when absent
    std::optional<MyDetail> my_detail;

    static Data fromJson(const Json &json);
    Json toJson() const;
};

} // namespace testrankmodel

// Read from the whole reply envelope.
struct TestRankModel {
    std::optional<qint64> status_code;
    std::optional<testrankmodel::Data> data;
    std::optional<QString> message;

    static TestRankModel fromJson(const Json &json);
    Json toJson() const;
};
