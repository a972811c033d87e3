#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

// The backend's answer to a test submission it took with HTTP 200, read once from the reply body.
// The screens that submit were built with different ideas of "accepted", so each rule is named by what
// it accepts and every screen picks its own; none of them reads the body again.
struct TestSubmissionReply {
    // status_code in its text form (the integer 200 and the text "200" both give "200"); none when it is
    // missing or null, or the reply is not an object.
    std::optional<QString> statusCode;
    // status_code when it is a number (200 and 200.0 alike); none for text and anything else.
    std::optional<double> statusCodeNumber;
    // message in its text form (numbers as written, lists and objects as JSON); none when missing or null.
    std::optional<QString> message;

    // The reply as decoded JSON of any type; what is not an object reads as a reply with nothing in it.
    static TestSubmissionReply fromJson(const Json &body);
    // The reply text; none when it is not JSON.
    static std::optional<TestSubmissionReply> fromText(const QString &text);

    // status_code written as text is "200": the integer 200 or the text "200" (200.0 and " 200" are refused).
    bool statusCodeTextIs200() const { return statusCode == QLatin1String("200"); }
    // status_code is a number equal to code (text is refused).
    bool statusCodeIsNumber(int code) const { return statusCodeNumber == double(code); }
    // status_code written as text is "403" or "422": the backend will not take this attempt at all.
    bool isRefusal() const { return statusCode == QLatin1String("403") || statusCode == QLatin1String("422"); }
    // The message, or fallback when it is missing or null (an empty message stays empty).
    QString messageOr(const QString &fallback) const { return message.value_or(fallback); }
    // The message trimmed, or fallback when it is missing, null or blank.
    QString trimmedMessageOr(const QString &fallback) const;

    bool operator==(const TestSubmissionReply &) const = default;
};
