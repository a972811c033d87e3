#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

// Every way the app reads "did the backend accept this?" and "what did it say?" from an envelope, once
// each, named by what it accepts. Callers pick the rule their screen was specified with; none parses
// bytes. Unless a rule says so, anything that is not an object answers false / empty.
namespace ReplyRules {

// ---- Status ----

// status_code is the integer 200 (200.0 and "200" are refused).
bool statusCodeIs200(const Json &envelope);
// status_code is the integer 200, or status is the boolean true.
bool statusCodeIs200OrStatusTrue(const Json &envelope);
// status_code written as text is "200": the integer 200 or the text "200" (" 200" and 200.0 are refused).
bool statusCodeTextIs200(const Json &envelope);
// status_code as a whole number: an integer as it is, text trimmed and read as an integer; 0 otherwise.
int statusCodeFromIntegerOrText(const Json &envelope);
// status_code or status reads as the integer 200 (an integer, a truncated number, or text holding an
// integer), or success is the boolean true. A status of true alone is refused.
bool statusCodeOrStatusReads200OrSuccessTrue(const Json &envelope);
// status_code is a number equal to 200 (200 and 200.0; "200" is refused).
bool statusCodeIsNumber200(const Json &envelope);
// status_code is a number equal to code (text is refused).
bool statusCodeIsNumber(const Json &envelope, int code);
// status_code in its text form (the integer 200 and the text "200" both give "200"); none when missing or null.
std::optional<QString> statusCodeText(const Json &envelope);
// status_code is a number equal to 200; when it is missing or null, the HTTP status is 200.
bool statusCodeIsNumberOrHttp200(const Json &envelope, int httpStatus);
// status_code written as text is "200"; when it is missing or null, the HTTP status is 200.
bool statusCodeTextOrHttpIs200(const Json &envelope, int httpStatus);
// status_code as a whole number: an integer as it is, another number truncated, text holding an integer;
// fallback when it is missing, null or text that does not parse.
qint64 statusCodeAsInteger(const Json &envelope, qint64 fallback);
// status_code, or statusCode when that is missing or null, in its text form read as an integer (no
// trimming, so " 401" and 401.0 give 0); 0 when neither is present.
int statusCodeOrCamelCaseFromText(const Json &envelope);


// ---- Message ----

// The message in its text form (numbers and booleans as written, lists and objects as JSON); empty when
// missing or null.
QString messageText(const Json &envelope);
// The same, but none when missing or null.
std::optional<QString> messageTextIfPresent(const Json &envelope);
// The same, but fallback when missing or null (an empty message stays empty).
QString messageTextOr(const Json &envelope, const QString &fallback);
// The message when it is text; empty when missing or null; any other type throws RecordReadError.
QString messageTextOrThrow(const Json &envelope);
// The message when it is text, else none.
std::optional<QString> messageIfText(const Json &envelope);
// The message's text form, trimmed, unless missing, null or empty: then fallback.
QString trimmedMessageOr(const Json &envelope, const QString &fallback);

} // namespace ReplyRules
