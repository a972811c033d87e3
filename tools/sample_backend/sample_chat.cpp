#include "sample_chat.h"

#include "platform/cloud/firestore_client.h"

#include <QDebug>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

#include <QCoroTimer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Uploads larger than this are refused, as the real store's rules would (the client stops at 5 MiB).
constexpr qsizetype kMaxObjectBytes = 10 * 1024 * 1024;
constexpr auto kPollInterval = 2s;
constexpr auto kTypingTime = 1500ms;

const QStringList &cannedReplies()
{
    static const QStringList replies {
        QStringLiteral("Hello! Thanks for writing to Kestovar support. How can we help with your preparation today?"),
        QStringLiteral("Good question. Every course lists its study plan on its page, and the class schedule is at "
                       "https://kestovar.example/schedule."),
        QStringLiteral("Noted. A mentor will look at this and reply here within the day."),
    };
    return replies;
}

// The status goes out twice, as the HTTP status and as "code" in the JSON body, so a client can
// read either.
RouteResponse storageError(int status, const QString &message)
{
    return RouteResponse::json(
        Json { { "error", Json { { "code", status }, { "message", toStdString(message) } } } }, status);
}

} // namespace

// The handlers capture this store, so it must outlive the server's use of these routes.
void SampleFileStore::install(RouteServer &server)
{
    server.route("POST", QStringLiteral("/v0/b"), [](const RouteRequest &) { return storageError(404, "No bucket."); });
    server.routePrefix("POST", QStringLiteral("/v0/b/"), [this](const RouteRequest &r) { return upload(r); });
    server.routePrefix("GET", QStringLiteral("/v0/b/"), [this](const RouteRequest &r) { return read(r); });
}

RouteResponse SampleFileStore::upload(const RouteRequest &request)
{
    // /v0/b/<bucket>/o
    const QStringList parts = request.path.split(QLatin1Char('/'));
    // The leading "/" yields an empty first part: "/v0/b/pics/o" splits into "", "v0", "b",
    // "pics", "o", which is five parts with the bucket at index 3.
    if (parts.size() != 5 || parts[4] != QLatin1String("o") || parts[3].isEmpty())
        return storageError(404, QStringLiteral("Not found."));
    const QString bucket = parts[3];
    const QString name = request.queryItem(QStringLiteral("name"));
    // Only a whole ".." segment is refused: "a/../b" fails while "a..b" passes.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/'))
        || name.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return storageError(400, QStringLiteral("Invalid object name."));
    if (request.body.size() > kMaxObjectBytes)
        return storageError(413, QStringLiteral("The object is too large."));
    Object object;
    object.bytes = request.body;
    object.contentType = request.header("content-type");
    // A random 64-bit number in base 36. Each upload gets a new one, so storing the same name
    // again replaces the object and download addresses with the earlier token stop working.
    object.token = QString::number(QRandomGenerator::global()->generate64(), 36);
    m_objects.insert(bucket + QLatin1Char('/') + name, object);
    qDebug().noquote() << QStringLiteral("[SampleFileStore] stored %1 (%2 bytes, %3)")
                              .arg(name)
                              .arg(object.bytes.size())
                              .arg(QString::fromLatin1(object.contentType));
    return RouteResponse::bytes(metadata(bucket, name, object).toUtf8(), "application/json");
}

RouteResponse SampleFileStore::read(const RouteRequest &request) const
{
    // /v0/b/<bucket>/o/<object path, its "/" already decoded>
    const QStringList parts = request.path.split(QLatin1Char('/'));
    if (parts.size() < 6 || parts[4] != QLatin1String("o"))
        return storageError(404, QStringLiteral("Not found."));
    const QString bucket = parts[3];
    // Object names may hold slashes, so everything after "o" is joined again:
    // "/v0/b/pics/o/chats/7/a.png" gives "chats/7/a.png", the key form used by upload().
    const QString name = parts.mid(5).join(QLatin1Char('/'));
    const auto found = m_objects.constFind(bucket + QLatin1Char('/') + name);
    if (found == m_objects.cend())
        return storageError(404, QStringLiteral("Not found."));
    if (request.queryItem(QStringLiteral("alt")) != QLatin1String("media"))
        return RouteResponse::bytes(metadata(bucket, name, *found).toUtf8(), "application/json");
    // The download token is what makes a download address work without signing in.
    if (request.queryItem(QStringLiteral("token")) != found->token)
        return storageError(403, QStringLiteral("Permission denied."));
    return RouteResponse::bytes(found->bytes, found->contentType);
}

QString SampleFileStore::metadata(const QString &bucket, const QString &name, const Object &object)
{
    // The size is sent as a decimal string, such as "2048", and not as a JSON number.
    const Json body { { "name", toStdString(name) }, { "bucket", toStdString(bucket) },
        { "contentType", object.contentType.toStdString() }, { "size", std::to_string(object.bytes.size()) },
        { "downloadTokens", toStdString(object.token) } };
    return toQString(body.dump());
}

namespace {

// One reply to one chat: online and seen marks first, a moment of typing, then the message.
QCoro::Task<> answerChat(FirestoreClient *database, FirestoreDocument chat, QString reply, std::function<void()> done)
{
    // The chat and reply are taken by value, so they live in the coroutine's frame; the caller's
    // list may be gone once the first wait is over.
    const QString chatPath = chat.path;
    try {
        FirestoreQuery query;
        query.parentPath = chatPath;
        query.collectionId = QStringLiteral("messages");
        query.orderBy = QStringLiteral("timestamp");
        auto reading = database->runQuery(query);
        const QList<FirestoreDocument> messages = co_await std::move(reading);

        FirestoreWriteBatch seen;
        for (const FirestoreDocument &message : messages) {
            if (message.fields.value(QStringLiteral("sender")).toString() != QLatin1String("user")
                || message.fields.value(QStringLiteral("status")).toString() == QLatin1String("seen"))
                continue;
            // A delivery time already recorded is kept; only a missing or null one becomes the
            // server's time.
            const QVariant delivered = message.fields.value(QStringLiteral("delivered_at"));
            seen.merge(message.path,
                { { "status", "seen" },
                    { "delivered_at", delivered.isNull() ? FirestoreFieldValue::serverTimestamp() : delivered },
                    { "seen_at", FirestoreFieldValue::serverTimestamp() } });
        }
        // Joins the same batch as the seen marks, so the user sees both at once, and the commit
        // has a write even when no message needed marking.
        seen.merge(chatPath, { { "admin_zudevu", true }, { "admin_typing", true }, { "unread_for_admin", 0 } });
        auto marking = database->commit(std::move(seen));
        co_await std::move(marking);

        auto typing = QCoro::sleepFor(kTypingTime);
        co_await std::move(typing);

        FirestoreWriteBatch answer;
        answer.set(chatPath + QStringLiteral("/messages/") + FirestoreClient::newDocumentId(),
            { { "type", "text" }, { "text", reply }, { "sender", "admin" }, { "status", "sent" },
                { "timestamp", FirestoreFieldValue::serverTimestamp() },
                { "delivered_at", QVariant::fromValue(nullptr) }, { "seen_at", QVariant::fromValue(nullptr) },
                { "read", false } });
        // "last_sender" set to "admin" is what stops poll() from answering this chat again. It
        // shares a batch with the message, so neither is stored without the other.
        answer.merge(chatPath,
            { { "last_message", reply }, { "last_sender", "admin" },
                { "last_message_at", FirestoreFieldValue::serverTimestamp() },
                { "updated_at", FirestoreFieldValue::serverTimestamp() }, { "admin_typing", false },
                { "admin_zudevu", true }, { "unread_for_user", FirestoreFieldValue::increment(qint64(1)) } });
        auto writing = database->commit(std::move(answer));
        co_await std::move(writing);
        qDebug().noquote() << "[SampleChat] answered " + chatPath;
    } catch (const CloudError &error) {
        qDebug().noquote() << "[SampleChat] answering " + chatPath + " failed: " + error.message();
    }
    // Runs after a CloudError too, which frees the chat for a new attempt at a later poll.
    done();
}

} // namespace

// Sets the timer up without running it; nothing is polled until start(), and the first poll comes
// one interval after that.
SampleAcademyChat::SampleAcademyChat(const QString &emulatorHost, const QString &projectId, QObject *parent)
    : QObject(parent)
{
    FirestoreConfig config;
    config.projectId = projectId;
    config.emulatorHost = emulatorHost;
    m_database = std::make_unique<FirestoreClient>(config);
    m_timer = new QTimer(this);
    m_timer->setInterval(kPollInterval);
    connect(m_timer, &QTimer::timeout, this, [this] { poll(); });
}

SampleAcademyChat::~SampleAcademyChat() = default;

void SampleAcademyChat::start()
{
    m_timer->start();
}

void SampleAcademyChat::poll()
{
    // A tick that comes while the chat list is still being read is dropped rather than queued.
    if (m_busy)
        return;
    m_busy = true;
    // The lambda captures nothing and takes the object as a parameter, because parameters are
    // copied into the coroutine's frame while captures would die with the lambda when poll()
    // returns.
    auto run = [](SampleAcademyChat *self) -> QCoro::Task<> {
        try {
            FirestoreQuery query;
            query.collectionId = QStringLiteral("chats");
            auto reading = self->m_database->runQuery(query);
            const QList<FirestoreDocument> chats = co_await std::move(reading);
            for (const FirestoreDocument &chat : chats) {
                if (chat.fields.value(QStringLiteral("last_sender")).toString() != QLatin1String("user")
                    || self->m_answering.contains(chat.path))
                    continue;
                // Must come before answerChat(), which starts running at once and removes the path
                // when done; m_busy is cleared while answers are still under way, so this set is
                // what prevents a second reply.
                self->m_answering.insert(chat.path);
                const bool picture
                    = chat.fields.value(QStringLiteral("last_message")).toString() == QLatin1String("Image");
                // Text chats take the canned replies in turn, across all chats: counts 0, 1, 2, 3
                // pick replies 0, 1, 2, 0. A picture leaves the count as it is.
                const QString reply = picture
                    ? QStringLiteral("Thanks, we received your picture. We will check it and get back to you.")
                    : cannedReplies().at(self->m_replies++ % cannedReplies().size());
                // Copied because the callback runs after the loop, when the reference into the
                // list may no longer be valid.
                const QString path = chat.path;
                // Not awaited, so several chats are answered side by side and one chat's typing
                // pause doesn't delay the others.
                answerChat(self->m_database.get(), chat, reply, [self, path] { self->m_answering.remove(path); });
            }
        } catch (const CloudError &error) {
            qDebug().noquote() << "[SampleChat] reading the chats failed: " + error.message();
        }
        // Reached after success and after a CloudError alike; otherwise one failed read would end
        // all polling.
        self->m_busy = false;
    };
    run(this);
}
