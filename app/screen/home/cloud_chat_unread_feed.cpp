#include "app/screen/home/cloud_chat_unread_feed.h"

#include "app/screen/home/dashborad_rules.h"

#include "platform/async/clock.h"
#include "platform/cloud/firestore_client.h"

#include <QDebug>

void CloudChatUnreadFeed::watch(
    const QString &collection, const QString &documentId, const QString &field, QObject *context, Listener listener)
{
    if (!context)
        return;
    const QString path = collection + QLatin1Char('/') + documentId;
    auto shared = std::make_shared<Listener>(std::move(listener));
    QPointer<QObject> guard(context);
    ClockTimer *timer = Clock::instance().createTimer(context);
    QObject::connect(
        timer, &ClockTimer::timeout, context, [path, field, guard, shared] { _read(path, field, guard, shared); });
    timer->start(pollInterval, true);
    _read(path, field, guard, shared);
}

std::optional<Json> CloudChatUnreadFeed::jsonOf(const QVariant &value)
{
    return DashboradRules::cloudFieldJson(value);
}

QCoro::Task<> CloudChatUnreadFeed::_read(
    QString path, QString field, QPointer<QObject> context, std::shared_ptr<Listener> listener)
{
    FirestoreClient *database = FirestoreClient::instance();
    if (!database || !context)
        co_return;
    try {
        auto reading = database->getDocument(path);
        const std::optional<FirestoreDocument> document = co_await std::move(reading);
        if (!context)
            co_return;
        (*listener)(document ? jsonOf(document->fields.value(field)) : std::nullopt);
    } catch (const std::exception &error) {
        // The badge keeps its last figure until the next read.
        qDebug().noquote() << "[Dashborad] live-chat figure not read:" << error.what();
    }
}
