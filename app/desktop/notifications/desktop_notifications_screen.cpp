/*
 * Shows a paged list of notifications, first fetched when the screen is first shown. _load owns
 * the page number, the items and the loading and failure state, and calls _rebuildBody before a
 * request and again once its reply is accepted. _rebuildBody turns that state into one body
 * widget: a spinner, a failure panel, an empty note or a list. A further page goes into the list
 * in place, while a refresh or a failure coming or going swaps the whole body. Requests can
 * outlast a refresh or the screen itself, so a generation counter decides which reply may still
 * touch the state.
 */
#include "desktop_notifications_screen.h"

#include "app/desktop/shell/components/catalog_values.h"
#include "app/desktop/shell/components/desktop_screen_parts.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_card.h"
#include "app/desktop/kit/desktop_net_image.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/notifications/notification_page_rules.h"
#include "app/desktop/policy/desktop_back.h"
#include "app/desktop/shell/components/shell_widgets.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/load_replies.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/widget/lazy_column.h"
#include "app/widget/load_failed_state.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "platform/launcher/external_opener.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// An absent address and a blank one both come out empty, so three spaces give a tile without the
// open icon, and a click on it does nothing.
QString actionAddress(const NotifyModel &notification)
{
    return notification.actionUrl.value_or(QString()).trimmed();
}

// The tile's picture box: the image over a light yellow tint, or a bell.
class NotificationPicture : public QWidget
{
public:
    explicit NotificationPicture(const QString &image)
    {
        setFixedSize(64, 64);
        if (!image.trimmed().isEmpty()) {
            m_image = new DesktopNetImage(image, KitIcon(IconName::notifications), this);
            m_image->setGeometry(rect());
            m_image->setCornerRadius(12);
            // A failed picture shows the bell on the tint, not the kit's placeholder.
            QObject::connect(m_image, &DesktopNetImage::stateChanged, this, [this](DesktopNetImage::State state) {
                // Hiding the image is what turns showsBell() true, so it comes before the repaint.
                if (state == DesktopNetImage::State::failed)
                    m_image->hide();
                update();
            });
        }
    }
    // isHidden() asks whether the image itself was hidden, so one whose tile is not on screen yet
    // does not count as failed.
    bool showsBell() const { return !m_image || m_image->isHidden(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xF8, 0xD8, 0x2F, int(0.22 * 255)));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        if (showsBell())
            KitIcon(IconName::notifications)
                .paint(painter, QRectF(rect()), 28, QColor::fromRgba(DesktopColors::onAccent));
    }

private:
    DesktopNetImage *m_image = nullptr;
};

// A whole-card click target.
class TileCard : public DesktopDecoratedBox
{
public:
    explicit TileCard(std::function<void()> onClick)
        : DesktopDecoratedBox(desktopCard())
        , m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        // Focus by Tab or click is what lets keyPressEvent receive Return, Enter and Space.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    // QWidget ignores a press by default, and it would go on to the parent along with its release.
    // Accepting it here makes the release come to this card.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press dragged off the card and let go outside it is cancelled, as with a normal
        // button.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onClick)
            m_onClick();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
            && m_onClick)
            m_onClick();
        else
            DesktopDecoratedBox::keyPressEvent(event);
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

DesktopNotificationsScreen::DesktopNotificationsScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("desktopNotificationsScreen"));
    auto *content = new QWidget;
    auto *column = desktopPageColumn(content);
    column->addWidget(_header());
    // A slot of its own under the header lets _rebuildBody swap the body without touching the
    // header.
    m_bodySlot = new QVBoxLayout;
    m_bodySlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_bodySlot, 1);
    desktopPageScope(this, content);
    _rebuildBody();
}

void DesktopNotificationsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // Only the first show loads; coming back to the screen later keeps its items and scroll
    // position until Refresh is clicked.
    _load(true);
}

QWidget *DesktopNotificationsScreen::_header()
{
    auto *bar = new DesktopScreenHeader;
    auto *row = bar->row();
    auto *back = desktopHeaderButton(IconName::arrowBack, QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("notificationsBack"));
    connect(back, &QToolButton::clicked, this, [this] { desktopBack(this); });
    row->addWidget(back);
    row->addWidget(new KitLabel(QStringLiteral("Notifications"), DesktopText::pageTitle()), 1);
    auto *refresh = desktopHeaderButton(IconName::refresh, QStringLiteral("Refresh"));
    refresh->setObjectName(QStringLiteral("notificationsRefresh"));
    // This is allowed while a request is still running: the reset outdates that request's reply.
    connect(refresh, &QToolButton::clicked, this, [this] { _load(true); });
    row->addWidget(refresh);
    return bar;
}

// Callers drop the returned task: a QCoro task starts at once and runs on without being awaited.
// With reset the list starts over at page 1; without it the page in m_page is fetched and
// appended.
QCoro::Task<> DesktopNotificationsScreen::_load(bool reset)
{
    QPointer<DesktopNotificationsScreen> self(this);
    // With a request of generation 1 on its way, Refresh raises the counter to 2. The old reply
    // still carries 1 and is dropped, so it can neither add items to the new list nor clear its
    // loading flags.
    const quint64 generation = reset ? ++m_generation : m_generation;
    if (reset) {
        m_loading = true;
        m_loadingMore = false;
        m_page = 1;
        m_hasMore = true;
        m_items.clear();
    } else {
        // One further page at a time: m_page moves only after a reply, so a second request now
        // would fetch the same page and append its items twice.
        if (m_loading || m_loadingMore || !m_hasMore)
            co_return;
        m_loadingMore = true;
    }
    _rebuildBody();
    // A local copy, because the log line in the catch branch may run after a reset changed m_page
    // or after the screen has gone.
    const int page = m_page;
    std::optional<QString> failure;
    try {
        auto request = ApiServices::getNotification(page);
        const EnvelopeReply reply = co_await std::move(request);
        if (!self || generation != m_generation)
            co_return;
        NotificationPageRules::Page read = NotificationPageRules::readPage(reply);
        failure = read.failure;
        if (!failure) {
            m_items.append(read.items);
            m_hasMore = read.hasMore;
            // After page 2 loads with more to follow, the next request asks for 3; a failed page 2
            // leaves the number at 2.
            if (m_hasMore)
                ++m_page;
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "[DesktopNotifications] page" << page << "not loaded:" << error.what();
        failure = LoadReplies::unreadableText();
    }
    // Needed a second time because the catch branch arrives here without passing the check after
    // the wait.
    if (!self || generation != m_generation)
        co_return;
    // A failed page never reads as "No notifications yet.": the page says it failed, and Retry asks
    // for the same page again.
    const bool failureChanged = failure.has_value() || m_failure.has_value();
    // The line above has to read the old failure before it is replaced here. It also counts one
    // failure following another, since the text shown may differ.
    m_failure = failure;
    m_loading = false;
    m_loadingMore = false;
    // With 20 items the count becomes 21, which fails the "at most as many tiles as items" test in
    // _rebuildBody and so forces the full rebuild.
    if (failureChanged)
        m_tileCount = m_items.size() + 1; // a strip comes or goes: build the list again
    _rebuildBody();
}

void DesktopNotificationsScreen::_open(const NotifyModel &notification)
{
    const QString address = actionAddress(notification);
    if (address.isEmpty())
        return;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return;
    // Only web addresses leave the app.
    ExternalOpener::openUrl(url);
}

void DesktopNotificationsScreen::_rebuildBody()
{
    const bool listShown = m_scroll && m_body == m_scroll;
    // With 20 tiles laid out and 40 items, resetFrom gets 20 and 40. When a further page has only
    // been asked for, both numbers are 20 and just the bottom row changes, from button to spinner.
    if (!m_loading && !m_items.isEmpty() && listShown && m_tileCount <= m_items.size()) {
        // A further page: its tiles go under the ones shown (before the row under them), so the
        // scroll position and the focus stay where they are.
        m_rows->resetFrom(int(m_tileCount), int(m_items.size()));
        m_tileCount = m_items.size();
        _showMoreRow();
        return;
    }

    // Read before m_scroll is cleared. A rebuild from list to list keeps its position, while a
    // refresh passes through the spinner, which has no scroll area, so its new list starts at 0.
    const int scrolled = m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
    QWidget *fresh = nullptr;
    // These all point into the old body, which is about to go; the list branch sets them again,
    // and in the other branches they stay null.
    m_scroll = nullptr;
    m_listColumn = nullptr;
    m_rows = nullptr;
    m_tileCount = 0;
    m_more = m_moreButton = m_moreLoading = nullptr;
    // Loading is tested first because during a refresh the items are already empty and m_failure
    // may still hold the previous attempt's text.
    if (m_loading) {
        fresh = new QWidget;
        auto *column = new QVBoxLayout(fresh);
        column->addStretch();
        column->addWidget(new Spinner(QColor::fromRgba(DesktopColors::brand), 4, 36), 0, Qt::AlignHCenter);
        column->addStretch();
        fresh->setObjectName(QStringLiteral("notificationsLoading"));
    } else if (m_items.isEmpty() && m_failure) {
        fresh = new QWidget;
        auto *column = new QVBoxLayout(fresh);
        column->setContentsMargins(24, 24, 24, 24);
        column->addWidget(new ShellPage::LoadFailedPanel(QStringLiteral("Could not load notifications"), *m_failure,
            afterClick(this, [this] { _load(true); })));
        column->addStretch();
    } else if (m_items.isEmpty()) {
        fresh = new QWidget;
        auto *column = new QVBoxLayout(fresh);
        auto *text
            = new KitLabel(QStringLiteral("No notifications yet."), DesktopText::bodyStrong().withWeight(700));
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text, 0, Qt::AlignCenter);
    } else {
        auto *list = new QWidget;
        m_listColumn = new QVBoxLayout(list);
        m_listColumn->setContentsMargins(24, 24, 24, 24);
        m_listColumn->setSpacing(12);
        if (m_failure)
            m_listColumn->addWidget(new ShellPage::LoadFailedStrip(*m_failure, afterClick(this, [this] { _load(false); })));
        // A tile per notification in view (and a screen around it), however many pages came in.
        m_rows = new LazyColumn([this](int index) { return _notificationTile(m_items[index]); }, 12, 110);
        // Tiles are built from m_items by index, so the items must not shrink under a list on
        // show. A reset clears them and swaps the body before control returns to the event loop.
        m_rows->reset(int(m_items.size()));
        m_listColumn->addWidget(m_rows);
        m_tileCount = m_items.size();
        if (m_hasMore)
            m_listColumn->addWidget(_moreRow());
        m_listColumn->addStretch();
        // The new row holds both the spinner and the button; this call leaves one of them showing.
        _showMoreRow();
        m_scroll = desktopColumnScroll(list);
        m_scroll->setObjectName(QStringLiteral("notificationsList"));
        fresh = m_scroll;
    }
    if (m_body) {
        m_bodySlot->removeWidget(m_body);
        // deleteLater() keeps the old body alive until the event loop runs again, so it is hidden
        // now to keep it from showing beside the new one.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = fresh;
    m_bodySlot->addWidget(fresh);
    if (m_scroll) {
        // The scroll bar clamps a value to its range, and a list not yet sized has no proper
        // range. Sizing it first lets the saved position be taken.
        m_scroll->widget()->adjustSize();
        m_scroll->verticalScrollBar()->setValue(scrolled);
    }
}

// Builds the row under the tiles with both of its faces, a spinner and a button; _showMoreRow must
// run afterwards to choose between them. The fixed height keeps the list from jumping when they
// change places.
QWidget *DesktopNotificationsScreen::_moreRow()
{
    m_more = new QWidget;
    m_more->setFixedHeight(48);
    auto *row = new QHBoxLayout(m_more);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    m_moreLoading = new QWidget;
    auto *loading = new QHBoxLayout(m_moreLoading);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->addWidget(new Spinner(QColor::fromRgba(DesktopColors::brand), 2, 16));
    loading->addWidget(new KitLabel(QStringLiteral("Loading..."), DesktopText::body()));
    row->addWidget(m_moreLoading);
    auto *button
        = DesktopButtons::make(QStringLiteral("Load more"), DesktopButtonStyle::themed(DesktopButtonKind::outlined));
    button->setObjectName(QStringLiteral("notificationsLoadMore"));
    button->setAccessibleName(QStringLiteral("Load more"));
    button->setIcon(KitIcon(IconName::expandMore).toQIcon(QColor::fromRgba(DesktopColors::brand), 18));
    connect(button, &QPushButton::clicked, this, [this] { _load(false); });
    m_moreButton = button;
    row->addWidget(button);
    row->addStretch();
    return m_more;
}

void DesktopNotificationsScreen::_showMoreRow()
{
    if (!m_more)
        return;
    if (!m_hasMore) {
        // The last page is in: the row goes (deleted later, its button may be what was clicked).
        m_more->hide();
        m_more->deleteLater();
        // The row is still alive at this point, so the pointers are cleared by hand; later calls
        // then stop at the null test above.
        m_more = m_moreButton = m_moreLoading = nullptr;
        return;
    }
    m_moreLoading->setVisible(m_loadingMore);
    m_moreButton->setVisible(!m_loadingMore);
}

QWidget *DesktopNotificationsScreen::_notificationTile(const NotifyModel &notification)
{
    // The reference points into m_items, which a refresh clears and an append may move in memory.
    // The click handler therefore keeps its own copy.
    const NotifyModel copy = notification;
    auto *card = new TileCard([copy] { _open(copy); });
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    row->addWidget(new NotificationPicture(notification.image.value_or(QString())), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    // The title is dereferenced only when it holds text; an absent one and an empty one both fall
    // back to the fixed word.
    const QString title
        = notification.title.value_or(QString()).isEmpty() ? QStringLiteral("Notification") : *notification.title;
    auto *heading = new KitLabel(title, DesktopText::cardTitle().withSize(16).withWeight(700));
    heading->setMaxLines(2);
    // Ignored width with height for width makes the labels wrap to the tile's width and grow
    // downwards, instead of widening the tile to fit a long line.
    QSizePolicy wrap(QSizePolicy::Ignored, QSizePolicy::Preferred);
    wrap.setHeightForWidth(true);
    heading->setSizePolicy(wrap);
    texts->addWidget(heading);
    texts->addSpacing(6);
    // The backend writes HTML here: the card shows its words, as the phone list does.
    auto *text = new KitLabel(DesktopCatalog::plainText(notification.shortDesc.value_or(QString())), DesktopText::body());
    text->setMaxLines(3);
    text->setSizePolicy(wrap);
    texts->addWidget(text);
    const QString date = notification.dateTime.value_or(QString());
    if (!date.isEmpty()) {
        texts->addSpacing(8);
        texts->addWidget(new KitLabel(date, DesktopText::small().withWeight(700)));
    }
    row->addLayout(texts, 1);
    if (!actionAddress(notification).isEmpty()) {
        auto *open = new QWidget;
        open->setFixedSize(22, 22);
        open->setAccessibleName(QStringLiteral("Opens in your browser"));
        open->setObjectName(QStringLiteral("notificationOpenIcon"));
        auto *glyph = new QLabel(open);
        glyph->setTextFormat(Qt::PlainText);
        // Drawn at the screen's pixel ratio, so the 20 px glyph stays sharp on a scaled display.
        glyph->setPixmap(
            KitIcon(IconName::openInNew).pixmap(20, QColor::fromRgba(DesktopColors::mutedText), devicePixelRatioF()));
        glyph->setGeometry(0, 0, 22, 22);
        row->addWidget(open, 0, Qt::AlignTop);
    }
    card->setAccessibleName(title);
    return card;
}
