#pragma once

#include "app/desktop/shell/components/purchase_routing.h"
#include "app/widget/kit/kit_icon.h"

#include "app/widget/kit/kit_icon.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QWidget>

#include <functional>
#include <optional>

class CmsController;
class KitLabel;
class DesktopThemeScope;
class EbookController;
class HomeController;
class PurchaseVideoController;
class QHBoxLayout;
class QLineEdit;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class UserController;

// The shell's pages, numbered as the selected index counts them.
enum class ShellPageId : int {
    dashboard = 0,
    myCourses = 1,
    videoCourses = 2,
    tests = 3,
    results = 4,
    downloads = 5,
    ebooks = 6,
    favourites = 7,
    liveChat = 8,
    community = 9,
    profile = 10,
};

// One entry of the shell's navigation table: the tile's icon (outlined when idle, filled when
// active) and title.
struct DesktopNavItem {
    IconName icon;
    QString title;
};

// A sidebar group: heading and the first and last page index it holds.
struct DesktopNavGroup {
    QString heading;
    int first;
    int last;
};

class DesktopShell;

// One row of the shell's page table: what the navigation shows and how the page is made.
struct ShellPageEntry {
    ShellPageId id;
    QString title;
    IconName icon;
    // The sidebar heading; empty for a page without a sidebar tile.
    QString group;
    std::function<QWidget *(DesktopShell &shell)> factory;
};

// The root screen of the desktop layout once the student is signed in: a dark sidebar of page groups,
// a top bar with the title, search, notifications and the avatar, and the page area below it.
class DesktopShell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int compactBelow = 1100;

    explicit DesktopShell(QWidget *parent = nullptr);
    ~DesktopShell() override;

    // Every page in index order; navItems and navGroups are read from it.
    static const QList<ShellPageEntry> &pageTable();
    static const QList<DesktopNavItem> &navItems();
    static const QList<DesktopNavGroup> &navGroups();
    // The caption of the dashboard: from the hour of the given local time.
    static QString _greeting(const QTime &now = QTime::currentTime());
    static QString _groupFor(int index);

    int selectedIndex() const { return m_index; }
    bool isLoading() const { return m_loading; }
    bool isCompact() const { return m_compact; }
    bool inSearchMode() const { return !m_query.isEmpty(); }
    QString query() const { return m_query; }
    // The identity of the page area: "desktop-page-<index>-<search mode>".
    QString pageKey() const;
    QWidget *currentPage() const { return m_page; }
    QLineEdit *searchField() const { return m_search; }

    // Any index is taken; one without a page shows the placeholder page.
    void _setIndex(int index);
    void _setIndex(ShellPageId page) { _setIndex(int(page)); }
    void _clearSearch();
    void _confirmLogout();
    QCoro::Task<> _logout();
    QCoro::Task<> _primeDesktopData();

    // The openers handed to the pages: content on the account opens, anything else shows the
    // mobile-purchase notice.
    void _openPurchase(const PurchasesModel &purchase);
    void _openVideoPackage(const VideoPackageList &package, const QString &contentType = QStringLiteral("paid"));
    void _openTestPackage(const TestPackageList &package);
    void _openTestBatchPackage(const VideoPackageList &package);
    // The Results page's opener: the test-series detail screen, with no purchase check of its own.
    void _openTestResult(const TestPackageList &package);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _finishLoading();
    void _buildReady();
    void _rebuildSidebar();
    // A controller changed what the sidebar may show: one rebuild in a later turn for a burst of
    // changes, none when what it shows is the same.
    void _sidebarDataChanged();
    QString _sidebarKey() const;
    void _refreshTopBar();
    void _rebuildPageIfNeeded();
    // One Tab order on every page: the sidebar, the top bar (search, notifications, profile), the page.
    void _orderKeyboard();
    QWidget *_pageFor(int index);
    QWidget *_buildSidebar();
    QWidget *_buildProfileBlock();
    QWidget *_buildTopBar();
    void _onQueryEdited(const QString &text);
    void _openProfile();
    void _onNavTile(int index);

    QPointer<UserController> m_user;
    QPointer<HomeController> m_home;
    QPointer<PurchaseVideoController> m_purchases;
    QPointer<EbookController> m_ebooks;
    QPointer<CmsController> m_cms;

    int m_index = 0;
    bool m_loading = true;
    bool m_compact = false;
    bool m_started = false;
    QString m_query;
    QString m_pageKey;

    DesktopThemeScope *m_scope = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_loadingView = nullptr;
    QWidget *m_ready = nullptr;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_sidebar = nullptr;
    QString m_sidebarKey;
    bool m_sidebarQueued = false;
    QWidget *m_topBar = nullptr;
    KitLabel *m_caption = nullptr;
    KitLabel *m_title = nullptr;
    QWidget *m_searchBox = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clear = nullptr;
    QHBoxLayout *m_avatarSlot = nullptr;
    QWidget *m_avatar = nullptr;
    QVBoxLayout *m_pageColumn = nullptr;
    QWidget *m_page = nullptr;
};

// Live chat with the academy's support team inside the shell (index 8).
class DesktopLiveChatPage : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopLiveChatPage(QWidget *parent = nullptr);
};

// The page shown for an index without a page of its own.
class DesktopPlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopPlaceholderPage(QWidget *parent = nullptr);
};
