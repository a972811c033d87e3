#include "app/controller/controller_support.h"

#include "app/widget/notices.h"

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

Json decodeEnvelope(const EnvelopeReply &reply)
{
    Json body = reply.decodeBody();
    if (!body.is_object())
        throw RecordReadError(std::string("The reply holds ") + body.type_name() + " where an object was expected.");
    return body;
}

const Json &member(const Json &object, std::string_view key)
{
    JsonRecord::requireObject(object, "reply");
    return JsonRecord::field(object, key);
}

void errorNotice(const QString &text)
{
    record("error", text);
    errorToast(text);
}

void closeProgressDialog()
{
    record("closeProgress", QString());
    closeProgress(); // completes by itself
}

void failureNotice(const char *component, const std::exception &error)
{
    qDebug().noquote() << QStringLiteral("[%1] reply could not be read: %2")
                              .arg(QString::fromLatin1(component), QString::fromUtf8(error.what()));
    errorNotice(QString::fromLatin1(unreadableDataText));
}

void setNoticeRecorder(std::function<void(const QString &, const QString &)> fn)
{
    recorder() = std::move(fn);
}

} // namespace ControllerSupport
