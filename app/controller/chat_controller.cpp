/*
 * Loads the support thread list and the messages of one thread, and sends new messages. What one
 * call learns helps another: fetchChatDetails stores a thread's type in the preferences, and
 * fetchChatList uses it to fill rows that arrive without one, then stores or restores titles under
 * a key built from that type. sendMessage reloads the thread through fetchChatDetails once the
 * backend accepts the message. Loads of messages are numbered, so only the newest one changes the
 * detail state.
 */
#include "app/controller/chat_controller.h"

#include "app/controller/controller_support.h"
#include "app/models/json_value_readers.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/storage/preferences.h"

#include <QDebug>
#include <QPointer>
#include <QRegularExpression>

namespace {

// The envelope's message in its text form, or fallback when it has none.
QString messageOr(const Json &envelope, const char *fallback)
{
    return ReplyRules::messageTextOr(envelope, QString::fromUtf8(fallback));
}

} // namespace

ChatController::ChatController(QObject *parent)
    : Controller(parent)
{ }

void ChatController::onClose()
{
    qDebug() << "[ChatController] released";
}

QString ChatController::typeKey(const QString &refId)
{
    return QStringLiteral("chat_type_") + refId;
}

QString ChatController::_contextKey(const QString &refId, const QString &type)
{
    // Each run of characters outside a-z and 0-9 becomes one underscore, after lowercasing: type
    // "Course Doubt" with id 42 gives "chat_context_course_doubt_42". Changing this rule would
    // orphan the titles already stored under the old keys.
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString key = type.toLower();
    key.replace(others, QStringLiteral("_"));
    return QStringLiteral("chat_context_") + key + QLatin1Char('_') + refId;
}

bool ChatController::_isGenericTitle(const QString &title, const std::optional<QString> &type)
{
    static const QStringList generic
        = { "course doubt", "test series doubt", "video package", "video course", "test series", "admin" };
    const QString t = title.trimmed().toLower();
    // A title says nothing useful when it is blank, repeats the thread's type, or is one of the
    // fixed labels. Case and outer spaces are ignored, so " Test Series " is generic while
    // "Algebra Basics" is not. The labels must stay lowercase to match.
    return t.isEmpty() || t == type.value_or(QString()).trimmed().toLower() || generic.contains(t);
}

QCoro::Task<> ChatController::fetchChatList()
{
    QPointer<ChatController> self(this);
    isLoading = true;
    emit changed();
    try {
        auto getAllChatListTask = ApiServices::getAllChatList();
        EnvelopeReply reply = co_await std::move(getAllChatListTask);
        if (!self)
            co_return;
        auto reading = ControllerSupport::readListOffThread(
            std::move(reply),
            [](const Json &envelope) {
                return ControllerSupport::readList<ChatListModel>(ControllerSupport::member(envelope, "data"), "data");
            },
            "ChatController");
        auto page = co_await std::move(reading);
        if (!self)
            co_return;
        // No connection, a server error or a reply that cannot be read is a failure, never "No
        // conversations yet"; the rows shown before stay.
        listLoadFailure = page.failure;
        listLoadFailed = page.failure.has_value();
        if (page.records) {
            Preferences &preferences = Preferences::instance();
            QList<ChatListModel> rows = std::move(*page.records);
            for (ChatListModel &row : rows) {
                const QString refId = row.ref_id ? QString::number(*row.ref_id) : QString();
                // The type is filled in before the key is built, because the key contains it; the
                // other order would look for the title under a key without its type.
                if (!row.type || row.type->isEmpty())
                    row.type = preferences.getString(typeKey(row.ref_id ? refId : QStringLiteral("null")));
                const QString key = _contextKey(refId, row.type.value_or(QString()));
                const QString contextTitle = row.context_title.value_or(QString()).trimmed();
                const QString name = row.name.value_or(QString()).trimmed();
                // A row with its own context title stores it for later. Without one, a telling
                // name is stored instead, and only a generic name makes the row take the title
                // remembered earlier. So a row named "Admin" can show "Algebra Basics" if that was
                // stored under the same key.
                if (contextTitle.isEmpty() && _isGenericTitle(name, row.type))
                    row.context_title = preferences.getString(key);
                else if (contextTitle.isEmpty())
                    preferences.setString(key, name);
                else
                    preferences.setString(key, contextTitle);
            }
            // The rows are completed in a local list and assigned at once, so watchers never meet
            // a half-filled list.
            chatList = rows;
        } else {
            ControllerSupport::errorNotice(
                page.message.isEmpty() ? QStringLiteral("Failed to load chat list") : page.message);
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "Error fetching chat list: " + QString::fromUtf8(error.what());
        // The failure is recorded only if the controller still exists; the log line above it uses
        // no member and needs no such test.
        if (self) {
            listLoadFailed = true;
            listLoadFailure = LoadReplies::unreadableText();
        }
    }
    if (!self)
        co_return;
    isLoading = false;
    emit changed();
}

QCoro::Task<> ChatController::fetchChatDetails(QString refId, QString type)
{
    QPointer<ChatController> self(this);
    // Every call takes a new number, even for the same thread, so when two loads overlap the
    // earlier reply is dropped and the later one clears isDetailLoading.
    const quint64 generation = ++m_detailGeneration;
    // Another thread's messages never show while this one loads, nor after its load fails.
    if (refId != m_detailRef) {
        // Reloading the same thread skips this, so its messages stay visible while the fresh ones
        // load, as happens after sending.
        chatDetailList.clear();
        detailFailure.reset();
        m_detailRef = refId;
    }
    isDetailLoading = true;
    emit changed();
    try {
        // The type is stored before the request, so the list can use it even if this load fails.
        Preferences::instance().setString(typeKey(refId), type);
        auto getSupportTicketTask = ApiServices::getSupportTicket(refId, type);
        EnvelopeReply reply = co_await std::move(getSupportTicketTask);
        if (!self || generation != m_detailGeneration)
            co_return;
        auto reading = ControllerSupport::readListOffThread(
            std::move(reply),
            [](const Json &envelope) {
                return ControllerSupport::readList<ChatDetailModel>(ControllerSupport::member(envelope, "data"), "data");
            },
            "ChatController");
        auto page = co_await std::move(reading);
        if (!self || generation != m_detailGeneration)
            co_return;
        // No connection, a server error or a web page is a failure, never a thread without messages.
        detailFailure = page.failure;
        // On failure the list is left alone, so a reload of the same thread keeps the messages it
        // had. The notice is only for a reply with neither records nor a failure text.
        if (page.records)
            chatDetailList = std::move(*page.records);
        else if (!detailFailure)
            ControllerSupport::errorNotice(
                page.message.isEmpty() ? QStringLiteral("Failed to load chat details") : page.message);
    } catch (const std::exception &error) {
        qDebug().noquote() << "Error fetching chat details: " + QString::fromUtf8(error.what());
        if (self && generation == m_detailGeneration)
            detailFailure = ControllerSupport::describeFailure("ChatController", error);
    }
    if (!self || generation != m_detailGeneration)
        co_return;
    isDetailLoading = false;
    emit changed();
}

QCoro::Task<bool> ChatController::sendMessage(
    QString refId, QString type, QString message, QString contextTitle, std::optional<QString> attachmentPath)
{
    QPointer<ChatController> self(this);
    try {
        auto createSupportTicketTask
            = ApiServices::createSupportTicket(refId, type, message, attachmentPath, contextTitle);
        const HttpReply reply = co_await std::move(createSupportTicketTask);
        if (!self)
            co_return false;
        const std::optional<Json> body = reply.json();
        if (!body || !body->is_object())
            throw RecordReadError("the reply is not a JSON object");
        // The status tested here is the one inside the JSON body. A refusal shows the backend's
        // own message, or the fixed text when it has none.
        if (!ReplyRules::statusCodeIs200(*body)) {
            ControllerSupport::errorNotice(messageOr(*body, "Failed to send message"));
            co_return false;
        }
        auto fetchChatDetailsTask = fetchChatDetails(refId, type);
        co_await std::move(fetchChatDetailsTask);
        // True means the message was accepted, not that the reload worked: fetchChatDetails
        // catches its own errors and reports them in detailFailure. Nothing after that wait
        // touches a member, so the controller may be gone by then.
        co_return true;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Error sending message: " + QString::fromUtf8(error.what());
        // The message stays in the composer; the student is told it did not go.
        if (self)
            ControllerSupport::errorNotice(QStringLiteral("Message not sent. Please check your connection and try again."));
    }
    // Reached only after an exception, so a caller gets false for a failed request just as for a
    // refused one.
    co_return false;
}

FaqController::FaqController(QObject *parent)
    : Controller(parent)
{ }
