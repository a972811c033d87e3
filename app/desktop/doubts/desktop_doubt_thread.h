#pragma once

#include "app/desktop/doubts/doubt_thread_rules.h"
#include "platform/json/json.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <chrono>

class ClockTimer;
class DesktopBusyButton;
class DesktopGrowingTextEdit;
class QScrollArea;
class Spinner;

// One thread of doubts about a course or a test series: the context on the left, the messages on the
// right with a composer below; the thread reloads by itself every 12 s while the screen is open.
class DesktopDoubtThreadScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds pollInterval { 12000 };
    static constexpr int scrollDurationMs = 220;

    DesktopDoubtThreadScreen(
        qint64 referenceId, const QString &doubtType, const QString &contextTitle, QWidget *parent = nullptr);

    bool isLoading() const { return m_fullLoads > 0; }
    bool isRefreshing() const { return m_silentLoads > 0; }
    bool isSending() const { return m_sending; }
    const QList<DesktopDoubtMessage> &messages() const { return m_messages; }
    DesktopGrowingTextEdit *composer() const { return m_composer; }
    DesktopBusyButton *sendButton() const { return m_send; }
    QScrollArea *messageList() const { return m_list; }

    QCoro::Task<> _load(bool silent = false);
    QCoro::Task<> _send();
    void _scrollToBottom();

private:
    QWidget *_header();
    QWidget *_contextPanel();
    QWidget *_chatPanel();
    QWidget *_messageBubble(const DesktopDoubtMessage &message);
    QWidget *_emptyState();
    QWidget *_inputBar();
    void _rebuildMessages();

    const qint64 m_referenceId;
    const QString m_doubtType;
    const QString m_contextTitle;
    int m_fullLoads = 0;
    std::optional<QString> m_failure;
    int m_silentLoads = 0;
    bool m_sending = false;
    QList<DesktopDoubtMessage> m_messages;
    // Every load takes a ticket; a reply is applied only when no later load's reply was applied and it
    // started after the last accepted send.
    quint64 m_nextTicket = 0;
    quint64 m_appliedTicket = 0;
    quint64 m_sendFloor = 0;
    ClockTimer *m_poll = nullptr;
    Spinner *m_refreshSpinner = nullptr;
    QWidget *m_messagesHost = nullptr;
    QWidget *m_messagesBody = nullptr;
    QScrollArea *m_list = nullptr;
    DesktopGrowingTextEdit *m_composer = nullptr;
    DesktopBusyButton *m_send = nullptr;
};
