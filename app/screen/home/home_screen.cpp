#include "app/screen/home/home_screen.h"

#include "app/context/app_engine.h"
#include "app/controller/homecontroller/homecontroller.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/restapi/replies/server_text.h"
#include "app/screen/common/phone_parts.h"
#include "app/restapi/api_url.h"
#include "app/screen/home/home_components.h"
#include "app/screen/home/home_popup.h"
#include "app/screen/home/home_slider.h"
#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/home_scale.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/text_lines.h"
#include "app/widget/load_failed_state.h"
#include "platform/async/timeout.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"

#include <QDebug>
#include <QFontMetricsF>
#include <QSet>
#include <QHBoxLayout>
#include <QApplication>
#include <QFuture>
#include <QHostInfo>
#include <QPromise>
#include <QCoroFuture>
#include <QLabel>
#include <QPainterPath>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include <chrono>
#include <utility>
#include <cmath>

namespace {

constexpr std::chrono::milliseconds kLookupTimeout { 3000 };
constexpr int kSlideIntervalMs = 15000;
constexpr int kSlideAnimationMs = 800;
constexpr int kReviewIntervalMs = 4000;

int px(double value)
{
    return int(std::lround(value));
}

template <typename T> T *registered()
{
    ControllerRegistry &registry = ControllerRegistry::instance();
    return registry.isRegistered<T>() ? registry.find<T>() : nullptr;
}

// A painted grey block of the loading placeholder.
class Block : public QWidget
{
public:
    Block(int height, double radius, int width = -1, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_radius(radius)
    {
        setFixedHeight(height);
        if (width > 0)
            setFixedWidth(width);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColor::surfaceMutedColor(this));
        painter.drawRoundedRect(rect(), m_radius, m_radius);
    }

private:
    double m_radius;
};

// A banner block that keeps 16:9.
class WideBlock : public Block
{
public:
    WideBlock()
        : Block(10, 16)
    {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 9 / 16; }
};

// A filled strip with a border line around it: the offline notice.
class OfflineStrip : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppColor::isDark(this) ? QColor::fromRgba(0xFF3A2410) : QColor::fromRgba(0xFFFFF3E0));
        painter.setPen(QColor::fromRgba(0xFFFB923C));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

QPushButton *textButton(const QString &label, const QColor &color, double size)
{
    auto *button = new QPushButton(label);
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setFont(homeFont(700, color, size).font());
    button->setStyleSheet(
        QStringLiteral("QPushButton{border:none;background:transparent;padding:4px 8px;color:%1;}").arg(color.name()));
    return button;
}

// Rounded corners for the wide layout's banner block.
class RoundedBlock : public QWidget
{
public:
    explicit RoundedBlock(double radius, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_radius(radius)
    { }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

private:
    double m_radius;
};


// Whether a host name resolves to at least one address. The look-up runs on Qt's own resolver
// threads; its answer arrives on this thread.
QCoro::Task<bool> resolves(QString host)
{
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> answer = promise->future();
    promise->start();
    QHostInfo::lookupHost(host, qApp, [promise](const QHostInfo &info) {
        const bool found = info.error() == QHostInfo::NoError && !info.addresses().isEmpty()
            && !info.addresses().first().isNull();
        promise->addResult(found);
        promise->finish();
    });
    // The answer always comes: the context is the application itself.
    co_return co_await answer;
}

// The widgets below widget that Tab stops at, in the order they are drawn: a lazy grid's tiles in
// cell order, whenever each was made.
void focusableInOrder(QWidget *widget, QList<QWidget *> &out)
{
    if (widget->focusPolicy() & Qt::TabFocus)
        out << widget;
    QList<QWidget *> children;
    if (auto *grid = qobject_cast<CatalogueGrid *>(widget)) {
        children = grid->tiles();
    } else {
        for (QObject *child : widget->children()) {
            if (child->isWidgetType())
                children << static_cast<QWidget *>(child);
        }
    }
    for (QWidget *child : std::as_const(children))
        focusableInOrder(child, out);
}

} // namespace

namespace {

// Opens the engine of the first font not opened yet in this process; false when all were. Letters,
// figures and the marks prices and titles carry: a mark the family lacks opens its fallback too.
bool openNextFont(const QList<QFont> &fonts, const QPaintDevice *device)
{
    static QSet<QString> opened;
    static QList<QFont> kept; // a font in use keeps its engine in the font cache
    static const QString sample = [] {
        QString text;
        for (char16_t c = 0x20; c < 0x7F; ++c)
            text += QChar(c);
        return text + QStringLiteral("\u00B7\u2026\u2013\u2014\u20B9");
    }();
    for (const QFont &font : fonts) {
        const QString key = font.key();
        if (opened.contains(key))
            continue;
        opened.insert(key);
        QFontMetricsF(font, device).horizontalAdvance(sample);
        kept << font;
        return true;
    }
    return false;
}

} // namespace

HomeScreen::HomeScreen(QWidget *parent)
    : QWidget(parent)
    , m_home(registered<HomeController>())
    , m_user(registered<UserController>())
    , m_purchases(registered<PurchaseVideoController>())
    , m_bannerController(new HomePageController(0, this))
{
    setObjectName(QStringLiteral("HomeScreen"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_autoSlide.setInterval(kSlideIntervalMs);
    connect(&m_autoSlide, &QTimer::timeout, this, [this] { _slideTick(); });
    // Sections below the fold join one per turn, so the window paints and takes input between them.
    m_belowFold.setSingleShot(true);
    m_belowFold.setInterval(0);
    connect(&m_belowFold, &QTimer::timeout, this, [this] {
        if (_holdBelowFold()) {
            m_belowFold.start();
        } else if (_stepBelowFold()) {
            // The section's paint lands in the next turn: it stays alone there.
            m_restTurns = std::max(m_restTurns, 1);
            m_belowFold.start();
        }
    });
    m_tabOrder.setSingleShot(true);
    m_tabOrder.setInterval(50);
    connect(&m_tabOrder, &QTimer::timeout, this, [this] { _orderFeedForTab(); });
    if (m_home)
        connect(m_home, &Controller::changed, this, [this] { _rebuild(); });
    // The profile shows only in its reminder: nothing else of the feed is made again.
    if (m_user)
        m_user->userProfile.watch(this, [this] {
            if (m_bodyKind == Body::feed)
                m_belowFold.start();
        });

    // Start: the feed without forcing a reload, the slide timer and purchases after the first frame,
    // the push token, the connectivity check.
    if (m_home)
        m_home->fetchHome(false);
    QPointer<HomeScreen> self(this);
    afterNextFrame([self] {
        if (!self)
            return;
        self->_startAutoSlide();
        if (self->m_purchases && self->m_purchases->purchaseList.isEmpty())
            self->m_purchases->fetchPurchaseEbookList(1, false);
    });
    if (m_user)
        m_user->updateTokenFcm();
    _checkConnection();
    _rebuild();
    if (Navigator *navigator = Navigator::instance())
        connect(navigator, &Navigator::routeChanged, this, [this] { _schedulePendingPopup(); });
    // The feed's sizes, and the wide arrangement, follow the window as it is resized.
    PhoneParts::rebuildOnScaleChange(this, [this] {
        const QSize window = this->window() ? this->window()->size() : size();
        return HomeScale::of(this) + (HomeScale::wide(window) ? 100 : 0);
    }, [this] {
        // Sections are kept while their data is unchanged; a new scale makes all of them again.
        m_bodyKind = Body::skeleton;
        _rebuild();
    });
}

HomeScreen::~HomeScreen()
{
    m_autoSlide.stop();
}

void HomeScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppColor::screenBackground(this));
}

QCoro::Task<bool> HomeScreen::_checkConnection()
{
    QPointer<HomeScreen> self(this);
    const QString host = HomeRules::connectivityHost();
    bool online = false;
    // Names under .invalid never resolve: offline without asking.
    if (!host.endsWith(QLatin1String(".invalid"), Qt::CaseInsensitive)) {
        try {
            auto withTimeoutTask = withTimeout(resolves(host), kLookupTimeout);
            const std::optional<bool> resolved = co_await std::move(withTimeoutTask);
            online = resolved.value_or(false);
        } catch (...) {
            online = false;
        }
    }
    if (self && self->m_offline != !online) {
        self->m_offline = !online;
        self->_rebuild();
    }
    co_return online;
}

QCoro::Task<> HomeScreen::_refreshHome()
{
    QPointer<HomeScreen> self(this);
    auto checkConnectionTask = _checkConnection();
    const bool online = co_await std::move(checkConnectionTask);
    if (!online || !self)
        co_return;
    QPointer<HomeController> home = m_home;
    QPointer<PurchaseVideoController> purchases = m_purchases;
    QPointer<UserController> user = m_user;
    if (home) {
        auto fetchHomeTask = home->fetchHome(true);
        co_await std::move(fetchHomeTask);
    }
    if (purchases && purchases->purchaseList.isEmpty()) {
        auto fetchPurchaseEbookListTask = purchases->fetchPurchaseEbookList(1, true);
        co_await std::move(fetchPurchaseEbookListTask);
    }
    if (user)
        user->updateTokenFcm();
}

void HomeScreen::_startAutoSlide()
{
    m_autoSlide.start();
}

void HomeScreen::_slideTick()
{
    if (!m_bannerController->hasClients() || !m_home || m_home->banner.isEmpty())
        return;
    const int count = int(m_home->banner.size());
    const int next = m_bannerIndex < count - 1 ? m_bannerIndex + 1 : 0;
    m_bannerIndex = next;
    m_bannerController->animateToPage(next, kSlideAnimationMs);
}

void HomeScreen::open(const HomeDestination &destination)
{
    switch (destination.kind) {
    case HomeDestination::Kind::route:
        PhonePages::pushRoute(destination.name, destination.arguments);
        break;
    case HomeDestination::Kind::link:
        // Only web addresses leave the app; anything else is ignored.
        if (ExternalOpener::isAllowedUrl(QUrl(destination.url, QUrl::StrictMode)))
            ExternalOpener::openUrl(destination.url);
        else
            qDebug().noquote() << "[HomeScreen] link not opened";
        break;
    case HomeDestination::Kind::none:
        break;
    }
}

void HomeScreen::_onCategoryTap(const HomePageCategory &category)
{
    open(HomeRules::categoryDestination(category, QUrl(ApiUrl::base()).host()));
}

void HomeScreen::_handleBannerTap(const Banner &banner)
{
    _handleDestinationTap(banner.linkId, banner.linkType, banner.linkUrl);
}

void HomeScreen::_handleDestinationTap(
    const std::optional<qint64> &linkId, const std::optional<QString> &linkType, const std::optional<QString> &linkUrl)
{
    open(HomeRules::destinationFor(linkId, linkType, linkUrl));
}

void HomeScreen::_scheduleHomePopup(const std::optional<HomePopup> &popup)
{
    if (!popup || !popup->hasImage())
        return;
    const QString key = popup->displayKey();
    if (m_lastPopupKey == key || m_popupShowing)
        return;
    // The home may be rebuilt under another page (a purchase or a profile save opens the shell and a
    // page over it): the pop-up waits until the student is back on the home.
    if (!_isPageOnTop()) {
        m_pendingPopup = *popup;
        return;
    }
    m_pendingPopup.reset();
    m_lastPopupKey = key;
    QPointer<HomeScreen> self(this);
    const HomePopup shown = *popup;
    afterNextFrame([self, shown, key] {
        if (!self)
            return;
        if (!self->_isPageOnTop()) {
            if (self->m_lastPopupKey == key)
                self->m_lastPopupKey.reset();
            self->m_pendingPopup = shown;
            return;
        }
        self->_showHomePopup(shown);
    });
}

bool HomeScreen::_isPageOnTop() const
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || navigator->current().isDialog || !isVisible())
        return false;
    const QWidget *page = navigator->currentPage();
    return page && (page == this || page->isAncestorOf(this));
}

void HomeScreen::_schedulePendingPopup()
{
    if (!m_pendingPopup || !_isPageOnTop())
        return;
    _scheduleHomePopup(std::exchange(m_pendingPopup, std::nullopt));
}

bool HomeScreen::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange && m_updateOnShow && m_bodyKind == Body::feed && window() != this)
        _updateFeed();
    return handled;
}

void HomeScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _schedulePendingPopup();
}

QCoro::Task<> HomeScreen::_showHomePopup(HomePopup popup)
{
    const QString image = popup.image.value_or(QString()).trimmed();
    Navigator *navigator = Navigator::instance();
    if (image.isEmpty() || !navigator)
        co_return;
    QPointer<HomeScreen> self(this);
    m_popupShowing = true;
    bool openDestination = false;
    try {
        auto showTask = HomePopupDialog::show(image);
        openDestination = co_await std::move(showTask);
    } catch (...) {
        if (self)
            self->m_popupShowing = false;
        throw;
    }
    if (!self)
        co_return;
    m_popupShowing = false;
    if (openDestination)
        _openHomePopupDestination(popup);
}

void HomeScreen::_openHomePopupDestination(const HomePopup &popup)
{
    QPointer<HomeScreen> self(this);
    afterNextFrame([self, popup] {
        if (self)
            self->_handleDestinationTap(popup.linkId, popup.linkType, popup.linkUrl);
    });
}

void HomeScreen::_rebuild()
{
    Body kind = Body::skeleton;
    if (m_home && !m_home->isLoading) {
        _scheduleHomePopup(m_home->homePopup);
        if (m_home->banner.isEmpty())
            kind = m_offline ? Body::emptyOffline : (m_home->loadFailure ? Body::failed : Body::emptyNoData);
        else
            kind = Body::feed;
    }
    // A refresh that failed keeps the feed shown under a lasting strip (offline has its own).
    _showFailureStrip(kind == Body::feed && !m_offline ? m_home->loadFailure : std::nullopt);
    if (kind == Body::feed && m_bodyKind == Body::feed && m_body) {
        _updateFeed();
        return;
    }
    int scroll = 0;
    if (auto *list = qobject_cast<RefreshList *>(m_body.data()))
        scroll = list->verticalScrollBar()->value();
    QWidget *body = nullptr;
    switch (kind) {
    case Body::skeleton:
        body = _buildHomeSkeleton();
        break;
    case Body::emptyOffline:
        body = _buildEmptyState(
            QStringLiteral("Please check your internet connection and try again."), QStringLiteral("You are offline"));
        break;
    case Body::failed: {
        // A feed that failed to load is said as such, never as "No data found".
        QPointer<HomeScreen> self(this);
        auto *list = new RefreshList([self]() -> QCoro::Task<> {
            if (self) {
                auto refreshHomeTask = self->_refreshHome();
                co_await std::move(refreshHomeTask);
            }
        });
        list->addItem(new LoadFailedState(QStringLiteral("Could not load the home page"), *m_home->loadFailure,
            afterClick(this, [this] { _refreshHome(); })));
        list->addStretch();
        body = list;
        break;
    }
    case Body::emptyNoData:
        body = _buildEmptyState(
            QStringLiteral("Courses and categories will appear here once available."), QStringLiteral("No data found"));
        break;
    default:
        body = _feed();
        break;
    }
    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = body;
    m_bodyKind = kind;
    m_column->addWidget(body, 1);
    if (kind == Body::feed)
        _updateFeed();
    if (auto *list = qobject_cast<RefreshList *>(body)) {
        list->widget()->adjustSize();
        list->verticalScrollBar()->setValue(scroll);
    }
}

QWidget *HomeScreen::_feed()
{
    QPointer<HomeScreen> self(this);
    auto *list = new RefreshList([self]() -> QCoro::Task<> {
        if (self) {
            auto refreshHomeTask = self->_refreshHome();
            co_await std::move(refreshHomeTask);
        }
    });
    list->setObjectName(QStringLiteral("homeFeed"));
    // Sections join below the fold one per turn and the column grows each time: only what a growth
    // uncovers is painted, not the whole column again (see _arrangeFeed for the other half).
    list->content()->setAttribute(Qt::WA_StaticContents);
    // A fresh list: every section is made for it.
    m_offlineStrip = nullptr;
    m_top = nullptr;
    m_topInputs.reset();
    m_rails.clear();
    m_railInputs.clear();
    m_reminder = nullptr;
    m_reminderInputs.reset();
    m_reviews = nullptr;
    m_reviewInputs.reset();
    const double s = HomeScale::of(this);
    auto *bottom = new QWidget;
    bottom->setFixedHeight(px(24 * s));
    list->addItem(bottom);
    m_bottom = bottom;
    list->addStretch();
    return list;
}

void HomeScreen::_updateFeed()
{
    auto *list = qobject_cast<RefreshList *>(m_body.data());
    if (!list || !m_home)
        return;
    // The top is sized for the window it shows in: made before the page joined one, it would be made
    // again once it did (a home opened on a cached reply built it twice).
    if (window() == this) {
        m_updateOnShow = true;
        return;
    }
    m_updateOnShow = false;
    const auto retire = [](QPointer<QWidget> &section) {
        if (!section)
            return;
        section->hide();
        section->deleteLater();
        section = nullptr;
    };
    if (m_offline && !m_offlineStrip) {
        m_offlineStrip = _offlineBanner();
        list->column()->insertWidget(0, m_offlineStrip);
    } else if (!m_offline && m_offlineStrip) {
        list->column()->removeWidget(m_offlineStrip);
        retire(m_offlineStrip);
    }

    const bool wide = HomeScale::wide(window() ? window()->size() : size());
    TopInputs top { m_home->banner, m_home->announcement, m_home->homePageCategory, wide,
        HomeRules::gridColumns(window() ? window()->width() : width(), wide ? std::optional<int>(4) : std::nullopt) };
    if (!m_top || m_topInputs != top) {
        QWidget *fresh = _topSection(wide);
        if (m_top) {
            delete list->column()->replaceWidget(m_top, fresh);
            retire(m_top);
        } else {
            list->column()->insertWidget(m_offlineStrip ? 1 : 0, fresh);
        }
        m_top = fresh;
        m_topInputs = top;
        m_topPainted = false;
        m_heldForPaint = 0;
        fresh->installEventFilter(this);
    }
    _arrangeFeed();
    m_belowFold.start();
}

HomeScreen::RailInputs HomeScreen::_railInputs(const HomeRailRef &ref) const
{
    RailInputs inputs { ref, std::nullopt, std::nullopt };
    if (ref.kind == HomeCourseKind::test)
        inputs.test = m_home->testPackage.at(ref.index);
    else
        inputs.video = ref.kind == HomeCourseKind::video ? m_home->videoPackage.at(ref.index)
                                                         : m_home->testBatchPackage.at(ref.index);
    return inputs;
}

bool HomeScreen::_holdBelowFold()
{
    // A turn holds one costly thing: the first paint of a new top, or a rail's cards joining, or the
    // next section. The paint is waited for a few turns at most (a page under another never paints).
    if (!m_topPainted && m_top && m_heldForPaint < 3) {
        ++m_heldForPaint;
        return true;
    }
    if (m_restTurns > 0) {
        --m_restTurns;
        return true;
    }
    // The cards' fonts are opened one a turn before the first rail, which would otherwise open them all
    // in its own turn (a font's engine, once opened, serves the process).
    if (!m_fontsOpen) {
        if (openNextFont(HomeCourseCard::fonts(HomeScale::of(this)), this))
            return true;
        m_fontsOpen = true;
    }
    for (const QPointer<QWidget> &rail : std::as_const(m_rails)) {
        if (auto *course = qobject_cast<HomeCourseRail *>(rail.data()); course && !course->complete())
            return true;
    }
    return false;
}

bool HomeScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == m_top && !m_topPainted) {
        m_topPainted = true;
        m_restTurns = std::max(m_restTurns, 1);
    }
    return QWidget::eventFilter(watched, event);
}

bool HomeScreen::_stepBelowFold()
{
    auto *list = qobject_cast<RefreshList *>(m_body.data());
    if (!list || !m_home || m_bodyKind != Body::feed)
        return false;
    if (window() == this) {
        m_updateOnShow = true;
        return false;
    }
    QVBoxLayout *column = list->column();
    const auto retire = [column](QWidget *section) {
        if (!section)
            return;
        column->removeWidget(section);
        section->hide();
        section->deleteLater();
    };
    // One section per turn, in the order they are drawn: the first rail that changed, ...
    const QList<HomeRailRef> refs = HomeRules::railOrder(m_home->videoPackage, m_home->testPackage, m_home->testBatchPackage);
    for (int i = 0; i < refs.size(); ++i) {
        const RailInputs inputs = _railInputs(refs.at(i));
        if (i < m_railInputs.size() && m_railInputs.at(i) == inputs && m_rails.at(i))
            continue;
        QWidget *rail = _rail(refs.at(i));
        if (i < m_rails.size()) {
            retire(m_rails.at(i));
            m_rails[i] = rail;
            m_railInputs[i] = inputs;
        } else {
            m_rails.append(rail);
            m_railInputs.append(inputs);
        }
        column->addWidget(rail);
        _arrangeFeed();
        return true;
    }
    if (m_rails.size() > refs.size()) {
        while (m_rails.size() > refs.size()) {
            retire(m_rails.takeLast());
            m_railInputs.removeLast();
        }
        _arrangeFeed();
        return true;
    }
    // ... the profile reminder ...
    const std::optional<Profile> profile = m_user ? m_user->userProfile() : std::nullopt;
    const std::optional<HomeReminder> reminder = profile ? HomeRules::profileReminder(*profile) : std::nullopt;
    if (!m_reminderInputs || *m_reminderInputs != reminder) {
        retire(m_reminder);
        m_reminder = _profileReminder();
        m_reminderInputs = reminder;
        if (m_reminder)
            column->addWidget(m_reminder);
        _arrangeFeed();
        return true;
    }
    // ... and the reviews.
    if (!m_reviewInputs || *m_reviewInputs != m_home->studentReviews) {
        retire(m_reviews);
        m_reviews = nullptr;
        m_reviewInputs = m_home->studentReviews;
        if (!m_home->studentReviews.isEmpty()) {
            auto *reviews = new QWidget;
            reviews->setObjectName(QStringLiteral("homeReviews"));
            auto *box = new QVBoxLayout(reviews);
            box->setContentsMargins(0, 0, 0, 0);
            box->setSpacing(0);
            box->addWidget(new HomeSectionHeader(QStringLiteral("What our students say")));
            // A card is made as it comes into view: a home of thousands of reviews makes a few.
            const QList<StudentReview> shown = m_home->studentReviews;
            const auto makeCard = [shown](int index) -> HomeReviewCard * {
                if (index < 0 || index >= shown.size())
                    return nullptr;
                const StudentReview &review = shown.at(index);
                return new HomeReviewCard(review.studentName.value_or(QString()).trimmed(),
                    review.studentPhoto.value_or(QString()).trimmed(), review.review.value_or(QString()).trimmed(),
                    HomeReviewCard::starsOf(review.rating), review.verifiedLabel.value_or(QString()).trimmed(),
                    review.courseTitle.value_or(QString()).trimmed(), true);
            };
            box->addWidget(new HomeReviewCarousel(int(shown.size()), makeCard, 150, kReviewIntervalMs));
            m_reviews = reviews;
            column->addWidget(reviews);
        }
        _arrangeFeed();
        return true;
    }
    return false;
}

void HomeScreen::_arrangeFeed()
{
    auto *list = qobject_cast<RefreshList *>(m_body.data());
    if (!list)
        return;
    // Drawn in this order: offline strip, banners and categories, the first rail, the profile
    // reminder, the other rails, the reviews, the bottom gap; the stretch stays last.
    QList<QWidget *> order;
    const auto add = [&order](QWidget *section) {
        if (section)
            order << section;
    };
    add(m_offlineStrip);
    add(m_top);
    if (!m_rails.isEmpty())
        add(m_rails.first());
    add(m_reminder);
    for (qsizetype i = 1; i < m_rails.size(); ++i)
        add(m_rails.at(i));
    add(m_reviews);
    add(m_bottom);
    QVBoxLayout *column = list->column();
    // Showing a section lays the column out at once, in the column's old height: short of room, the
    // layout squeezed the tallest section (the top with its category grid, in view) and the scroll
    // area's resize restored it, so the whole screen in view was painted again for a section joining
    // below the fold. The sections about to join keep their room while still hidden, so the scroll
    // area grows the column first (its static contents paint only what the growth uncovers).
    const bool shown = list->content()->isVisible();
    QList<QWidget *> joining;
    QList<QWidget *> held; // given their room while hidden here, given back once shown
    for (int i = 0; i < order.size(); ++i) {
        QWidget *section = order.at(i);
        if (column->indexOf(section) != i) {
            column->removeWidget(section);
            column->insertWidget(i, section);
        }
        if (!shown || !section->isHidden())
            continue;
        joining << section;
        if (!section->sizePolicy().retainSizeWhenHidden()) {
            QSizePolicy policy = section->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            section->setSizePolicy(policy);
            held << section;
        }
    }
    if (!joining.isEmpty()) {
        QEvent grow(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(list, &grow);
    }
    // Shown in this turn: a layout shows a new child only in the next, which would leave a turn
    // painted without it.
    for (QWidget *section : std::as_const(joining))
        section->show();
    for (QWidget *section : std::as_const(held)) {
        QSizePolicy policy = section->sizePolicy();
        policy.setRetainSizeWhenHidden(false);
        section->setSizePolicy(policy);
    }
    _orderFeedForTab();
}

void HomeScreen::_orderFeedForTab()
{
    QList<QWidget *> order;
    for (QWidget *section : { m_offlineStrip.data(), m_top.data() })
        if (section)
            order << section;
    if (!m_rails.isEmpty() && m_rails.first())
        order << m_rails.first();
    if (m_reminder)
        order << m_reminder;
    for (qsizetype i = 1; i < m_rails.size(); ++i)
        if (m_rails.at(i))
            order << m_rails.at(i);
    if (m_reviews)
        order << m_reviews;
    // Sections (and tiles) made later join the end of the focus chain: Tab follows the order drawn.
    QList<QWidget *> chain;
    for (QWidget *section : std::as_const(order))
        focusableInOrder(section, chain);
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

QWidget *HomeScreen::_topSection(bool wide)
{
    const double s = HomeScale::of(this);
    QPointer<HomeScreen> self(this);
    const QString notice = m_home->announcement ? ServerText::removeHtmlTags(m_home->announcement->name.value_or(QString()))
                                                : QString();
    QStringList images;
    for (const Banner &banner : m_home->banner)
        images.append(banner.image.value_or(QString()));
    const auto onPage = [self](int page) {
        if (self)
            self->m_bannerIndex = page;
    };
    const auto onTap = [self](int index) {
        if (self && self->m_home && index >= 0 && index < self->m_home->banner.size())
            self->_handleBannerTap(self->m_home->banner.at(index));
    };
    if (!wide) {
        auto *top = new QWidget;
        top->setObjectName(QStringLiteral("homeTop"));
        auto *column = new QVBoxLayout(top);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_slider = new HomeBannerSlider(true, images, m_bannerController, m_bannerIndex, onPage, onTap);
        column->addWidget(m_slider);
        if (!notice.isEmpty())
            column->addWidget(new HomeNoticeStrip(notice, true));
        column->addWidget(new HomeSectionHeader(QStringLiteral("Explore Categories")));
        column->addWidget(_categoryGrid(std::nullopt));
        return top;
    }
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("homeWideRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(px(16 * s), px(16 * s), px(16 * s), 0);
    line->setSpacing(px(16 * s));
    auto *left = new RoundedBlock(16 * s);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    m_slider = new HomeBannerSlider(false, images, m_bannerController, m_bannerIndex, onPage, onTap);
    leftColumn->addWidget(m_slider);
    if (!notice.isEmpty())
        leftColumn->addWidget(new HomeNoticeStrip(notice, false));
    line->addWidget(left, 11, Qt::AlignTop);
    auto *right = new QWidget;
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    auto *header = new HomeSectionHeader(QStringLiteral("Explore Categories"));
    header->layout()->setContentsMargins(px(14 * s), 0, px(8 * s), px(6 * s));
    rightColumn->addWidget(header);
    rightColumn->addWidget(_categoryGrid(4));
    rightColumn->addStretch(1);
    line->addWidget(right, 9, Qt::AlignTop);
    return row;
}

QWidget *HomeScreen::_rail(const HomeRailRef &ref)
{
    // A card's record is made when the rail makes its card: a rail of thousands makes a few.
    std::function<HomeCourseRail::Card(int)> cardAt;
    int count = 0;
    QString title;
    QString seeAll;
    if (ref.kind == HomeCourseKind::test) {
        const TestPackage &group = m_home->testPackage.at(ref.index);
        title = group.showCase.value_or(QString());
        seeAll = QStringLiteral("TestCategory");
        const QList<TestPackageList> rows = group.testPackage.value_or(QList<TestPackageList>());
        count = int(rows.size());
        cardAt = [rows](int index) {
            const TestPackageList &row = rows.at(index);
            const HomeDestination to = HomeRules::testCardDestination(row);
            return HomeCourseRail::Card { HomeRules::testCard(row), [to] { open(to); } };
        };
    } else {
        const bool video = ref.kind == HomeCourseKind::video;
        const home_model::VideoPackage &group
            = video ? m_home->videoPackage.at(ref.index) : m_home->testBatchPackage.at(ref.index);
        title = group.showCase.value_or(QString());
        seeAll = video ? QStringLiteral("PaidCourses") : QStringLiteral("TestBatchCategory");
        const QList<VideoPackageList> rows = group.videoPackage.value_or(QList<VideoPackageList>());
        count = int(rows.size());
        cardAt = [rows, video](int index) {
            const VideoPackageList &row = rows.at(index);
            const HomeDestination to = video ? HomeRules::videoCardDestination(row) : HomeRules::batchCardDestination(row);
            return HomeCourseRail::Card { video ? HomeRules::videoCard(row) : HomeRules::batchCard(row), [to] { open(to); } };
        };
    }
    // Made straight under the feed it joins: moving a finished rail there would take every widget of
    // it through the style sheet again.
    auto *list = qobject_cast<RefreshList *>(m_body.data());
    auto *rail = new HomeCourseRail(
        title, count, cardAt, [seeAll] { open(HomeDestination::route(seeAll)); }, list ? list->content() : this);
    connect(rail, &HomeCourseRail::cardsAdded, this, [this] {
        // This turn (if it comes after the cards) and the next, where their paint lands.
        m_restTurns = 2;
        m_tabOrder.start();
    });
    return rail;
}

QWidget *HomeScreen::_categoryGrid(std::optional<int> columns)
{
    const double s = HomeScale::of(this);
    const QList<HomePageCategory> visible = HomeRules::visibleCategories(m_home->homePageCategory);
    const bool social = HomeRules::addsSocialTile(visible);
    QPointer<HomeScreen> self(this);
    // Tiles are made as they come near the view: a feed of thousands of categories costs its screenful.
    const auto make = [self, visible](int index) -> QWidget * {
        if (!self)
            return nullptr;
        if (index < visible.size()) {
            const HomePageCategory &category = visible.at(index);
            return new HomeCategoryTile(category.title.value_or(QString()), category.icon.value_or(QString()), KitIcon(),
                [self, category] {
                    if (self)
                        self->_onCategoryTap(category);
                },
                self);
        }
        return new HomeCategoryTile(QStringLiteral("Kestovar Social"), QString(), KitIcon(IconName::playCircle, true),
            [] { open(HomeDestination::route(QStringLiteral("SocialHubScreen"))); }, self);
    };
    const int count = HomeRules::gridColumns(window() ? window()->width() : width(), columns);
    auto *grid = new CatalogueGrid(int(visible.size()) + (social ? 1 : 0), make, count, HomeRules::tileRatio(count),
        px(7 * s), px(14 * s));
    grid->setObjectName(QStringLiteral("homeCategoryGrid"));
    connect(grid, &CatalogueGrid::tilesMade, this, [this] { m_tabOrder.start(); });
    return grid;
}

QWidget *HomeScreen::_profileReminder()
{
    const std::optional<Profile> profile = m_user ? m_user->userProfile() : std::nullopt;
    if (!profile)
        return nullptr;
    const std::optional<HomeReminder> reminder = HomeRules::profileReminder(*profile);
    if (!reminder)
        return nullptr;
    const double s = HomeScale::of(this);
    auto *holder = new QWidget;
    auto *line = new QVBoxLayout(holder);
    line->setContentsMargins(px(14 * s), px(16 * s), px(14 * s), 0);
    line->addWidget(new HomeProfileReminder(reminder->percent, reminder->line,
        [] { open(HomeDestination::route(QStringLiteral("Profile"))); }));
    return holder;
}

void HomeScreen::_showFailureStrip(const std::optional<QString> &failure)
{
    if (m_failureStrip && failure && *failure == m_failureText)
        return;
    if (m_failureStrip) {
        m_column->removeWidget(m_failureStrip);
        m_failureStrip->hide();
        m_failureStrip->deleteLater();
        m_failureStrip = nullptr;
    }
    m_failureText.clear();
    if (!failure)
        return;
    auto *strip = new PhoneLoadFailedStrip(*failure, afterClick(this, [this] { _refreshHome(); }), this);
    strip->setObjectName(QStringLiteral("homeLoadFailed"));
    const int at = m_body ? m_column->indexOf(m_body) : -1;
    m_column->insertWidget(at < 0 ? m_column->count() : at, strip);
    strip->show();
    m_failureStrip = strip;
    m_failureText = *failure;
}

QWidget *HomeScreen::_offlineBanner()
{
    const double s = HomeScale::of(this);
    auto *strip = new OfflineStrip;
    strip->setObjectName(QStringLiteral("homeOfflineStrip"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(px(12 * s), px(6 * s), px(6 * s), px(6 * s));
    row->setSpacing(px(8 * s));
    auto *icon = new QLabel;
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(KitIcon(IconName::wifiOff).pixmap(18 * s, QColor::fromRgba(0xFFC2410C), devicePixelRatioF()));
    row->addWidget(icon);
    auto *text = new KitLabel(QStringLiteral("You are offline. Showing the last loaded content."),
        homeFont(600, AppColor::isDark(this) ? QColor::fromRgba(0xFFFDBA74) : QColor::fromRgba(0xFF9A3412), 12 * s));
    text->setMaxLines(2);
    row->addWidget(text, 1);
    auto *retry = textButton(QStringLiteral("Retry"), QColor::fromRgba(0xFFC2410C), 12.5 * s);
    connect(retry, &QPushButton::clicked, this, afterClick(this, [this] { _refreshHome(); }));
    row->addWidget(retry);
    return strip;
}

QWidget *HomeScreen::_buildEmptyState(const QString &message, const QString &title)
{
    const double s = HomeScale::of(this);
    QPointer<HomeScreen> self(this);
    auto *list = new RefreshList([self]() -> QCoro::Task<> {
        if (self) {
            auto refreshHomeTask = self->_refreshHome();
            co_await std::move(refreshHomeTask);
        }
    });
    list->setObjectName(QStringLiteral("homeEmptyState"));
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(px(32 * s), px(120 * s), px(32 * s), px(24 * s));
    column->setSpacing(px(10 * s));
    auto *icon = new QLabel;
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(KitIcon(IconName::school).pixmap(56 * s, LearnColors::navyAction, devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *heading = new KitLabel(title, homeFont(700, AppColor::textPrimaryColor(this), 18 * s));
    heading->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    column->addWidget(heading);
    auto *text = new KitLabel(message, homeFont(500, AppColor::textSecondaryColor(this), 13 * s, 1.4));
    text->setMaxLines(4);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A box layout gives the label one line: reserve the lines the message takes across the screen.
    const double across = (window() ? window()->width() : 375) - 64 * s;
    const int lines = std::max<int>(1, int(fitTextLines(message, text->textStyle().font(), across, 4).size()));
    text->setFixedHeight(int(std::ceil(lines * text->textStyle().lineHeight())) + 2);
    column->addWidget(text);
    auto *retry = new QPushButton(QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("homeRetry"));
    retry->setAccessibleName(QStringLiteral("Retry"));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setFont(homeFont(700, Qt::white, 13 * s).font());
    retry->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:10px;padding:8px 22px;}")
            .arg(PhonePalette::brand.name()));
    connect(retry, &QPushButton::clicked, this, afterClick(this, [this] { _refreshHome(); }));
    column->addWidget(retry, 0, Qt::AlignHCenter);
    list->addItem(box);
    list->addStretch();
    return list;
}

QWidget *HomeScreen::_buildHomeSkeleton()
{
    const double s = HomeScale::of(this);
    auto *list = new RefreshList(nullptr);
    list->setObjectName(QStringLiteral("homeSkeleton"));
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(px(14 * s), px(14 * s), px(14 * s), px(14 * s));
    column->setSpacing(px(12 * s));
    column->addWidget(new WideBlock);
    column->addWidget(new Block(px(18 * s), 6, px(150 * s)));
    QList<QWidget *> tiles;
    for (int i = 0; i < 8; ++i)
        tiles.append(new Block(px(70 * s), 13 * s));
    column->addWidget(new CatalogueGrid(tiles, 4, 0.9, px(7 * s), 0));
    column->addWidget(new Block(px(18 * s), 6, px(180 * s)));
    for (int i = 0; i < 4; ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(px(12 * s));
        row->addWidget(new Block(px(64 * s), 12 * s, px(86 * s)));
        auto *lines = new QVBoxLayout;
        lines->setSpacing(px(8 * s));
        lines->addWidget(new Block(px(12 * s), 6));
        lines->addWidget(new Block(px(12 * s), 6));
        lines->addWidget(new Block(px(12 * s), 6, px(120 * s)));
        row->addLayout(lines, 1);
        column->addLayout(row);
    }
    list->addItem(box);
    list->addStretch();
    return list;
}
