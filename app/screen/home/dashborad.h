#pragma once

#include "app/models/other/profilemodel.h"
#include "app/screen/home/dashborad_rules.h"
#include "platform/json/json.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class ClockTimer;
class CmsController;
class DrawerPage;
class UserController;
class QHBoxLayout;
class QVBoxLayout;

// The root of the phone layout after sign-in: five tabs (Home, Chat, Community, My Courses,
// Downloads) on a bottom bar, or on a rail beside the page in a wide window; the side drawer; the
// home top bar; the chat badge; a back action that steps home before it offers to leave; and the
// start-up tasks that bring the student's data up to date once it shows. In the desktop layout it is
// the desktop shell and starts nothing.
class Dashborad : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds pollInterval { 45000 };
    static constexpr std::chrono::milliseconds summaryLimit { 8000 };
    static constexpr int railWidth = 92;
    static constexpr int bottomBarMaxWidth = 640;

    // Labels on screen and the names reported to analytics, in tab order.
    static const QStringList &tabLabels();
    static const QStringList &tabAnalyticsNames();

    explicit Dashborad(QWidget *parent = nullptr);
    ~Dashborad() override;

    int selectedIndex() const { return m_selected; }
    int chatUnread() const { return m_chatUnread; }
    int notificationUnread() const { return m_notificationUnread; }
    int liveChatUnread() const { return m_liveChatUnread; }
    // The badge on the Chat tab (empty when none is drawn).
    QString chatBadge() const;
    bool isWide() const { return m_wide; }
    // The page of the selected tab.
    QWidget *page() const { return m_page; }
    bool isDrawerOpen() const;
    DrawerPage *drawer() const;
    void openDrawer();
    void closeDrawer();

    // Switches to a tab: rebuilds its page, reports it, and refreshes the counts on Chat.
    void _onItemTapped(int index);
    // Refreshes both backend unread counts (8 s limit; a failed or late summary counts 0).
    QCoro::Task<> _refreshApiChatUnread();
    // The system back action: closes the drawer, else goes Home, else asks whether to leave.
    void _onBack();

    // What "Yes" in the exit dialog runs (tests); an empty function closes the app.
    static void setAppCloser(std::function<void()> closer);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _start();
    static QCoro::Task<> _runStartupTasks(QPointer<Dashborad> self);
    static QCoro::Task<> _fetchProfileThenCheck(QPointer<Dashborad> self, QPointer<UserController> user);
    static QCoro::Task<> _ignoringErrors(QCoro::Task<> task);
    QCoro::Task<> _openNotifications();
    QCoro::Task<> _showExitDialog();

    void _rebuild();
    QWidget *_buildPage();
    QWidget *_buildAppBar();
    QWidget *_buildBottomNav();
    QWidget *_buildRail();
    QWidget *_tabItem(int index, double scale, bool rail = false);
    void _watchLiveChat();
    void _updateBadges();

    bool m_isWindowsDesktop = false;
    int m_selected = 0;
    int m_chatUnread = 0;
    int m_notificationUnread = 0;
    int m_liveChatUnread = 0;
    bool m_wide = false;
    QPointer<UserController> m_user;
    QPointer<CmsController> m_cms;
    ClockTimer *m_pollTimer = nullptr;
    QVBoxLayout *m_outer = nullptr;
    QHBoxLayout *m_body = nullptr;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_appBar;
    QPointer<QWidget> m_rail;
    QPointer<QWidget> m_bottomBar;
    QPointer<QWidget> m_drawerLayer;
    QPointer<QObject> m_liveChatWatch;
    std::optional<QString> m_liveChatDocument;
    bool m_backGuardSet = false;
};
