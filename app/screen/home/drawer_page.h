#pragma once

#include "app/models/purchase/purchasesmodel.h"
#include "app/screen/home/drawer_menu_service.h"
#include "app/widget/kit/kit_icon.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class AppThemeController;
class PurchaseVideoController;
class UserController;
class QVBoxLayout;

// The side drawer of the phone shell: the student with three progress figures, the menu, the
// notifications entry, the theme switch, the academy's channels with the app version and sign-out.
class DrawerPage : public QWidget
{
    Q_OBJECT
public:
    struct Figures {
        int courses = 0;
        int lessonsDone = 0;
        int progress = 0; // percent
    };
    // Courses: every record; lessons done and progress over the records that are not "Ebook".
    static Figures figuresOf(const QList<PurchasesModel> &purchases);

    // The rows of the menu list in order: "heading:<label>", "item:<title>", "divider",
    // "notification", "theme", "signout".
    static QStringList listOrder(const QList<DrawerMenuService::MenuItem> &entries);

    // The version line under the channels.
    static QString versionLine(const QString &version);

    // How "share" hands text on (tests); an empty function uses the system share, or the clipboard
    // with a notice where there is none.
    static void setShareHandler(std::function<void(const QString &)> handler);

    explicit DrawerPage(QWidget *parent = nullptr);

    QList<DrawerMenuService::MenuItem> shownMenu() const { return m_menu; }
    bool menuFromBackend() const { return m_fromBackend; }
    Figures figures() const { return m_figures; }
    // The purchase records are being read for the figures.
    bool figuresLoading() const { return m_figuresLoading; }

    void _handleTap(const DrawerMenuService::MenuItem &entry);

signals:
    void closeRequested();
    // The menu list was built again (after the request finished).
    void menuShown();
    // The figures were counted again from purchase records read for them.
    void figuresShown();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QCoro::Task<> _loadMenu(QPointer<DrawerPage> self);
    static QCoro::Task<> _loadFigures(QPointer<DrawerPage> self, QPointer<PurchaseVideoController> purchases);
    void _replaceHeader();
    static QCoro::Task<> _switchTheme(QPointer<AppThemeController> theme, bool dark);
    void _buildMenuList();
    QWidget *_buildHeader();
    QWidget *_buildQuickAccessTile(std::function<void()> onTap);
    QWidget *_buildThemeModeTile();
    QWidget *_buildSectionHeader(const QString &label);
    QWidget *_buildMenuItem(const DrawerMenuService::MenuItem &entry);
    QWidget *_buildDividerLine();
    QWidget *_buildFooter();
    QWidget *_socialBtn(const QString &asset, const QString &link, const QColor &color, const QString &name);
    QWidget *_buildLogoutTile();
    void _openProfile();
    void _push(QWidget *page, const QString &name);
    void _orderTabs();

    QPointer<UserController> m_user;
    QPointer<AppThemeController> m_theme;
    QList<DrawerMenuService::MenuItem> m_menu;
    bool m_fromBackend = false;
    Figures m_figures;
    bool m_figuresLoading = false;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_header = nullptr;
    QVBoxLayout *m_list = nullptr;
};

// The sign-out sheet: "Cancel" closes it; "Sign out" empties the preferences, then the secure store,
// then opens the sign-in screen alone on the stack and releases the previous student's controllers.
QCoro::Task<> _showLogoutDialog(QWidget *context);
