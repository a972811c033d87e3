#pragma once

#include <QWidget>

#include <functional>

class CatalogueFrame;
class ChatScreen;
class LearnSegment;
class LiveChatScreen;
class QStackedWidget;

// The Chat tab: the live chat with the academy's staff and the list of support threads, switched by
// a segment control. Both stay alive while the other shows; the hidden live chat stops polling, so
// it marks nothing seen.
class ChatHubScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ChatHubScreen(int initialIndex = 0, std::function<void()> onRefreshUnread = {}, QWidget *parent = nullptr);

    // The segment shown first, clamped to 0..1.
    const int initialSegment;
    const std::function<void()> onRefreshUnread;

    int index() const { return _index; }
    void setIndex(int index);
    LiveChatScreen *liveChat() const { return m_liveChat; }
    ChatScreen *threads() const { return m_threads; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _buildAppBar();

    int _index;
    CatalogueFrame *m_frame;
    LearnSegment *m_segment;
    QStackedWidget *m_stack;
    LiveChatScreen *m_liveChat;
    ChatScreen *m_threads;
};
