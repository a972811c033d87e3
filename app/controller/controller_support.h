#pragma once

#include "app/restapi/api_envelope.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/json/json.h"
#include "platform/async/off_thread.h"
#include "platform/json/json_values.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

// What the controllers have in common: reading an envelope reply and lists of records, and the notices
// they show. Whether a reply was accepted, and its message, come from the rules of
// restapi/replies/reply_rules.h.
namespace ControllerSupport {

// The reply's envelope; throws RecordReadError when it is not a JSON object.
const Json &decodeEnvelope(const EnvelopeReply &reply);

// Logs why a reply could not be read under component (any thread).
void logUnreadable(const char *component, const std::exception &error);

// Each element of a JSON list read with T::fromJson; throws RecordReadError when value is not a list.
template <class T> QList<T> readList(const Json &value, std::string_view what)
{
    if (!value.is_array())
        throw RecordReadError(std::string("The value \"") + std::string(what) + "\" holds " + value.type_name()
            + " where a list was expected.");
    QList<T> list;
    list.reserve(static_cast<qsizetype>(value.size()));
    for (const Json &element : value)
        list.append(T::fromJson(element));
    return list;
}

// read(envelope) on a pool thread, for a reply that can hold thousands of records: the window goes on
// drawing meanwhile, and the reply is freed there too when this holds the last reference. Throws what
// decodeEnvelope or read throws; read must touch nothing of the window's thread.
template <class Read>
auto readOffThread(EnvelopeReply reply, Read read) -> QCoro::Task<std::invoke_result_t<Read &, const Json &>>
{
    auto work = [reply = std::move(reply), read = std::move(read)]() mutable {
        const EnvelopeReply held = std::move(reply);
        return read(decodeEnvelope(held));
    };
    auto reading = runOffThread(std::move(work));
    co_return co_await std::move(reading);
}

// A list reply read on a pool thread: the records of a good answer; else why the load failed (no
// connection, a server error, a body that is not the backend's JSON, data of the wrong shape) and the
// text its notice shows.
template <class Records> struct ListRead {
    std::optional<Records> records;
    std::optional<QString> failure;
    // Empty for a good answer; the failure's words for a failed load (never the transport's stand-in
    // "Success"); else the backend's own message for a reply it refused.
    QString message;
};

// The one read of a list reply, on a pool thread: records(envelope) runs only on a 200 answer that is
// not a failure. Data of the wrong shape (records throws, or the reply is no object) is a failed load, never an empty list; the detail goes to the log under component.
template <class Read>
auto readListOffThread(EnvelopeReply reply, Read records, const char *component = "ListRead")
    -> QCoro::Task<ListRead<std::invoke_result_t<Read &, const Json &>>>
{
    using Records = std::invoke_result_t<Read &, const Json &>;
    auto work = [reply = std::move(reply), records = std::move(records), component]() mutable {
        const EnvelopeReply held = std::move(reply);
        ListRead<Records> out;
        if (applicationClosing())
            return out;
        try {
            const Json &envelope = decodeEnvelope(held);
            out.failure = LoadReplies::failure(envelope);
            if (ReplyRules::statusCodeIs200(envelope) && !out.failure)
                out.records = records(envelope);
            else
                out.message = LoadReplies::messageFor(envelope);
        } catch (const std::exception &error) {
            // A record read throws RecordReadError, or the JSON library's own error on a value of
            // another type: either way the reply is not in the shape this list reads.
            logUnreadable(component, error);
            out.records.reset();
            out.failure = LoadReplies::unreadableText();
            out.message = *out.failure;
        }
        return out;
    };
    auto reading = runOffThread(std::move(work));
    co_return co_await std::move(reading);
}

// The list under key of an object, or an empty list when the key is absent or null.
template <class T> QList<T> readOptionalList(const Json &object, std::string_view key)
{
    const Json &value = JsonRecord::field(object, key);
    if (value.is_null())
        return {};
    return readList<T>(value, key);
}

// The member key of an object; throws RecordReadError when object is not an object.
const Json &member(const Json &object, std::string_view key);

// data.total must be an integer (the list replies' page total); throws RecordReadError otherwise.
void requireIntegerTotal(const Json &data);

// A red error notice; an empty text shows nothing.
void errorNotice(const QString &text);
// Closes the progress dialog when one is open.
void closeProgressDialog();
// Logs the failure's detail under component and shows the readable sentence instead of it.
void failureNotice(const char *component, const std::exception &error);
// The sentence a student reads for a thrown failure (a record that could not be read gives
// LoadReplies::unreadableText(), another failure its own text); the detail goes to the log under component.
QString describeFailure(const char *component, const std::exception &error);

// Tests watch the notices through this (nullptr: none). The notices are still shown.
void setNoticeRecorder(std::function<void(const QString &kind, const QString &text)> recorder);

} // namespace ControllerSupport
