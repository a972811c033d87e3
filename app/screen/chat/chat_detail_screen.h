#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class CatalogueFrame;
class ChatComposer;
class ChatController;
class QScrollArea;
class QTextDocument;
class QVBoxLayout;
class RoundIconButton;
struct ChatDetailModel;

// One support thread: its messages (the newest at the bottom) and a composer for text and pictures.
// After loading and after every accepted message it asks the shell to refresh its unread counts.
class ChatDetailScreen : public QWidget
{
    Q_OBJECT
public:
    // Pictures above this size are refused (5 MiB; the limit itself is sent).
    static constexpr qint64 maxPictureBytes = 5'242'880;

    ChatDetailScreen(QString refId, QString type, QString title, std::function<void()> onRefreshUnread = {},
        QWidget *parent = nullptr);

    const QString refId;
    const QString type;
    const QString title;
    const std::function<void()> onRefreshUnread;

    bool sending() const { return _sending; }
    QTextDocument *messageController() const { return _messageController; }
    ChatComposer *composer() const { return m_composer; }
    QString _typeLabel() const;

    QCoro::Task<> _loadMessages();
    QCoro::Task<> _sendTextMessage();
    QCoro::Task<> _pickAndSendImage();

private:
    void _render();
    void _setSending(bool sending);
    QWidget *_buildMessageItem(const ChatDetailModel &message);
    void _scrollToBottom();

    QPointer<ChatController> m_controller;
    QTextDocument *_messageController;
    CatalogueFrame *m_frame;
    QWidget *m_messages = nullptr;
    QScrollArea *m_scroll = nullptr;
    ChatComposer *m_composer;
    RoundIconButton *m_pictureButton;
    bool _sending = false;
};
