#pragma once

#include "app/models/other/profilemodel.h"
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

// The small rules of the phone shell, apart so they can be checked on their own.
namespace DashboradRules {

// The live-chat document of a student: "user_" and the trimmed mobile number, else the trimmed
// e-mail address, with every character outside [a-zA-Z0-9_@.-] replaced by "_"; none without either.
std::optional<QString> liveChatDocumentId(const std::optional<Profile> &profile);
// The live-chat figure of the document's unread field: a whole number, or text holding one; else 0.
int liveChatFigure(const std::optional<Json> &field);
// A figure of the unread summary: the value as text read as a whole number; 0 when absent or not whole.
int summaryFigure(const std::optional<Json> &summary, const char *key);
// The chat badge: nothing below 1, the number up to 9, "9+" from 10.
QString chatBadgeText(int total);

} // namespace DashboradRules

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
