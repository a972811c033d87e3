#pragma once

#include "app/screen/doubts/doubt_thread_rules.h"
#include "platform/json/json_fwd.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <initializer_list>
#include <optional>

class CatalogueFrame;
class ChatComposer;
class QScrollArea;
class QTextDocument;
class RoundIconButton;

// The academic doubt thread of one course or test series: the student's doubts as text or photos and
// the academy's replies. It loads on opening and after every accepted message, and remembers the
// thread's title for the support-thread list.
class DoubtThreadScreen : public QWidget
{
    Q_OBJECT
public:
    // Photos above this size are refused (10 MiB; the limit itself is sent).
    static constexpr qint64 maxAttachmentBytes = 10'485'760;

    DoubtThreadScreen(qint64 refId, QString doubtType, QString title, QWidget *parent = nullptr);
    ~DoubtThreadScreen() override;

    const qint64 refId;
    const QString doubtType;
    const QString title;

    bool _isTest() const;
    bool loading() const { return m_loading; }
    bool sending() const { return m_sending; }
    const QList<DoubtMessage> &messages() const;
    QTextDocument *messageController() const { return m_text; }
    ChatComposer *composer() const { return m_composer; }

    void _rememberContextTitle();
    QCoro::Task<> _load();
    QCoro::Task<> _recoverLostAttachment();
    QCoro::Task<> _send();
    QCoro::Task<> _pickAttachment();
    QCoro::Task<> _sendAttachment(QString path);

private:
    void _render();
    void _setSending(bool sending);
    void _snack(const QString &text);
    QWidget *_contextCard();
    QWidget *_messageBubble(const DoubtMessage &message);
    void _scrollToBottom();

    struct Messages;
    Messages *m_messages;
    bool m_loading = true;
    bool m_sending = false;
    std::optional<QString> m_failure;
    bool m_loaded = false;
    quint64 m_loadGeneration = 0;
    QTextDocument *m_text;
    CatalogueFrame *m_frame;
    QWidget *m_thread;
    QScrollArea *m_scroll = nullptr;
    ChatComposer *m_composer;
    RoundIconButton *m_attachButton;
};
