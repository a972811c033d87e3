/*
 * Carries a method call to the handler registered under a channel name and brings its reply back.
 * The call is queued, the handler is looked up when that turn runs, and its MethodResult queues
 * the reply again, so caller and handler never run inside each other's stack. A channel without a
 * handler yields a missingHandler reply.
 */
#include "method_channel.h"

#include <QPointer>
#include <QTimer>

namespace engine {

MethodResult::MethodResult(std::function<void(MethodReply)> sink)
    : m_sink(std::move(sink))
{
}

void MethodResult::success(const QVariant &value)
{
    complete(MethodReply::success(value));
}

void MethodResult::error(const QString &code, const QString &message, const QVariant &details)
{
    complete(MethodReply::error(code, message, details));
}

void MethodResult::notImplemented()
{
    complete(MethodReply::notImplemented());
}

void MethodResult::complete(MethodReply reply)
{
    // The first answer wins and later ones are dropped, so the caller's callback runs at most
    // once.
    if (m_completed)
        return;
    m_completed = true;
    if (m_sink)
        m_sink(std::move(reply));
}

void BinaryMessenger::setMethodCallHandler(const QString &channel, MethodCallHandler handler)
{
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

bool BinaryMessenger::hasHandler(const QString &channel) const
{
    return m_handlers.contains(channel);
}

void BinaryMessenger::invokeMethod(const QString &channel, const MethodCall &call,
                                   std::function<void(MethodReply)> onReply)
{
    QPointer<BinaryMessenger> self(this);
    // The reply reaches the caller on a later turn of the loop, whatever the handler does.
    auto deliver = [self, onReply = std::move(onReply)](MethodReply reply) {
        // A handler may keep its result and answer late; once the messenger is gone, the reply is
        // dropped.
        if (!self || !onReply)
            return;
        QTimer::singleShot(0, self, [onReply, reply = std::move(reply)] { onReply(reply); });
    };
    // The messenger is the timer's context, so destroying it cancels the queued call and the
    // captured this stays valid.
    QTimer::singleShot(0, this, [this, channel, call, deliver = std::move(deliver)]() mutable {
        const auto it = m_handlers.constFind(channel);
        if (it == m_handlers.constEnd()) {
            deliver(MethodReply::missingHandler());
            return;
        }
        const MethodCallHandler handler = it.value(); // the handler may replace itself
        handler(call, std::make_unique<MethodResult>(std::move(deliver)));
    });
}

MethodChannel::MethodChannel(BinaryMessenger *messenger, QString name)
    : m_messenger(messenger)
    , m_name(std::move(name))
{
}

// Handlers are stored by name, so this clears the slot for every channel object sharing that name.
MethodChannel::~MethodChannel()
{
    if (m_messenger)
        m_messenger->setMethodCallHandler(m_name, {});
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    if (m_messenger)
        m_messenger->setMethodCallHandler(m_name, std::move(handler));
}

} // namespace engine
