#include "testrankmodel.h"

#include "app/models/json_value_readers.h"
#include "platform/json/json_values.h"

namespace {

template <typename T> Json orNull(const std::optional<T> &value)
{
    if (!value)
        return nullptr;
    if constexpr (std::is_same_v<T, QString>)
        return value->toStdString();
    else
        return *value;
}

// An integer as is; any other value read from its text form as integer text; none otherwise.
std::optional<qint64> integerOrIntegerText(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (const auto integer = jsonInteger(value))
        return integer;
    return parseIntegerText(jsonTextForm(value));
}

} // namespace

TestDetail TestDetail::fromJson(const Json &json)
{
    using namespace JsonRecord;
    TestDetail r;
    r.title = getString(json, "title");
    r.no_of_question = getInt(json, "no_of_question");
    r.marks = jsonTextForm(field(json, "marks"));
    r.time = integerOrIntegerText(field(json, "time"));
    return r;
}

Json TestDetail::toJson() const
{
    Json json = Json::object();
    json["title"] = orNull(title);
    json["no_of_question"] = orNull(no_of_question);
    json["marks"] = marks.toStdString();
    json["time"] = orNull(time);
    return json;
}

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
    json["id"] = orNull(id);
    json["user_id"] = orNull(user_id);
    json["test_id"] = orNull(test_id);
    json["marks"] = marks.toStdString();
    json["rank"] = orNull(rank);
    json["user_name"] = orNull(user_name);
    json["user_mobile"] = orNull(user_mobile);
    json["user_image"] = orNull(user_image);
    return json;
}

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
    json["id"] = orNull(id);
    json["user_id"] = orNull(user_id);
    json["test_id"] = orNull(test_id);
    json["total_attend_question"] = orNull(total_attend_question);
    json["total_not_answer_question"] = orNull(total_not_answer_question);
    json["correct"] = orNull(correct);
    json["in_correct"] = orNull(in_correct);
    json["marks"] = marks.toStdString();
    json["negative_mark"] = negative_mark.toStdString();
    json["time"] = orNull(time);
    json["status"] = orNull(status);
    json["total_join_user"] = orNull(total_join_user);
    json["my_rank"] = orNull(my_rank);
    return json;
}

namespace testrankmodel {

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
        r.leaderboard = std::move(list);
    }
    if (const auto mine = JsonRecord::getObject(json, "my_detail"))
        r.my_detail = MyDetail::fromJson(*mine);
    return r;
}

Json Data::toJson() const
{
    Json json = Json::object();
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
    json["status_code"] = orNull(status_code);
    if (data)
        json["data"] = data->toJson();
    json["message"] = orNull(message);
    return json;
}
