/*
 * Reads the JSON object wrapped round a backend reply and turns failures into text a student can
 * read. decode comes first, since the other readers work on the object it returns. The strict
 * readers throw RecordReadError on a wrong shape, and describeFailure turns that into one fixed
 * sentence. Error notices go through one replaceable recorder before they are shown.
 */
#include "app/controller/envelope_decoding.h"

#include "app/widget/notices.h"

#include <QDebug>

namespace EnvelopeDecoding {

namespace {

std::function<void(const QString &, const QString &)> &recorder()
{
    // Built on first use and empty until setNoticeRecorder fills it; an empty std::function tests
    // false, which is how record skips it.
    static std::function<void(const QString &, const QString &)> instance;
    return instance;
}

void record(const QString &kind, const QString &text)
{
    if (recorder())
        recorder()(kind, text);
}

} // namespace

Json decode(const EnvelopeReply &reply)
{
    Json body = reply.decodeBody();
    if (!body.is_object())
        throw RecordReadError("the reply is not a JSON object");
    return body;
}

bool isSuccess(const Json &envelope)
{
    return ApiEnvelopes::isSuccess(envelope);
}

QString message(const Json &envelope)
{
    const Json &value = JsonRecord::field(envelope, "message");
    if (value.is_null())
        return {};
    if (!value.is_string())
        throw RecordReadError(std::string("\"message\" holds ") + value.type_name() + " where text was expected");
    return QString::fromStdString(value.get<std::string>());
}

std::optional<QString> messageOrNone(const Json &envelope)
{
    if (!envelope.is_object())
        return std::nullopt;
    const Json &value = JsonRecord::field(envelope, "message");
    if (!value.is_string())
        return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
}

const Json &member(const Json &object, std::string_view key)
{
    if (!object.is_object())
        throw RecordReadError(std::string("\"") + std::string(key) + "\" was asked of " + object.type_name()
            + " where an object was expected");
    return JsonRecord::field(object, key);
}

void requireIntegerTotal(const Json &data)
{
    if (!jsonIsInteger(member(data, "total")))
        throw RecordReadError("\"total\" is missing or not an integer");
}

QString describeFailure(const char *component, const std::exception &error)
{
    qDebug().noquote()
        << QStringLiteral("[%1] failure: %2").arg(QLatin1String(component), QString::fromUtf8(error.what()));
    // A RecordReadError names JSON keys and types, so its text stays in the log; another
    // exception's text reaches the student unless it is blank.
    if (dynamic_cast<const RecordReadError *>(&error))
        return QString::fromLatin1(unreadableDataText);
    const QString text = QString::fromUtf8(error.what()).trimmed();
    return text.isEmpty() ? QString::fromLatin1(unreadableDataText) : text;
}

void errorToast(const QString &text)
{
    // The leading :: on the next call picks the global notice function; without it this function
    // would call itself without end.
    record(QStringLiteral("error"), text);
    ::errorToast(text);
}

void setNoticeRecorder(std::function<void(const QString &, const QString &)> recorder)
{
    // The name is qualified because the parameter hides the function.
    EnvelopeDecoding::recorder() = std::move(recorder);
}

} // namespace EnvelopeDecoding
