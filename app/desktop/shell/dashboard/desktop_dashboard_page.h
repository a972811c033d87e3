#pragma once

#include "app/desktop/shell/dashboard/dashboard_banner_panel.h"
#include "app/desktop/shell/purchase_routing.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class HomeController;
class PurchaseVideoController;
class QScrollArea;
class QScrollBar;
class UserController;

namespace DesktopDashboard {
struct CourseSummary;
}

// Page 0 of the shell: the student's home on the desktop layout. It loads nothing itself; it draws
// what the home feed, purchase and user controllers hold and rebuilds in place when the feed or the
// purchases change (keeping the scroll position and the banner carousel).
class DesktopDashboardPage : public QWidget
{
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> showMyCourses;
        std::function<void()> showVideoCourses;
        std::function<void()> showTests;
        OpenPurchase openPurchase;
        OpenVideoPackage openVideoPackage;
        OpenTestPackage openTestPackage;
        OpenTestBatch openTestBatch;
    };

    explicit DesktopDashboardPage(const Callbacks &callbacks, QWidget *parent = nullptr);

    // Rebuilds the content from the controllers.
    void rebuild();
    bool isWideLayout() const { return m_wide; }
    // The banner carousel, while the feed has banners.
    DesktopDashboard::HeroBannerPanel *bannerPanel() const { return m_bannerPanel; }
    QScrollArea *scrollArea() const { return m_scroll; }
    int rebuildCount() const { return m_rebuilds; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_buildContent();
    QWidget *_topBlock(const QString &notice, QWidget *hero);
    QWidget *_statTiles(const DesktopDashboard::CourseSummary &summary);
    QWidget *_learningBlock(const DesktopDashboard::CourseSummary &summary);
    QList<QWidget *> _rails();

    Callbacks m_callbacks;
    QPointer<HomeController> m_home;
    QPointer<PurchaseVideoController> m_purchases;
    QPointer<UserController> m_user;
    QScrollArea *m_scroll = nullptr;
    QPointer<DesktopDashboard::HeroBannerPanel> m_bannerPanel;
    bool m_wide = false;
    int m_rebuilds = 0;
};
