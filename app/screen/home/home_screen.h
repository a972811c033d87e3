#pragma once

#include "app/models/home/home_model.h"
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
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The home is in view: its page is the top route, with no dialog over it.
    bool _isPageOnTop() const;
    void _schedulePendingPopup();
    void _rebuild();
    void _slideTick();
    QWidget *_feed();
    QWidget *_offlineBanner();
    QWidget *_buildEmptyState(const QString &message, const QString &title);
    QWidget *_buildHomeSkeleton();
    QWidget *_categoryGrid(std::optional<int> columns);
    QWidget *_profileReminder();
    QList<QWidget *> _rails();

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
};
