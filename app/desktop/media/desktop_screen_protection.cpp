/*
 * Asks the host over one named channel to switch screen protection on or off and reduces its reply
 * to a bool. The two public calls share a helper that supplies the app's messenger; the variant
 * that takes a messenger sends the method and decodes the answer. A host error or a missing
 * handler ends as false, so callers need to handle an exception only for an answer of the wrong
 * type.
 */
#include "desktop_screen_protection.h"

#include <QDebug>

namespace {

QCoro::Task<bool> callOnAppEngine(QString method)
{
    auto callTask = DesktopScreenProtection::call(appMessenger(), method);
    co_return co_await std::move(callTask);
}

} // namespace

QCoro::Task<bool> DesktopScreenProtection::enable()
{
    return callOnAppEngine(QStringLiteral("enable"));
}

QCoro::Task<bool> DesktopScreenProtection::disable()
{
    return callOnAppEngine(QStringLiteral("disable"));
}

QCoro::Task<bool> DesktopScreenProtection::call(engine::BinaryMessenger *messenger, QString method)
{
    // A build without a host channel behaves as a host without a handler.
    auto callHostMethodTask = callHostMethod(messenger, QString::fromLatin1(channelName), method);
    const engine::MethodReply reply = co_await std::move(callHostMethodTask);

    switch (reply.kind) {
    case engine::MethodReply::Kind::Success:
        // An empty success reply means no confirmation. It is tested before the type check, which
        // would otherwise throw for it.
        if (!reply.value.isValid() || reply.value.isNull())
            co_return false;
        if (reply.value.typeId() != QMetaType::Bool)
            throw ScreenProtectionError("Screen protection answered with a value that is not a boolean.");
        co_return reply.value.toBool();
    case engine::MethodReply::Kind::Error:
        qDebug().noquote() << QStringLiteral("Screen protection %1 failed: %2").arg(method, reply.errorMessage);
        co_return false;
    case engine::MethodReply::Kind::NotImplemented:
    case engine::MethodReply::Kind::MissingHandler:
        co_return false;
    }
    co_return false;
}
