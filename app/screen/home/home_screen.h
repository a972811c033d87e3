#pragma once

#include "app/models/home/home_model.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/home/home_rules.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

class HomeBannerSlider;
class HomeController;
class HomePageController;
class PurchaseVideoController;
class RefreshList;
class UserController;
class QVBoxLayout;

// The phone shell's first page: banners, notice, categories, rails, profile reminder and reviews.
class HomeScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HomeScreen(QWidget *parent = nullptr);
    ~HomeScreen() override;

    bool offline() const { return m_offline; }
    bool popupShowing() const { return m_popupShowing; }
    std::optional<QString> lastPopupKey() const { return m_lastPopupKey; }
    int bannerIndex() const { return m_bannerIndex; }
    HomePageController *bannerController() const { return m_bannerController; }
    const QTimer &autoSlideTimer() const { return m_autoSlide; }

    QCoro::Task<bool> _checkConnection();
    QCoro::Task<> _refreshHome();
    void _startAutoSlide();
    void _onCategoryTap(const HomePageCategory &category);
    void _handleBannerTap(const Banner &banner);
    void _handleDestinationTap(
        const std::optional<qint64> &linkId, const std::optional<QString> &linkType, const std::optional<QString> &linkUrl);
    void _scheduleHomePopup(const std::optional<HomePopup> &popup);
    QCoro::Task<> _showHomePopup(HomePopup popup);
    void _openHomePopupDestination(const HomePopup &popup);

    // Opens a destination: a route by name, or a web link through the vetted opener.
    static void open(const HomeDestination &destination);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The home is in view: its page is the top route, with no dialog over it.
    bool _isPageOnTop() const;
    void _schedulePendingPopup();
    void _rebuild();
    void _slideTick();
    QWidget *_feed();
    // Brings the shown feed up to date: the sections above the fold now, only those whose data
    // changed; the rest one per turn of the event loop.
    void _updateFeed();
    bool _stepBelowFold();
    // Whether the next section waits a turn: the new top has not painted yet, or a rail is still
    // adding its cards.
    bool _holdBelowFold();
    void _arrangeFeed();
    void _orderFeedForTab();
    QWidget *_topSection(bool wide);
    QWidget *_rail(const HomeRailRef &ref);
    void _showFailureStrip(const std::optional<QString> &failure);
    QWidget *_offlineBanner();
    QWidget *_buildEmptyState(const QString &message, const QString &title);
    QWidget *_buildHomeSkeleton();
    QWidget *_categoryGrid(std::optional<int> columns);
    QWidget *_profileReminder();

    QPointer<HomeController> m_home;
    QPointer<UserController> m_user;
    QPointer<PurchaseVideoController> m_purchases;
    HomePageController *m_bannerController;
    QPointer<HomeBannerSlider> m_slider;
    int m_bannerIndex = 0;
    QTimer m_autoSlide;
    bool m_offline = false;
    bool m_popupShowing = false;
    std::optional<QString> m_lastPopupKey;
    // A pop-up that arrived while another page lay over the home; it opens when the home is back.
    std::optional<HomePopup> m_pendingPopup;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_body;

    // What the feed shows, section by section, with the data each section was built from.
    enum class Body { none, skeleton, emptyOffline, failed, emptyNoData, feed };
    Body m_bodyKind = Body::none;
    struct TopInputs {
        QList<Banner> banners;
        std::optional<Announcement> notice;
        QList<HomePageCategory> categories;
        bool wide = false;
        int columns = 0;
        bool operator==(const TopInputs &) const = default;
    };
    struct RailInputs {
        HomeRailRef ref;
        std::optional<TestPackage> test;
        std::optional<home_model::VideoPackage> video;
        bool operator==(const RailInputs &) const = default;
    };
    RailInputs _railInputs(const HomeRailRef &ref) const;
    QPointer<QWidget> m_offlineStrip;
    // Above a feed a refresh failed to replace: says so, with Retry, for as long as the failure stands.
    QPointer<QWidget> m_failureStrip;
    QString m_failureText;
    QPointer<QWidget> m_top;
    std::optional<TopInputs> m_topInputs;
    QList<QPointer<QWidget>> m_rails;
    QList<RailInputs> m_railInputs;
    QPointer<QWidget> m_reminder;
    std::optional<std::optional<HomeReminder>> m_reminderInputs;
    QPointer<QWidget> m_reviews;
    std::optional<QList<StudentReview>> m_reviewInputs;
    QPointer<QWidget> m_bottom;
    QTimer m_belowFold;
    bool m_topPainted = true;
    int m_heldForPaint = 0;
    // Turns the sections below the fold still wait after a rail's cards joined or a new top painted,
    // so that the paint of those stays alone in its turn.
    int m_restTurns = 0;
    bool m_fontsOpen = false;
    // The feed changed before the page joined a window: brought up to date when it joins one.
    bool m_updateOnShow = false;
    // Tiles made while the grid scrolls are put in order for Tab once the making settles.
    QTimer m_tabOrder;
};
