#pragma once

#include "platform/json/json_fwd.h"

#include <QList>
#include <QString>

#include <optional>

// One test package with its tests (reply of the test-package detail and of the test-batch detail).

// The package itself: title, prices, purchase state and restriction. Read leniently.
struct PackageDetail {
    std::optional<qint64> id;
    std::optional<qint64> sequence;
    std::optional<QString> title;
    std::optional<QString> short_desc; // or "short_description"
    std::optional<QString> desc; // or "description"
    std::optional<QString> image;
    std::optional<QString> schedule;
    std::optional<QString> price;
    std::optional<QString> offer_price;
    std::optional<QString> category_name;
    std::optional<qint64> total_assign_test; // or "total_assign_video"
    std::optional<qint64> show_price;
    std::optional<QString> payment_status;
    qint64 minutes_per_test = 60;
    bool purchase_or_not = false;
    bool purchase_restricted = false;
    std::optional<QString> purchase_restriction_message;

    static PackageDetail fromJson(const Json &json);
    Json toJson() const;
};

// One test of the package (read only; strict keys throw RecordReadError on a wrong JSON type).
struct TestSeries {
    std::optional<qint64> id;
    std::optional<QString> slug;
    std::optional<QString> title;
    std::optional<QString> short_desc;
    std::optional<qint64> no_of_question;
    std::optional<qint64> marks; // the test's total marks
    std::optional<qint64> time; // minutes
    std::optional<double> per_question_mark;
    std::optional<QString> negative_mark;
    std::optional<QString> syllabus;
    std::optional<QString> start_date_time;
    std::optional<QString> max_attend_time; // attempts allowed, or "unlimited"
    std::optional<QString> video_url;
    std::optional<qint64> user_attend_time;
    std::optional<bool> is_start;
    std::optional<bool> attend;
    std::optional<QString> attend_status;
    bool password_required = false;
    bool is_free_preview = false;
    std::optional<qint64> total_attend_user;
    std::optional<double> my_marks;
    std::optional<qint64> my_rank;
    std::optional<QString> my_attempted_at;

    static TestSeries fromJson(const Json &json);
};

namespace freetestdetailsmodel {

struct Data {
    std::optional<PackageDetail> package_detail;
    std::optional<QList<TestSeries>> test_series; // none (not empty) when the key is absent

    static Data fromJson(const Json &json);
};

} // namespace freetestdetailsmodel

// Read from the whole reply envelope; only "data" is kept.
struct FreeTestDetailsModel {
    std::optional<freetestdetailsmodel::Data> data;

    static FreeTestDetailsModel fromJson(const Json &json);
};
