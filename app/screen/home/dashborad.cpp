#include "app/screen/home/dashborad.h"

#include "app/context/app_engine.h"
#include "app/context/app_layout.h"
#include "app/context/app_routes.h"
#include "app/controller/cmscontroller.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/restapi/api_services.h"
#include "app/screen/chat/chat_hub_screen.h"
#include "app/screen/common/phone_parts.h"
#include "app/screen/community/community_screen.h"
#include "app/screen/download/download_video.h"
#include "app/screen/home/chat_unread_feed.h"
#include "app/screen/home/drawer_page.h"
#include "app/screen/home/home_screen.h"
#include "app/screen/common/home_style.h"
#include "app/screen/notification/notification_page.h"
#include "app/screen/home/home_top_bar.h"
#include "app/screen/notification/notification_page.h"
#include "app/screen/profile/profile.h"
#include "app/screen/purchases_course_list/purchases_course.h"
#include "app/screen/search/search_page.h"
#include "app/services/app_analytics_service.h"
#include "app/services/app_data_warmup_service.h"
#include "app/services/notification_service.h"
#include "app/theme/app_color.h"
#include "app/theme/home_scale.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/pressable_accessibility.h"
#include "platform/navigation/focus_place.h"
#include "platform/async/clock.h"
#include "platform/async/timeout.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/modal_block.h"
#include "platform/navigation/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <functional>
#include <optional>

namespace {

constexpr quint32 kBadgeRed = 0xFFE53935;

std::function<void()> &appCloser()
{
    static std::function<void()> closer;
    return closer;
}

struct TabLook {
    IconName icon;
};

const TabLook kTabs[] = { { IconName::home }, { IconName::forum }, { IconName::group }, { IconName::school },
    { IconName::downloadForOffline } };

// The red count on the Chat tab's icon.
class ChatBadge : public QWidget
{
public:
    explicit ChatBadge(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("chatBadge"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void setText(const QString &text)
    {
        m_text = text;
        setAccessibleName(text);
        setVisible(!text.isEmpty());
        if (text.isEmpty())
            return;
        const QFont font = homeFont(700, Qt::white, 10).font();
        const int w = std::max(16, int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 8);
        resize(w, 16);
        update();
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kBadgeRed));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        painter.setPen(Qt::white);
        painter.setFont(homeFont(700, Qt::white, 10).font());
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// One tab of the bottom bar or the rail: its icon on a highlight while selected, the label below.
class TabItem : public QAbstractButton
{
public:
    TabItem(int index, bool selected, double scale, bool rail, QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , m_index(index)
        , m_selected(selected)
        , m_scale(scale)
    {
        setObjectName(QStringLiteral("tab%1").arg(index));
        setText(Dashborad::tabLabels().at(index));
        setAccessibleName(text());
        setCheckable(true);
        setChecked(selected);
        // A tab to screen readers, pressed as a tap is: a checkable button's own Toggle only flips its
        // check and never switches the page.
        makePressable(this, [this] { click(); }, QAccessible::PageTab);
        setPressableSelected(this, selected);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(int(std::lround((rail ? 68 : 60) * scale)));
        if (rail)
            setFixedWidth(Dashborad::railWidth);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_badge = new ChatBadge(this);
        // The highlight and the colours change over 200 ms.
        m_fade.setDuration(200);
        m_fade.setStartValue(0.0);
        m_fade.setEndValue(1.0);
        connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_progress = v.toDouble();
            update();
        });
        if (selected)
            m_fade.start();
    }
    void setBadge(const QString &text)
    {
        m_badge->setText(text);
        placeBadge();
    }
    QString badge() const { return m_badge->text(); }

protected:
    void resizeEvent(QResizeEvent *) override { placeBadge(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF pill = pillRect();
        const QColor accent = AppColor::brandAccent(this);
        const QColor muted = AppColor::textMutedColor(this);
        const double t = m_selected ? m_progress : 0.0;
        if (t > 0) {
            QColor fill = AppColor::softTint(this, accent);
            fill.setAlphaF(float(fill.alphaF() * t));
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        }
        const QColor color = m_selected ? accent : muted;
        KitIcon(kTabs[m_index].icon, m_selected).paint(painter, pill, 22 * m_scale, color);
        const QRectF label(2, pill.bottom() + 3 * m_scale, width() - 4, 16 * m_scale);
        const QFont font = homeFont(m_selected ? 700 : 500, color, 11 * m_scale).font();
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
            QFontMetricsF(font).elidedText(text(), Qt::ElideRight, label.width()));
    }

private:
    QRectF pillRect() const
    {
        const double w = 56 * m_scale;
        const double h = 30 * m_scale;
        return QRectF((width() - w) / 2, 6 * m_scale, w, h);
    }
    void placeBadge()
    {
        const QRectF pill = pillRect();
        const QRectF icon(
            pill.center().x() - 11 * m_scale, pill.center().y() - 11 * m_scale, 22 * m_scale, 22 * m_scale);
        m_badge->move(int(icon.right() - m_badge->width() / 2.0), int(icon.top() - 6));
        m_badge->raise();
    }

    int m_index;
    bool m_selected;
    double m_scale;
    double m_progress = 1.0;
    ChatBadge *m_badge;
    QVariantAnimation m_fade;
};

// A bar with a border on one side.
class BorderedBar : public QWidget
{
public:
    BorderedBar(Qt::Edge edge, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_edge(edge)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppColor::surfaceColor(this));
        painter.setPen(QPen(AppColor::borderColor(this), 1));
        if (m_edge == Qt::TopEdge)
            painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
        else
            painter.drawLine(QPointF(width() - 0.5, 0), QPointF(width() - 0.5, height()));
    }

private:
    Qt::Edge m_edge;
};

// The dimmed layer that holds the open drawer; a click beside the drawer closes it.
class DrawerLayer : public QWidget
{
public:
    DrawerLayer(QWidget *parent, std::function<void()> onOutside)
        : QWidget(parent)
        , m_onOutside(std::move(onOutside))
    {
        setObjectName(QStringLiteral("drawerLayer"));
    }
    void setDrawer(QWidget *drawer)
    {
        m_drawer = drawer;
        drawer->setParent(this);
        drawer->show();
        place();
    }
    QWidget *drawerWidget() const { return m_drawer; }
    void place()
    {
        if (parentWidget())
            setGeometry(parentWidget()->rect());
        if (m_drawer) {
            const QWidget *top = window();
            const int w = (top ? top->width() : width()) >= 360 ? 304 : 280;
            m_drawer->setGeometry(0, 0, std::min(w, width()), height());
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 138));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (!m_drawer || !m_drawer->geometry().contains(event->position().toPoint()))
            m_onOutside();
    }
    // Escape closes the drawer as a tap outside does (keys its controls leave reach here).
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            event->accept();
            m_onOutside();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    QPointer<QWidget> m_drawer;
    std::function<void()> m_onOutside;
};

// A plain confirmation panel for the navigator's dialog route.
QWidget *exitPanel(QPushButton **no, QPushButton **yes)
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("exitAppDialog"));
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, AppColor::surfaceColor(nullptr));
    panel->setPalette(palette);
    panel->setFixedWidth(300);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 20, 16, 12);
    column->setSpacing(12);
    auto *title = new KitLabel(QStringLiteral("Exit App"), homeFont(700, AppColor::textPrimaryColor(), 18));
    column->addWidget(title);
    auto *text = new KitLabel(
        QStringLiteral("Do you want to exit the app?"), homeFont(400, AppColor::textSecondaryColor(), 14));
    text->setMaxLines(3);
    column->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    *no = new QPushButton(QStringLiteral("No"));
    (*no)->setObjectName(QStringLiteral("exitNo"));
    (*no)->setFlat(true);
    *yes = new QPushButton(QStringLiteral("Yes"));
    (*yes)->setObjectName(QStringLiteral("exitYes"));
    (*yes)->setFlat(true);
    (*yes)->setStyleSheet(QStringLiteral("color: #E53935; font-weight: 600;"));
    buttons->addWidget(*no);
    buttons->addWidget(*yes);
    column->addLayout(buttons);
    return panel;
}

// Opens the drawer when a drag starts at the shell's left edge and moves right, on every tab. It
// watches the application's mouse events without taking the press, so a tap near the edge still
// reaches the page beneath.
class DrawerEdgeSwipe : public QObject
{
public:
    // The edge strip and the rightward travel that opens the drawer, in logical pixels.
    static constexpr int kEdgeWidth = 20;
    static constexpr int kOpeningTravel = 40;

    DrawerEdgeSwipe(QWidget *shell, std::function<void()> open)
        : QObject(shell)
        , m_shell(shell)
        , m_open(std::move(open))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
            return false;
        // Widgets only (not their windows); a press a child ignores comes again to its parent.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !m_shell || !m_shell->isVisible())
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPointF at = m_shell->mapFromGlobal(mouse->globalPosition());
        if (type == QEvent::MouseButtonPress) {
            // The same press, passed on past the shell to the widgets that hold it.
            if (widget->isAncestorOf(m_shell))
                return false;
            const bool onShell = widget == m_shell || m_shell->isAncestorOf(widget);
            m_start = mouse->button() == Qt::LeftButton && onShell && at.x() >= 0 && at.x() < kEdgeWidth
                    && at.y() >= 0 && at.y() < m_shell->height()
                ? std::optional<QPointF>(at)
                : std::nullopt;
            return false;
        }
        if (type == QEvent::MouseButtonRelease || !m_start) {
            m_start.reset();
            return false;
        }
        const QPointF travel = at - *m_start;
        if (travel.x() >= kOpeningTravel && std::abs(travel.y()) < travel.x()) {
            m_start.reset();
            m_open();
            return true;
        }
        return false;
    }

private:
    QPointer<QWidget> m_shell;
    std::function<void()> m_open;
    std::optional<QPointF> m_start;
};

} // namespace


const QStringList &Dashborad::tabLabels()
{
    static const QStringList labels { QStringLiteral("Home"), QStringLiteral("Chat"), QStringLiteral("Community"),
        QStringLiteral("My Courses"), QStringLiteral("Downloads") };
    return labels;
}

const QStringList &Dashborad::tabAnalyticsNames()
{
    static const QStringList names { QStringLiteral("Home"), QStringLiteral("Chat"), QStringLiteral("Community"),
        QStringLiteral("My Purchase"), QStringLiteral("Downloads") };
    return names;
}

void Dashborad::setAppCloser(std::function<void()> closer)
{
    appCloser() = std::move(closer);
}

Dashborad::Dashborad(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Dashborad"));
    // Both are registered at start-up; a shell built without them (a notification opened before the
    // app finished starting) shows without their figures rather than failing.
    ControllerRegistry &registry = ControllerRegistry::instance();
    m_user = registry.isRegistered<UserController>() ? registry.find<UserController>() : nullptr;
    m_cms = registry.isRegistered<CmsController>() ? registry.find<CmsController>() : nullptr;
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    _start();
}

Dashborad::~Dashborad() = default;

void Dashborad::_start()
{
    m_isWindowsDesktop = isDesktopLayout();
    // Back in the foreground: the app settings again, on either layout.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_cms)
            _ignoringErrors(m_cms->fetchAppSetting(true));
    });
    if (m_isWindowsDesktop) {
        if (QWidget *shell = AppRoutes::build(QStringLiteral("/DesktopShell")))
            m_outer->addWidget(shell);
        return;
    }
    m_body = new QHBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    new DrawerEdgeSwipe(this, [this] { openDrawer(); });
    m_page = _buildPage();
    m_wide = HomeScale::wide(this);
    _rebuild();
    // The bars and an open drawer take the window's scale again when a resize changes it.
    PhoneParts::rebuildOnScaleChange(
        this, [this] { return HomeScale::of(this); },
        [this] {
            _rebuild();
            auto *layer = static_cast<DrawerLayer *>(m_drawerLayer.data());
            QWidget *old = layer ? layer->drawerWidget() : nullptr;
            if (!old)
                return;
            auto *drawer = new DrawerPage;
            connect(drawer, &DrawerPage::closeRequested, this, &Dashborad::closeDrawer);
            const auto *oldMenu = old->findChild<QScrollArea *>(QStringLiteral("drawerMenu"));
            const int scrolled = oldMenu ? oldMenu->verticalScrollBar()->value() : 0;
            old->hide();
            old->deleteLater();
            layer->setDrawer(drawer);
            if (auto *menu = drawer->findChild<QScrollArea *>(QStringLiteral("drawerMenu")))
                QTimer::singleShot(0, menu, [menu, scrolled] { menu->verticalScrollBar()->setValue(scrolled); });
        });

    if (m_user)
        m_user->userProfile.watch(this, [this] {
            _watchLiveChat();
            _rebuild();
        });
    _watchLiveChat();

    AppAnalyticsService::instance().startHeartbeat(QStringLiteral("Home"));
    QPointer<Dashborad> self(this);
    afterNextFrame([self] {
        if (!self)
            return;
        NotificationService::onDashboardReady();
        _runStartupTasks(self);
    });
    // The first refresh comes from the start-up tasks, not from the timer.
    m_pollTimer = Clock::instance().createTimer(this);
    connect(m_pollTimer, &ClockTimer::timeout, this, [this] { _refreshApiChatUnread(); });
    m_pollTimer->start(pollInterval, true);
}

QCoro::Task<> Dashborad::_ignoringErrors(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        // The step reports its own failures.
    }
}

QCoro::Task<> Dashborad::_fetchProfileThenCheck(QPointer<Dashborad> self, QPointer<UserController> user)
{
    try {
        if (!user)
            co_return;
        auto fetching = user->fetchProfile();
        co_await std::move(fetching);
        if (self && user)
            user->checkProfileCompletion();
    } catch (...) {
        // The shell goes on without the profile.
    }
}

QCoro::Task<> Dashborad::_runStartupTasks(QPointer<Dashborad> self)
{
    using namespace std::chrono_literals;
    if (!self)
        co_return;
    _fetchProfileThenCheck(self, self->m_user);
    auto delayTask = delay(450ms);
    co_await std::move(delayTask);
    if (!self)
        co_return;
    if (self->m_cms)
        _ignoringErrors(self->m_cms->fetchAppSetting(true));
    auto delayTask2 = delay(650ms);
    co_await std::move(delayTask2);
    if (!self)
        co_return;
    self->_refreshApiChatUnread();
    auto delayTask3 = delay(2s);
    co_await std::move(delayTask3);
    if (!self)
        co_return;
    AppDataWarmupService::instance().warmUpAfterDashboard();
    auto delayTask4 = delay(2s);
    co_await std::move(delayTask4);
}

QCoro::Task<> Dashborad::_refreshApiChatUnread()
{
    QPointer<Dashborad> self(this);
    try {
        auto asking = ApiServices::getNotificationUnreadSummary();
        auto limited = withTimeout(std::move(asking), summaryLimit);
        const std::optional<std::optional<Json>> answer = co_await std::move(limited);
        const std::optional<Json> summary = answer ? *answer : std::nullopt;
        const int chat = DashboradRules::summaryFigure(summary, "chat_unread");
        const int notifications = DashboradRules::summaryFigure(summary, "notification_unread");
        if (!self)
            co_return;
        if (chat != self->m_chatUnread || notifications != self->m_notificationUnread) {
            self->m_chatUnread = chat;
            self->m_notificationUnread = notifications;
            self->_rebuild();
        }
    } catch (...) {
        // The counts stay as they were.
    }
}

void Dashborad::_onItemTapped(int index)
{
    if (index < 0 || index >= tabLabels().size())
        return;
    const bool switched = index != m_selected;
    m_selected = index;
    // A page that is left is dropped; no page state survives a switch.
    if (switched) {
        if (m_page) {
            m_body->removeWidget(m_page);
            m_page->hide();
            m_page->deleteLater();
        }
        m_page = _buildPage();
    }
    _rebuild();
    AppAnalyticsService::instance().trackScreen(tabAnalyticsNames().at(index));
    if (index == 1)
        _refreshApiChatUnread();
}

QWidget *Dashborad::_buildPage()
{
    QWidget *page = nullptr;
    switch (m_selected) {
    case 0:
        page = new HomeScreen;
        break;
    case 1: {
        QPointer<Dashborad> self(this);
        page = new ChatHubScreen(m_chatUnread > 0 ? 1 : 0, [self] {
            if (self)
                self->_refreshApiChatUnread();
        });
        break;
    }
    case 2:
        page = new CommunityScreen;
        break;
    case 3:
        page = new PurchasesCourse(false);
        break;
    default:
        page = new DownloadVideo(false);
        break;
    }
    return page;
}

QWidget *Dashborad::_buildAppBar()
{
    const std::optional<Profile> profile = m_user ? m_user->userProfile() : std::nullopt;
    const QString name = profile ? profile->name.value_or(QString()).trimmed() : QString();
    const QString photo = profile ? profile->profile.value_or(QString()).trimmed() : QString();
    QPointer<Dashborad> self(this);
    std::function<void()> onMenu;
    if (!m_wide)
        onMenu = [self] {
            if (self)
                self->openDrawer();
        };
    auto *bar = new HomeTopBar(
        name, photo, m_notificationUnread,
        [] {
            if (Navigator *navigator = Navigator::instance())
                navigator->push(new phone::Profile, QStringLiteral("Profile"));
        },
        [] {
            if (Navigator *navigator = Navigator::instance())
                navigator->push(new SearchPage, QStringLiteral("SearchPage"));
        },
        [self] {
            if (self)
                self->_openNotifications();
        },
        onMenu);
    bar->setFixedHeight(int(std::lround(58 * HomeScale::of(this))));
    return bar;
}

QCoro::Task<> Dashborad::_openNotifications()
{
    QPointer<Dashborad> self(this);
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        co_return;
    const int route = navigator->push(new NotificationPage, QStringLiteral("NotificationPage"));
    auto closing = navigator->result(route);
    co_await std::move(closing);
    if (self)
        self->_refreshApiChatUnread();
}

QWidget *Dashborad::_tabItem(int index, double scale, bool rail)
{
    auto *item = new TabItem(index, index == m_selected, scale, rail);
    if (index == 1)
        item->setBadge(chatBadge());
    connect(item, &QAbstractButton::clicked, this, [this, index] { _onItemTapped(index); });
    return item;
}

QWidget *Dashborad::_buildBottomNav()
{
    const double s = HomeScale::of(this);
    auto *bar = new BorderedBar(Qt::TopEdge);
    bar->setObjectName(QStringLiteral("bottomNav"));
    auto *outer = new QHBoxLayout(bar);
    outer->setContentsMargins(0, 1, 0, 0);
    auto *items = new QWidget;
    items->setMaximumWidth(bottomBarMaxWidth);
    items->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(items);
    row->setContentsMargins(4, 2, 4, 4);
    row->setSpacing(0);
    for (int i = 0; i < tabLabels().size(); ++i)
        row->addWidget(_tabItem(i, s), 1);
    // Centred, at most 640 wide: the space beyond goes to the two sides.
    outer->addStretch(1);
    outer->addWidget(items, 1000);
    outer->addStretch(1);
    return bar;
}

QWidget *Dashborad::_buildRail()
{
    const double s = HomeScale::of(this);
    auto *rail = new BorderedBar(Qt::RightEdge);
    rail->setObjectName(QStringLiteral("navigationRail"));
    rail->setFixedWidth(railWidth);
    auto *column = new QVBoxLayout(rail);
    column->setContentsMargins(0, 16, 1, 16);
    column->setSpacing(int(std::lround(10 * s)));
    for (int i = 0; i < tabLabels().size(); ++i)
        column->addWidget(_tabItem(i, s, true));
    column->addStretch(1);
    auto *menu = new QPushButton;
    menu->setObjectName(QStringLiteral("railMenu"));
    menu->setToolTip(QStringLiteral("Menu"));
    menu->setAccessibleName(QStringLiteral("Menu"));
    menu->setFlat(true);
    menu->setCursor(Qt::PointingHandCursor);
    menu->setIcon(KitIcon(IconName::menu).toQIcon(AppColor::textPrimaryColor(this), 24));
    menu->setIconSize(QSize(24, 24));
    menu->setFixedSize(48, 48);
    connect(menu, &QPushButton::clicked, this, [this] { openDrawer(); });
    column->addWidget(menu, 0, Qt::AlignHCenter);
    return rail;
}

void Dashborad::_rebuild()
{
    if (m_isWindowsDesktop)
        return;
    // Focus on a bar's button (a tab, Menu) stays on the same button of the new bars.
    const FocusKeeper keep(this);
    // The old bars go after this turn: one of their buttons may be what called here.
    for (QPointer<QWidget> *old : { &m_appBar, &m_rail, &m_bottomBar }) {
        if (*old) {
            m_outer->removeWidget(*old);
            m_body->removeWidget(*old);
            (*old)->hide();
            (*old)->deleteLater();
        }
        *old = nullptr;
    }
    if (m_outer->indexOf(m_body) < 0)
        m_outer->addLayout(m_body, 1);
    if (m_page && m_body->indexOf(m_page) < 0) {
        m_body->addWidget(m_page, 1);
        m_page->show();
    }
    if (m_selected == 0) {
        m_appBar = _buildAppBar();
        m_outer->insertWidget(0, m_appBar);
        m_appBar->show();
    }
    if (m_wide) {
        m_rail = _buildRail();
        m_body->insertWidget(0, m_rail);
        m_rail->show();
    } else {
        m_bottomBar = _buildBottomNav();
        m_outer->addWidget(m_bottomBar);
        m_bottomBar->show();
    }
    if (m_drawerLayer)
        m_drawerLayer->raise();
}

QString Dashborad::chatBadge() const
{
    if (!m_liveChatDocument)
        return {};
    return DashboradRules::chatBadgeText(m_liveChatUnread + m_chatUnread);
}

void Dashborad::_watchLiveChat()
{
    const std::optional<Profile> profile = m_user ? m_user->userProfile() : std::nullopt;
    const std::optional<QString> document = DashboradRules::liveChatDocumentId(profile);
    if (document == m_liveChatDocument && m_liveChatWatch)
        return;
    delete m_liveChatWatch.data();
    m_liveChatDocument = document;
    m_liveChatUnread = 0;
    ChatUnreadFeed *feed = ChatUnreadFeed::instance();
    if (!document || !feed)
        return;
    m_liveChatWatch = new QObject(this);
    QPointer<Dashborad> self(this);
    feed->watch(QStringLiteral("chats"), *document, QStringLiteral("unread_for_user"), m_liveChatWatch,
        [self](const std::optional<Json> &value) {
            if (!self)
                return;
            const int figure = DashboradRules::liveChatFigure(value);
            if (figure == self->m_liveChatUnread)
                return;
            self->m_liveChatUnread = figure;
            self->_updateBadges();
        });
}

void Dashborad::_updateBadges()
{
    for (QWidget *bar : { m_rail.data(), m_bottomBar.data() }) {
        if (!bar)
            continue;
        if (auto *item = bar->findChild<QAbstractButton *>(QStringLiteral("tab1")))
            static_cast<TabItem *>(item)->setBadge(chatBadge());
    }
}

bool Dashborad::isDrawerOpen() const
{
    return m_drawerLayer;
}

DrawerPage *Dashborad::drawer() const
{
    if (!m_drawerLayer)
        return nullptr;
    return m_drawerLayer->findChild<DrawerPage *>();
}

void Dashborad::openDrawer()
{
    if (m_drawerLayer)
        return;
    QPointer<Dashborad> self(this);
    auto *layer = new DrawerLayer(this, [self] {
        if (self)
            self->closeDrawer();
    });
    // A new drawer each time: it reads the controllers afresh and starts its own menu request.
    auto *drawer = new DrawerPage;
    connect(drawer, &DrawerPage::closeRequested, this, &Dashborad::closeDrawer);
    layer->setDrawer(drawer);
    m_drawerLayer = layer;
    // The dimmed shell under the drawer is out of reach of the keyboard and a reader too.
    ModalBlock::coverSiblingsWhileShown(layer);
    layer->show();
    layer->raise();
}

void Dashborad::closeDrawer()
{
    if (!m_drawerLayer)
        return;
    m_drawerLayer->hide();
    m_drawerLayer->deleteLater();
    m_drawerLayer = nullptr;
}

void Dashborad::_onBack()
{
    if (isDrawerOpen()) {
        closeDrawer();
        return;
    }
    if (m_selected != 0) {
        _onItemTapped(0);
        return;
    }
    _showExitDialog();
}

QCoro::Task<> Dashborad::_showExitDialog()
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        co_return;
    QPushButton *no = nullptr;
    QPushButton *yes = nullptr;
    QWidget *panel = exitPanel(&no, &yes);
    QPointer<QWidget> guard(panel);
    connect(no, &QPushButton::clicked, panel, [guard] {
        if (Navigator *nav = Navigator::instance(); nav && guard)
            nav->closeDialog(guard, false);
    });
    connect(yes, &QPushButton::clicked, panel, [guard] {
        if (Navigator *nav = Navigator::instance(); nav && guard)
            nav->closeDialog(guard, true);
    });
    const int route = navigator->openDialog(panel, DialogOptions {}, QStringLiteral("exitApp"));
    auto closing = navigator->result(route);
    const QVariant answer = co_await std::move(closing);
    if (!answer.toBool())
        co_return;
    qDebug().noquote() << "[Dashborad] leaving the app";
    if (appCloser())
        appCloser()();
    else
        QApplication::closeAllWindows();
}

void Dashborad::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_isWindowsDesktop || m_backGuardSet)
        return;
    Navigator *navigator = Navigator::instance();
    if (navigator && navigator->contains(this)) {
        m_backGuardSet = true;
        QPointer<Dashborad> self(this);
        // The shell is never popped by the back action; it handles the action itself.
        navigator->setBackGuard(this, [self] {
            if (self)
                self->_onBack();
            return false;
        });
    }
}

void Dashborad::paintEvent(QPaintEvent *)
{
    if (m_isWindowsDesktop)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), AppColor::screenBackground(this));
}

void Dashborad::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_isWindowsDesktop)
        return;
    if (auto *layer = static_cast<DrawerLayer *>(m_drawerLayer.data()))
        layer->place();
    const bool wide = HomeScale::wide(this);
    if (wide != m_wide) {
        m_wide = wide;
        _rebuild();
    }
}
