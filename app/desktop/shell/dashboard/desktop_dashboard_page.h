#pragma once

#include "app/desktop/shell/dashboard/dashboard_banner_panel.h"
#include "app/desktop/shell/components/purchase_routing.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class HomeController;
class PurchaseVideoController;
class QScrollArea;
class QScrollBar;
class QTimer;
class QVBoxLayout;
class UserController;

namespace DesktopDashboard {
struct CourseSummary;
struct RailPlan;
}

// Page 0 of the shell: the student's home on the desktop layout. It loads nothing itself; it draws
// what the home feed, purchase and user controllers hold. When the feed or the purchases change it
// rebuilds only the sections that show them, one section per turn of the event loop, so a burst of
// replies never holds the window for a whole page (the scroll position and the banner carousel stay).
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

    // Rebuilds every section from the controllers: the sections at the top at once, the package rails
    // below them one per turn of the event loop.
    void rebuild();
    // Whether sections wait to be rebuilt after a change of the controllers.
    bool rebuildPending() const { return m_dirty != 0; }
    bool isWideLayout() const { return m_wide; }
    // The banner carousel, while the feed has banners.
    DesktopDashboard::HeroBannerPanel *bannerPanel() const { return m_bannerPanel; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // Completed rebuilds: a full one, or the last pending section of a change.
    int rebuildCount() const { return m_rebuilds; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The page's sections from the top; each is rebuilt alone when its data changes.
    enum Section : unsigned { top = 1, stats = 2, learning = 4, rails = 8 };

    void _markDirty(unsigned sections);
    void _retryFailedParts();
    void _rebuildNextSection();
    void _replace(Section section);
    // After a section (or a rail) was swapped in place: the content's height and the scroll position.
    void _sectionSwapped(int scrolled);
    void _keepScrolled(int scrolled);
    QWidget *_build(Section section);
    QWidget *_topSection();
    QWidget *_topBlock(const QString &notice, QWidget *hero);
    QWidget *_statTiles(const DesktopDashboard::CourseSummary &summary);
    QWidget *_learningBlock(const DesktopDashboard::CourseSummary &summary);
    QList<DesktopDashboard::RailPlan> _railPlans() const;
    QWidget *_rail(const DesktopDashboard::RailPlan &plan, QWidget *parent);
    bool _replaceNextRail();

    Callbacks m_callbacks;
    QPointer<HomeController> m_home;
    QPointer<PurchaseVideoController> m_purchases;
    QPointer<UserController> m_user;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_column = nullptr;
    QHash<unsigned, QWidget *> m_sections;
    unsigned m_dirty = 0;
    QTimer *m_step = nullptr;
    // Set after a section was swapped in: the next step first lets it paint.
    bool m_letPaint = false;
    QList<QPointer<QWidget>> m_railWidgets;
    int m_railCursor = 0;
    // The scroll position a full rebuild keeps while its rails join (-1: none).
    int m_railScroll = -1;
    QPointer<DesktopDashboard::HeroBannerPanel> m_bannerPanel;
    bool m_wide = false;
    int m_rebuilds = 0;
};
