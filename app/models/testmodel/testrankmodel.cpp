/*
 * Reads a test's ranking reply into records and writes it back as JSON. TestRankModel handles the
 * envelope, testrankmodel::Data splits the data object into three independent parts, and
 * TestDetail, Leaderboard and MyDetail each read and write one object. Nothing is computed or
 * sorted: ranks, counts and the order of the rows are those of the reply. An exception from a
 * reader passes straight through, so a caller gets a whole model or none.
 */
#include "testrankmodel.h"

#include "app/models/json_value_readers.h"
#include "app/models/record_fields.h"
#include "platform/json/json_values.h"

using RecordFields::nullable;

// marks keeps its text form, while time has to become a number: 90 and "90" both give 90.
TestDetail TestDetail::fromJson(const Json &json)
{
    using namespace JsonRecord;
    TestDetail r;
    r.title = getString(json, "title");
    r.no_of_question = getInt(json, "no_of_question");
    r.marks = jsonTextForm(field(json, "marks"));
    r.time = JsonValueReaders::notifyAsInt(field(json, "time"));
    return r;
}

Json TestDetail::toJson() const
{
    Json json = Json::object();
    json["title"] = nullable(title);
    json["no_of_question"] = nullable(no_of_question);
    // Written as a JSON string whatever type was read: marks of 100 go out as "100", and missing
    // marks as the text "null".
    json["marks"] = marks.toStdString();
    json["time"] = nullable(time);
    return json;
}

// rank is taken as sent and may be none, so do not assume that it matches the row's place in the
// list.
Leaderboard Leaderboard::fromJson(const Json &json)
{
    using namespace JsonRecord;
    Leaderboard r;
    r.id = getInt(json, "id");
    r.user_id = getInt(json, "user_id");
    r.test_id = getInt(json, "test_id");
    r.marks = jsonTextForm(field(json, "marks"));
    r.rank = getInt(json, "rank");
    r.user_name = getString(json, "user_name");
    r.user_mobile = getString(json, "user_mobile");
    r.user_image = getString(json, "user_image");
    return r;
}

Json Leaderboard::toJson() const
{
    Json json = Json::object();
    json["id"] = nullable(id);
    json["user_id"] = nullable(user_id);
    json["test_id"] = nullable(test_id);
    json["marks"] = marks.toStdString();
    json["rank"] = nullable(rank);
    json["user_name"] = nullable(user_name);
    json["user_mobile"] = nullable(user_mobile);
    json["user_image"] = nullable(user_image);
    return json;
}

// time is text here, though TestDetail::time is an integer. When missing it stays none, whereas
// marks and negative_mark beside it fall back to the text "null".
MyDetail MyDetail::fromJson(const Json &json)
{
    using namespace JsonRecord;
    MyDetail r;
    r.id = getInt(json, "id");
    r.user_id = getInt(json, "user_id");
    r.test_id = getInt(json, "test_id");
    r.total_attend_question = getInt(json, "total_attend_question");
    r.total_not_answer_question = getInt(json, "total_not_answer_question");
    r.correct = getInt(json, "correct");
    r.in_correct = getInt(json, "in_correct");
    r.marks = jsonTextForm(field(json, "marks"));
    r.negative_mark = jsonTextForm(field(json, "negative_mark"));
    r.time = JsonValueReaders::textOrAbsent(field(json, "time"));
    r.status = getString(json, "status");
    r.total_join_user = getInt(json, "total_join_user");
    r.my_rank = getInt(json, "my_rank");
    return r;
}

Json MyDetail::toJson() const
{
    Json json = Json::object();
    json["id"] = nullable(id);
    json["user_id"] = nullable(user_id);
    json["test_id"] = nullable(test_id);
    json["total_attend_question"] = nullable(total_attend_question);
    json["total_not_answer_question"] = nullable(total_not_answer_question);
    json["correct"] = nullable(correct);
    json["in_correct"] = nullable(in_correct);
    json["marks"] = marks.toStdString();
    json["negative_mark"] = negative_mark.toStdString();
    json["time"] = nullable(time);
    json["status"] = nullable(status);
    json["total_join_user"] = nullable(total_join_user);
    json["my_rank"] = nullable(my_rank);
    return json;
}

namespace testrankmodel {

// Each part is looked up by itself. my_detail comes from its own object, not from a search of the
// rows, so the student can have a rank here without appearing in leaderboard.
Data Data::fromJson(const Json &json)
{
    Data r;
    if (const auto detail = JsonRecord::getObject(json, "test_detail"))
        r.test_detail = TestDetail::fromJson(*detail);
    if (const auto rows = JsonRecord::getObjectList(json, "leaderboard")) {
        QList<Leaderboard> list;
        list.reserve(static_cast<qsizetype>(rows->size()));
        for (const Json &element : *rows)
            list.append(Leaderboard::fromJson(element));
        // Rows are appended in the order sent, and an empty array still sets the optional.
        r.leaderboard = std::move(list);
    }
    if (const auto mine = JsonRecord::getObject(json, "my_detail"))
        r.my_detail = MyDetail::fromJson(*mine);
    return r;
}

Json Data::toJson() const
{
    Json json = Json::object();
    // Each part is written only when set: data read from {"leaderboard":[]} goes out as that same
    // object, with no test_detail or my_detail key.
    if (test_detail)
        json["test_detail"] = test_detail->toJson();
    if (leaderboard) {
        Json list = Json::array();
        for (const Leaderboard &row : *leaderboard)
            list.push_back(row.toJson());
        json["leaderboard"] = std::move(list);
    }
    if (my_detail)
        json["my_detail"] = my_detail->toJson();
    return json;
}

} // namespace testrankmodel

// data stays none when the envelope brings no such object, and status_code is not compared with
// it, so test data itself before using the ranking.
TestRankModel TestRankModel::fromJson(const Json &json)
{
    TestRankModel r;
    r.status_code = JsonRecord::getInt(json, "status_code");
    if (const auto data = JsonRecord::getObject(json, "data"))
        r.data = testrankmodel::Data::fromJson(*data);
    r.message = JsonRecord::getString(json, "message");
    return r;
}

Json TestRankModel::toJson() const
{
    Json json = Json::object();
    // status_code and message get their keys in every case; only data is left out when none.
    json["status_code"] = nullable(status_code);
    if (data)
        json["data"] = data->toJson();
    json["message"] = nullable(message);
    return json;
}
