#pragma once

#include "platform/json/json_fwd.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The lenient readers the records use for fields whose JSON type the backend does not keep. Each is a
// pure function of one decoded value (null stands for an absent key) and never fails. The "text form"
// is jsonTextForm() (platform/json/json_values.h). Integers are 64-bit.
namespace JsonValueReaders {

// Booleans.
// Bool as is; number true unless 0; null false; else trimmed lower-cased text form in {1,true,yes}.
bool boolValue(const Json &value);
// As boolValue, but a number is true only when it equals 1 and the text form is not trimmed.
bool toBool(const Json &value);
// True for true or a number equal to 1; else trimmed lower-cased text form (null: "") in {1,true,yes}.
bool boolFromJson(const Json &value);
// True only for true, a number equal to 1, or exactly the text "1" or "true".
bool asBool(const Json &value);
// True for true, a number equal to 1, text form "1", or lower-cased text form "true"; no trimming.
bool flagValue(const Json &value);

// Integers.
// Integer as is; real truncated; else text form (null: "") as integer text, 0 when it does not parse.
qint64 readInt(const Json &value);
// Same results as readInt (the sub-topic counts).
qint64 parseCount(const Json &value);
// Null absent; integer; real truncated; else trimmed text form, empty or unparsable gives absent.
std::optional<qint64> readNullableInt(const Json &value);
// Null absent; integer; real truncated; else the text form as integer text, absent when unparsable.
std::optional<qint64> intValue(const Json &value);
// Null absent; integer; anything else (reals too) from its text form, absent when unparsable.
std::optional<qint64> notifyAsInt(const Json &value);
// Integer; anything else from its text form (null: "null"), 0 when unparsable (reals and null give 0).
qint64 contentLibraryAsInt(const Json &value);
// Integer; real rounded half away from zero; else text form (null: "") as real text, rounded; else 0.
qint64 paymentToInt(const Json &value);
// PDF count of a package record: "total_pdf", or "total_assign_pdf" when that is null/absent; an
// integer as is, else the text form (null: "0") as integer text, 0 when unparsable (reals give 0).
qint64 pdfCount(const Json &record);

// Real.
// Null absent; any number as a real; else the text form as real text, absent when unparsable.
std::optional<double> doubleValue(const Json &value);

// Texts.
// Null absent; else the text form, but absent when that is "null" in any letter case.
std::optional<QString> freeTestStringValue(const Json &value);
// Null gives fallback; else the text form, or fallback when that is empty.
QString accessFormStringValue(const Json &value, const QString &fallback = QString());
// Null gives empty text; else the text form.
QString asString(const Json &value);
// Null stays absent; else the text form.
std::optional<QString> textOrAbsent(const Json &value);
// Null gives empty text; else the text form (the same rule as asString, named where records use it).
QString textOrEmpty(const Json &value);

// Date and time.
// Null absent; else the trimmed text form as an ISO date and time (a space may stand for the "T"), in
// local time; absent when that does not parse.
std::optional<QDateTime> localDateTimeValue(const Json &value);

// Object.
// An object as is; anything else a new empty object.
Json mapValue(const Json &value);

} // namespace JsonValueReaders
