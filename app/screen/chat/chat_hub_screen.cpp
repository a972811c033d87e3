/*
 * Puts two chat views behind one segment control and keeps the segment, the stacked pages and the
 * app bar on the same index. The constructor creates both pages at once, so switching changes only
 * which is shown. A tap on the segment goes through setIndex(), which updates all three. The app
 * bar is made anew on each switch and each show, because its subtitle follows the index and its
 * back button follows the navigator.
 */
#include "app/screen/chat/chat_hub_screen.h"

#include "app/screen/chat/chat_screen.h"
#include "app/screen/chat/live_chat_screen.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "platform/navigation/navigator.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

ChatHubScreen::ChatHubScreen(int initialIndex, std::function<void()> refresh, QWidget *parent)
    : QWidget(parent)
    , initialSegment(std::clamp(initialIndex, 0, 1))
    , onRefreshUnread(std::move(refresh))
    , _index(initialSegment)
    , m_frame(new CatalogueFrame(this))
{
    setObjectName(QStringLiteral("chatHubScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_segment = new LearnSegment({ QStringLiteral("Live chat"), QStringLiteral("Doubts & replies") }, _index,
        [this](int index) { setIndex(index); });
    // Integer steps from one scaled margin: at scale 1 the 16 gives 12 above the segment and 8
    // below.
    const int margin = int(std::round(16 * learnScale()));
    auto *segmentHolder = new QWidget;
    auto *segmentRow = new QVBoxLayout(segmentHolder);
    segmentRow->setContentsMargins(margin, margin * 3 / 4, margin, margin / 2);
    segmentRow->addWidget(m_segment);
    column->addWidget(segmentHolder);

    m_stack = new QStackedWidget;
    m_liveChat = new LiveChatScreen(true);
    m_threads = new ChatScreen(true, onRefreshUnread);
    m_stack->addWidget(m_liveChat);
    m_stack->addWidget(m_threads);
    m_stack->setCurrentIndex(_index);
    column->addWidget(m_stack, 1);
    m_frame->setBody(body);
    _buildAppBar();
}

void ChatHubScreen::setIndex(int index)
{
    index = std::clamp(index, 0, 1);
    if (index == _index)
        return;
    // Stored before the segment is told, so a callback with the same index would end at the check
    // above.
    _index = index;
    m_segment->setSelectedIndex(index);
    m_stack->setCurrentIndex(index);
    _buildAppBar();
}

void ChatHubScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // While the constructor runs, this widget may not be part of the navigator's current page yet,
    // so the back button is decided again here.
    _buildAppBar();
}

void ChatHubScreen::_buildAppBar()
{
    // A back button only when there is a screen to go back to (not as the shell's tab).
    Navigator *navigator = Navigator::instance();
    const bool canPop = navigator && navigator->depth() > 1 && navigator->currentPage()
        && (navigator->currentPage() == this || navigator->currentPage()->isAncestorOf(this));
    m_frame->setAppBar(new LearnAppBar(QStringLiteral("Messages"),
        _index == 0 ? QStringLiteral("Chat with the Kestovar team") : QStringLiteral("Course and test doubts"), {},
        {}, canPop));
}
