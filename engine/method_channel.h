#pragma once

#include "engine_export.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace engine {

struct MethodCall {
    QString method;
    QVariant arguments;
};

// The outcome of one method call as the caller sees it.
struct MethodReply {
    enum class Kind {
        Success,        // value may be null: "no value"
        Error,          // the handler reported an error
        NotImplemented, // the handler does not know the method
        MissingHandler, // nobody listens on the channel
    };
    Kind kind = Kind::Success;
    QVariant value;
    QString errorCode;
    QString errorMessage;
    QVariant errorDetails;

    static MethodReply success(const QVariant &value = {}) { return {Kind::Success, value, {}, {}, {}}; }
    static MethodReply error(const QString &code, const QString &message, const QVariant &details = {})
    {
        return {Kind::Error, {}, code, message, details};
    }
    static MethodReply notImplemented() { return {Kind::NotImplemented, {}, {}, {}, {}}; }
    static MethodReply missingHandler() { return {Kind::MissingHandler, {}, {}, {}, {}}; }
};

// Handed to a call handler; completes the call once. A result that is destroyed without being
// completed leaves the call unanswered, as a handler that never replies would.
class KESTOVAR_ENGINE_EXPORT MethodResult
{
public:
    explicit MethodResult(std::function<void(MethodReply)> sink);
    MethodResult(const MethodResult &) = delete;
    MethodResult &operator=(const MethodResult &) = delete;

    void success(const QVariant &value = {});
    void error(const QString &code, const QString &message = {}, const QVariant &details = {});
    void notImplemented();
    bool isCompleted() const { return m_completed; }

private:
    void complete(MethodReply reply);

    std::function<void(MethodReply)> m_sink;
    bool m_completed = false;
};

using MethodCallHandler = std::function<void(const MethodCall &, std::unique_ptr<MethodResult>)>;

// Carries method calls between the app and the host by channel name. Calls and replies are
// delivered on the event loop, never inside the sender's own call.
class KESTOVAR_ENGINE_EXPORT BinaryMessenger : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void setMethodCallHandler(const QString &channel, MethodCallHandler handler);
    bool hasHandler(const QString &channel) const;

    void invokeMethod(const QString &channel, const MethodCall &call, std::function<void(MethodReply)> onReply);

private:
    QHash<QString, MethodCallHandler> m_handlers;
};

// Host-side view of one named channel; removes its handler when destroyed.
class KESTOVAR_ENGINE_EXPORT MethodChannel
{
public:
    MethodChannel(BinaryMessenger *messenger, QString name);
    ~MethodChannel();
    MethodChannel(const MethodChannel &) = delete;
    MethodChannel &operator=(const MethodChannel &) = delete;

    const QString &name() const { return m_name; }
    void setMethodCallHandler(MethodCallHandler handler);

private:
    QPointer<BinaryMessenger> m_messenger;
    QString m_name;
};

} // namespace engine
