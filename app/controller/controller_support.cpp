/*
 * Connects the controllers to the reply decoder and the notice sink. Readers throw RecordReadError
 * for a wrong shape, and the failure functions log that detail and swap it for a sentence fit for
 * a student. Notices pass through an optional recorder first, then go to NoticeSink.
 */
#include "app/controller/controller_support.h"

#include "app/restapi/notice_sink.h"

#include <QDebug>

namespace ControllerSupport {

namespace {

std::function<void(const QString &, const QString &)> &recorder()
{
    static std::function<void(const QString &, const QString &)> instance;
    return instance;
}

void record(const char *kind, const QString &text)
{
    if (recorder())
        recorder()(QString::fromLatin1(kind), text);
}

} // namespace

// The result is a reference, so the reply has to outlive every use of it.
const Json &decodeEnvelope(const EnvelopeReply &reply)
{
    const Json &body = reply.decodeBody();
    if (!body.is_object())
        throw RecordReadError(std::string("The reply holds ") + body.type_name() + " where an object was expected.");
    return body;
}

const Json &member(const Json &object, std::string_view key)
{
    JsonRecord::requireObject(object, "reply");
    return JsonRecord::field(object, key);
}

// Only the type is checked and the number is dropped; data that is no object throws too, from
// member.
void requireIntegerTotal(const Json &data)
{
    if (!jsonIsInteger(member(data, "total")))
        throw RecordReadError("\"total\" is missing or not an integer");
}

void logUnreadable(const char *component, const std::exception &error)
{
    qDebug().noquote() << QStringLiteral("[%1] reply could not be read: %2")
                              .arg(QString::fromLatin1(component), QString::fromUtf8(error.what()));
}

// The recorder gets the text even when it is empty.
void errorNotice(const QString &text)
{
    record("error", text);
    NoticeSink::showError(text);
}

void closeProgressDialog()
{
    record("closeProgress", QString());
    NoticeSink::closeProgress();
}

void failureNotice(const char *component, const std::exception &error)
{
    qDebug().noquote() << QStringLiteral("[%1] reply could not be read: %2")
                              .arg(QString::fromLatin1(component), QString::fromUtf8(error.what()));
    errorNotice(LoadReplies::unreadableText());
}

// A RecordReadError speaks of JSON types, so its text stays in the log; another exception's text
// is shown unless it trims to nothing.
QString describeFailure(const char *component, const std::exception &error)
{
    qDebug().noquote()
        << QStringLiteral("[%1] failure: %2").arg(QLatin1String(component), QString::fromUtf8(error.what()));
    if (dynamic_cast<const RecordReadError *>(&error))
        return LoadReplies::unreadableText();
    const QString text = QString::fromUtf8(error.what()).trimmed();
    return text.isEmpty() ? LoadReplies::unreadableText() : text;
}

void setNoticeRecorder(std::function<void(const QString &, const QString &)> fn)
{
    recorder() = std::move(fn);
}

} // namespace ControllerSupport
