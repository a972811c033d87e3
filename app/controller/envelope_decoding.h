#pragma once

#include "app/restapi/api_envelope.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <string_view>

// Reading envelope replies and reporting outcomes, shared by the test, store, chat and library
// controllers.
namespace EnvelopeDecoding {

// Shown instead of a reader's own wording when a reply holds data of the wrong shape.
inline constexpr const char *unreadableDataText = "Some data could not be read. Please try again.";

// The reply's body as a JSON object; throws RecordReadError when it is not one.
Json decode(const EnvelopeReply &reply);
// status_code is the integer 200.
bool isSuccess(const Json &envelope);
// The envelope's message: text as it is, empty when missing or null; any other JSON type throws
// RecordReadError.
QString message(const Json &envelope);
// The message when it is text, else none (no failure).
std::optional<QString> messageOrNone(const Json &envelope);
// The member key of an object; throws RecordReadError when object is not an object.
const Json &member(const Json &object, std::string_view key);

// Each element of a JSON list read with T::fromJson; throws RecordReadError when value is not a list.
template <class T> QList<T> readList(const Json &value, std::string_view what)
{
    if (!value.is_array())
        throw RecordReadError(
            std::string("\"") + std::string(what) + "\" holds " + value.type_name() + " where a list was expected");
    QList<T> list;
    list.reserve(static_cast<qsizetype>(value.size()));
    for (const Json &element : value)
        list.append(T::fromJson(element));
    return list;
}

// data.total must be an integer (the list replies' page total); throws RecordReadError otherwise.
void requireIntegerTotal(const Json &data);

// The sentence a student reads for a thrown failure; the detail goes to the log under component.
QString describeFailure(const char *component, const std::exception &error);

// A red error notice (blank text shows nothing).
void errorToast(const QString &text);

// Tests watch notices through this (nullptr: none); the notices are still shown.
void setNoticeRecorder(std::function<void(const QString &kind, const QString &text)> recorder);

} // namespace EnvelopeDecoding
