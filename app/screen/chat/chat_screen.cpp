/*
 * Lists the support threads held by a shared ChatController and redraws the list when that
 * controller reports a change. The constructor draws the present state and asks for a reload on
 * the next frame; reload() fetches the list, then reads the remembered titles for it from the
 * preferences. Both the controller's signal and the title lookup end in _rebuild(), which makes
 * the content again from the controller's fields. Opening a row pushes the thread screen, waits
 * for its result and reloads. The screen can be destroyed during a wait, so the coroutines and
 * callbacks hold it through a QPointer.
 */
#include "app/screen/chat/chat_screen.h"

#include "app/context/app_engine.h"
#include "app/controller/chat_controller.h"
#include "app/restapi/replies/load_replies.h"
#include "app/screen/chat/chat_detail_screen.h"
#include "app/screen/chat/support_thread_parts.h"
#include "app/screen/chat/support_thread_rules.h"
#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/profile/account_chat_widgets.h"
#include "app/screen/profile/account_widgets.h"
#include "app/theme/app_color.h"
#include "app/widget/empty_state.h"
#include "app/widget/lazy_column.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/load_failed_state.h"
#include "platform/async/clock.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"
#include "platform/storage/preferences.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace SupportThreadRules;

namespace {

int scaled(double value)
{
    return int(std::round(value * learnScale()));
}

// Kind label in the accent colour, " · ", then the last message on one line.
QWidget *subtitleLine(const QString &label, const QColor &accent, const QString &message, bool unread)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const qreal size = 12.5 * learnScale();
    auto *kind = new KitLabel(label + QStringLiteral(" \u00B7 "), homeFont(700, accent, size));
    // The kind label keeps to its own width, while the message's Ignored policy makes it take what
    // is left, so a long message cannot widen the row.
    kind->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    row->addWidget(kind);
    auto *text = new KitLabel(message,
        homeFont(unread ? 700 : 500, unread ? AppColor::textPrimaryColor() : AppColor::textSecondaryColor(), size));
    text->setMaxLines(1);
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(text, 1);
    line->setAccessibleName(label + QStringLiteral(" \u00B7 ") + message);
    return line;
}

// The pointer is passed by value and so lives in the coroutine's own frame; it stays usable after
// the lambda that started the reload has returned.
QCoro::Task<> reloadOf(QPointer<ChatScreen> screen)
{
    if (screen) {
        auto reloadTask = screen->reload();
        co_await std::move(reloadTask);
    }
}

// The shared thread controller, when the app has registered it.
ChatController *threadController()
{
    ControllerRegistry &registry = ControllerRegistry::instance();
    return registry.isRegistered<ChatController>() ? registry.find<ChatController>() : nullptr;
}

} // namespace

ChatScreen::ChatScreen(bool isEmbedded, std::function<void()> refresh, QWidget *parent)
    : QWidget(parent)
    , embedded(isEmbedded)
    , onRefreshUnread(std::move(refresh))
    , m_controller(threadController())
    , m_frame(new CatalogueFrame(this))
{
    setObjectName(QStringLiteral("chatScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    if (!embedded)
        m_frame->setAppBar(new LearnAppBar(QStringLiteral("Messages"), QStringLiteral("Course and test doubts")));
    if (m_controller)
        connect(m_controller, &ChatController::changed, this, &ChatScreen::_rebuild);
    _rebuild();
    // A QCoro task starts at once and runs on after its Task object is gone, so dropping the local
    // variable does not cancel the reload. The pointer covers a screen destroyed before the frame
    // arrives.
    QPointer<ChatScreen> self(this);
    afterNextFrame([self] {
        if (self)
            auto loading = self->reload();
    });
}

QCoro::Task<> ChatScreen::reload()
{
    QPointer<ChatScreen> self(this);
    if (!m_controller)
        co_return;
    auto fetchChatListTask = m_controller->fetchChatList();
    co_await std::move(fetchChatListTask);
    // The screen may have gone during the fetch; no member may be touched before this check.
    if (!self)
        co_return;
    // Must follow the fetch, since the preference keys are derived from the fetched rows.
    auto loadCachedContextTitlesTask = _loadCachedContextTitles();
    co_await std::move(loadCachedContextTitlesTask);
}

// Nothing in here suspends, so the controller's list cannot be replaced by other event-loop work
// during the loop. An empty list returns early and leaves the earlier titles in place.
QCoro::Task<> ChatScreen::_loadCachedContextTitles()
{
    if (!m_controller || m_controller->chatList.isEmpty())
        co_return;
    QHash<QString, QString> titles;
    const Preferences &preferences = Preferences::instance();
    for (const ChatListModel &row : std::as_const(m_controller->chatList)) {
        const QString type = row.type.value_or(QString());
        // The first key with a non-generic stored title wins. A row without one gets no entry, and
        // _displayTitle() then has to do without it.
        for (const QString &key : _candidateContextKeys(row)) {
            const QString stored = preferences.getString(key).value_or(QString()).trimmed();
            if (!_isGenericTitle(stored, type)) {
                titles.insert(_cacheMapKey(row), stored);
                break;
            }
        }
    }
    // The map is replaced whole, so titles of rows no longer listed drop out.
    _contextTitles = titles;
    _rebuild();
}

QString ChatScreen::countText(qsizetype rows)
{
    return QString::number(rows) + QStringLiteral(" conversation") + (rows == 1 ? QString() : QStringLiteral("s"));
}

QString ChatScreen::unreadText(const QList<ChatListModel> &rows)
{
    // A missing count adds 0: rows with 2, none and 3 give "5 unread".
    qint64 unread = 0;
    for (const ChatListModel &row : rows)
        unread += row.unread_count.value_or(0);
    return unread < 1 ? QStringLiteral("All read") : QString::number(unread) + QStringLiteral(" unread");
}

void ChatScreen::_rebuild()
{
    if (!m_controller || m_controller->isLoading) {
        // Forgotten along with the body it was, so the pass after loading makes a new list,
        // starting at the top, instead of filling one that is no longer shown.
        m_list = nullptr;
        m_frame->setBody(centredSpinner());
        return;
    }
    int scroll = 0;
    if (!m_list) {
        QPointer<ChatScreen> self(this);
        m_list = new RefreshList([self] { return reloadOf(self); });
        m_list->setMargins(scaled(16), scaled(16), scaled(16), scaled(16));
        m_list->setSpacing(scaled(8));
        m_frame->setBody(m_list);
    } else {
        // Read before clear(), because emptying the list can move the scroll bar; the value is put
        // back once the new items are in.
        scroll = m_list->verticalScrollBar()->value();
        m_list->clear();
    }
    const QList<ChatListModel> &rows = m_controller->chatList;
    // The failure card needs an empty list: when a reload fails but rows are still held, those
    // rows stay on view.
    if (rows.isEmpty() && m_controller->listLoadFailed) {
        QPointer<ChatScreen> self(this);
        auto *failed = new LoadFailedState(QStringLiteral("Could not load your conversations"),
            m_controller->listLoadFailure.value_or(LoadReplies::unreadableText()), afterClick(this, [self] {
                if (self)
                    auto loading = self->reload();
            }));
        failed->setObjectName(QStringLiteral("chatListError"));
        m_list->addItem(failed);
    } else if (rows.isEmpty()) {
        m_list->addItem(new LearnEmptyCard(KitIcon(IconName::chat), QStringLiteral("No conversations yet"),
            QStringLiteral("Ask a doubt from any course or test series and the replies will appear here.")));
    } else {
        m_list->addItem(new SectionHeader(countText(rows.size()), unreadText(rows)));
        // Rows are made as they come near the view: a long history costs its screenful.
        QPointer<ChatScreen> self(this);
        // The lambda captures its own copy of the list, so each index still fits the count given
        // to reset() even if the controller's list changes before a row is made.
        auto *column = new LazyColumn(
            [self, rows](int index) -> QWidget * {
                return self && index < rows.size() ? self->_buildChatListItem(rows.at(index)) : nullptr;
            },
            scaled(8), scaled(72));
        column->setObjectName(QStringLiteral("chatRows"));
        column->reset(int(rows.size()));
        m_list->addItem(column);
    }
    m_list->addStretch();
    m_list->verticalScrollBar()->setValue(scroll);
}

QWidget *ChatScreen::_buildChatListItem(const ChatListModel &row)
{
    const QString type = row.type.value_or(QStringLiteral("Support"));
    const KindLook look = lookOf(type);
    const QString title = _displayTitle(row, _contextTitles);
    const QString last = row.last_message.value_or(QString()).trimmed();
    const qint64 unread = row.unread_count.value_or(0);
    QWidget *subtitle = subtitleLine(_typeLabel(type), look.accent,
        last.isEmpty() ? QStringLiteral("No messages yet") : last, unread >= 1);
    // The row's own time is preferred, then its creation time; with neither, listTime() gets an
    // empty string.
    const QString time = listTime(row.time ? *row.time : row.created_at.value_or(QString()), Clock::instance().now());
    QPointer<ChatScreen> self(this);
    // The row is copied into the click handler, which can run long after this call's reference has
    // ended.
    auto *item = new InboxRow(look.icon, look.accent, look.tile, title, subtitle, time, int(unread),
        row.profile_image.value_or(QString()), [self, row] {
            if (self)
                auto opening = self->_open(row);
        });
    item->setObjectName(QStringLiteral("chatRow"));
    return item;
}

// Takes the row by value because the coroutine waits for the thread to close, and the list may
// have been replaced by then.
QCoro::Task<> ChatScreen::_open(ChatListModel row)
{
    // A row without a reference names no thread: opening it could only show a thread "null".
    if (!row.ref_id)
        co_return;
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        co_return;
    QPointer<ChatScreen> self(this);
    const QString type = row.type.value_or(QStringLiteral("Support"));
    const int route = navigator->push(new ChatDetailScreen(QString::number(*row.ref_id), type,
                                          _displayTitle(row, _contextTitles), onRefreshUnread),
        QStringLiteral("ChatDetailScreen"));
    // Waits until the pushed screen yields its result; the reload afterwards picks up what changed
    // in the thread.
    auto resultTask = navigator->result(route);
    co_await std::move(resultTask);
    if (self) {
        auto reloadTask = self->reload();
        co_await std::move(reloadTask);
    }
}
