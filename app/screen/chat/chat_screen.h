#pragma once

#include "app/controller/chat_controller.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/catalogue_frame.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class CatalogueFrame;
class RefreshList;
struct ChatListModel;

// The student's support threads: each row with its remembered title, kind, last message, short time
// and unread count; a tap opens the thread and the list reloads when it closes.
class ChatScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ChatScreen(bool embedded = false, std::function<void()> onRefreshUnread = {}, QWidget *parent = nullptr);

    const bool embedded;
    const std::function<void()> onRefreshUnread;

    ChatController *controller() const { return m_controller; }
    const QHash<QString, QString> &contextTitles() const { return _contextTitles; }

    // The list, then the titles remembered for it (pull-to-refresh and the return from a thread).
    QCoro::Task<> reload();
    QCoro::Task<> _loadCachedContextTitles();
    // "3 conversations" and "All read" or "N unread".
    static QString countText(qsizetype rows);
    static QString unreadText(const QList<ChatListModel> &rows);

private:
    void _rebuild();
    QWidget *_buildChatListItem(const ChatListModel &row);
    QCoro::Task<> _open(ChatListModel row);

    QPointer<ChatController> m_controller;
    QHash<QString, QString> _contextTitles;
    CatalogueFrame *m_frame;
    RefreshList *m_list = nullptr;
};
