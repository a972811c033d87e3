#pragma once

#include "app/screen/chat/live_chat_records.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class ChatComposer;
class ClockTimer;
class CloudFileStore;
class FirestoreClient;
class LiveChatModel;
class LiveChatView;
class QAbstractScrollArea;
class QStackedWidget;
class QTextDocument;
class QVariantAnimation;
class QVBoxLayout;
class RoundIconButton;
struct Profile;

// The student's conversation with the academy's staff on the cloud document database.
//
// Without a streaming channel the screen polls: the conversation document every 2 s while it is
// shown (presence, and its update time), the messages from the last timestamp seen whenever that
// update time moves or after an own write, and all messages every 30 s (status changes of older
// messages). Opening writes nothing until the chat has started.
class LiveChatScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int documentPollMs = 2000;
    static constexpr int fullQueryMs = 30000;

    explicit LiveChatScreen(bool embedded = false, QWidget *parent = nullptr);
    ~LiveChatScreen() override;

    const bool embedded;

    QString chatId() const { return m_chatId; }
    QString userId() const { return m_userId; }
    const std::optional<QString> &setupError() const { return _setupError; }
    bool chatStarted() const { return _chatStarted; }
    bool sending() const { return _sending; }
    const QList<LiveChatMessage> &messages() const { return m_messages; }
    LiveChatPresence presence() const { return m_presence; }
    QTextDocument *messageController() const { return _messageController; }
    ChatComposer *composer() const { return m_composer; }
    QAbstractScrollArea *scrollArea() const;
    // How many readings of the messages have been drawn.
    int readCount() const { return m_readCount; }
    // How many polls of the conversation's document have ended, read or not.
    int pollCount() const { return m_pollCount; }
    // The messages on the page, oldest first, one row each, and the list that draws them.
    LiveChatModel *messageModel() const { return m_model; }
    LiveChatView *messageList() const { return _scrollController; }

    // The actions of the composer.
    void _sendMessage();
    QCoro::Task<> _pickAndSendImage();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct WriteContext;

    void _buildUi();
    void _buildSetupErrorUi();
    QWidget *_statusStrip();
    void _showPresence();
    void _setSending(bool sending);
    void _showError(const QString &message);

    QCoro::Task<> _loadExistingChat();
    QCoro::Task<bool> _sendPayload(QVariantMap payload, QString preview);
    static QCoro::Task<> _writeMessage(WriteContext context, QVariantMap payload, QString preview);
    static QCoro::Task<QString> _getMessagingToken();
    void _onTextChanged(const QString &text);

    QCoro::Task<> _pollDocument();
    void _requestMessages(bool full);
    QCoro::Task<> _runMessageQueries();
    void _applyMessages(const QList<LiveChatMessage> &incoming, bool full);
    void _render(bool changed);
    void _showListError(const QString &message);
    QCoro::Task<> _markIncomingAsSeen(QList<LiveChatMessage> documents);
    void _scrollToBottom();

    QString m_userId;
    QString m_chatId;
    QString m_chatPath;
    FirestoreClient *m_db = nullptr;
    CloudFileStore *m_files = nullptr;
    std::optional<QString> _setupError;
    bool _chatStarted = false;
    bool _sending = false;
    bool m_restoringText = false;

    QTextDocument *_messageController = nullptr;
    LiveChatView *_scrollController = nullptr;
    LiveChatModel *m_model = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_appBar = nullptr;
    QWidget *m_strip = nullptr;
    QStackedWidget *m_listArea = nullptr;
    QWidget *m_emptyCard = nullptr;
    QWidget *m_errorCard = nullptr;
    ChatComposer *m_composer = nullptr;
    RoundIconButton *m_pictureButton = nullptr;
    QPointer<QVariantAnimation> m_scrollAnimation;

    // The conversation as last read, oldest first (the model holds what is drawn for it).
    QList<LiveChatMessage> m_messages;
    QDate m_labelDay;
    QSet<QString> m_markingSeen;
    LiveChatPresence m_presence;

    // Polling.
    ClockTimer *m_pollTimer = nullptr;
    bool m_polling = false;
    int m_pollCount = 0;
    bool m_querying = false;
    bool m_queryWanted = false;
    bool m_fullQueryWanted = false;
    std::optional<QDateTime> m_documentUpdate;
    std::optional<QDateTime> m_lastTimestamp;
    qint64 m_lastFullQueryMs = -1;
    bool m_listFailed = false;
    int m_readCount = 0;
};
