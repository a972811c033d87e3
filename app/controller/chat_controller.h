#pragma once

#include "app/models/chat/chatmodels.h"
#include "platform/state/controller.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// Support threads over the REST backend: the thread list, one thread's messages and sending. Each
// thread's type and a meaningful title are remembered in the preferences, because list rows may
// lack them. Released with the route that first looked it up.
class ChatController : public Controller
{
    Q_OBJECT
public:
    explicit ChatController(QObject *parent = nullptr);

    bool isLoading = true;
    bool isDetailLoading = false;
    QList<ChatListModel> chatList;
    // The last list fetch failed (the screen offers Retry), and why in words; none when it arrived.
    bool listLoadFailed = false;
    std::optional<QString> listLoadFailure;
    QList<ChatDetailModel> chatDetailList;
    // Why the last load of the thread's messages failed, in words; none when the backend answered.
    std::optional<QString> detailFailure;

    QCoro::Task<> fetchChatList();
    QCoro::Task<> fetchChatDetails(QString refId, QString type);
    // True when the backend accepted the message (the thread's messages are then reloaded).
    QCoro::Task<bool> sendMessage(QString refId, QString type, QString message, QString contextTitle,
        std::optional<QString> attachmentPath = std::nullopt);

    static bool _isGenericTitle(const QString &title, const std::optional<QString> &type);
    // "chat_context_" + the type's key + "_" + the reference id.
    static QString _contextKey(const QString &refId, const QString &type);
    // "chat_type_" + the reference id.
    static QString typeKey(const QString &refId);

    void onClose() override;

private:
    // Which thread the messages belong to, and the newest load: a superseded load's reply is dropped.
    QString m_detailRef;
    quint64 m_detailGeneration = 0;
};

// Registered with the others; holds nothing that anything reads.
class FaqController : public Controller
{
    Q_OBJECT
public:
    explicit FaqController(QObject *parent = nullptr);
};
