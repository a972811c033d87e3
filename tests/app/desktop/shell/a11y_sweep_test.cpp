// The shell's main pages walked the way a screen reader walks them: every pressable has a name and an
// action, and no button is a mere picture; and walked by Tab.

#include "a11y_walk.h"
#include "keyboard_walk.h"
#include "catalog_support.h"
#include "dashboard_support.h"
#include "themed_shell_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/notifications/desktop_notifications_screen.h"
#include "app/desktop/shell/desktop_shell.h"
#include "layout_checks.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <functional>

namespace {

struct Page {
    const char *row;
    std::function<void(ShellFixture &, DesktopShell *)> open;
};

const QList<Page> &pages()
{
    const auto index = [](ShellPageId id) {
        return [id](ShellFixture &, DesktopShell *shell) { shell->_setIndex(id); };
    };
    static const QList<Page> table {
        { "dashboard", index(ShellPageId::dashboard) },
        { "my courses", index(ShellPageId::myCourses) },
        { "catalogue", index(ShellPageId::videoCourses) },
        { "tests", index(ShellPageId::tests) },
        { "results", index(ShellPageId::results) },
        { "downloads", index(ShellPageId::downloads) },
        { "community", index(ShellPageId::community) },
        { "profile", index(ShellPageId::profile) },
        { "search",
            [](ShellFixture &, DesktopShell *shell) { shell->searchField()->setText(QStringLiteral("course")); } },
        { "notifications",
            [](ShellFixture &f, DesktopShell *) {
                f.nav->push(new DesktopNotificationsScreen, QStringLiteral("/DesktopNotificationsScreen"));
            } },
    };
    return table;
}

} // namespace

class DesktopA11ySweepTest : public QObject
{
    Q_OBJECT
private slots:
    void pagesHaveNoFaults_data()
    {
        QTest::addColumn<int>("at");
        for (int i = 0; i < pages().size(); ++i)
            QTest::newRow(pages()[i].row) << i;
    }
    void pagesHaveNoFaults()
    {
        QFETCH(int, at);
        ThemedShellFixture f;
        f.routePriming(QStringLiteral("Asha Raman"), QStringLiteral("9876543210"));
        CatalogFixtures::routeShowcase(f.backend);
        DesktopShell *shell = f.openShell();
        DashboardData::fillBelievable(f.backend);
        pages()[at].open(f, shell);
        QVERIFY(LayoutChecks::settle(f.root.get()));
        QTest::qWait(100);
        const QStringList faults = a11yFaults(f.root.get());
        QVERIFY2(faults.isEmpty(), qPrintable(QLatin1Char('\n') + faults.join(QLatin1Char('\n'))));
    }

    // The same pages by keyboard: every Tab stop is named and wears the one focus mark (clearly, on its
    // ground), no stop keeps Tab, and a mouse press takes the mark away.
    void pagesByKeyboard_data() { pagesHaveNoFaults_data(); }
    void pagesByKeyboard()
    {
        QFETCH(int, at);
        ThemedShellFixture f;
        f.routePriming(QStringLiteral("Asha Raman"), QStringLiteral("9876543210"));
        CatalogFixtures::routeShowcase(f.backend);
        DesktopShell *shell = f.openShell();
        DashboardData::fillBelievable(f.backend);
        pages()[at].open(f, shell);
        QVERIFY(LayoutChecks::settle(f.root.get()));
        QTest::qWait(100);
        const KeyboardWalk walk = walkByKeyboard(f.root.get(), 60,
            QStringLiteral("desktop_mark_") + QString::fromLatin1(pages()[at].row).replace(QLatin1Char(' '), QLatin1Char('_')));
        QVERIFY2(walk.faults.isEmpty(), qPrintable(QLatin1Char('\n') + walk.faults.join(QLatin1Char('\n'))));
        QVERIFY(!walk.stops.isEmpty());
        qInfo().noquote() << QStringLiteral("%1 stops, weakest ring %2 : 1").arg(walk.stops.size()).arg(walk.weakestContrast, 0, 'f', 2);
    }

    // "Sign out?" opens on its first button, the layer behind named after it and no Tab stop; Escape
    // from the button closes it and focus is back on the control that opened it.
    void dialogOpensOnANamedControl()
    {
        ThemedShellFixture f;
        f.routePriming(QStringLiteral("Asha Raman"), QStringLiteral("9876543210"));
        DesktopShell *shell = f.openShell();
        f.root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.root.get()));
        QWidget *opener = shell->searchField();
        opener->setFocus(Qt::TabFocusReason);
        shell->_confirmLogout();
        QVERIFY(f.nav->isDialogOpen());
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QCOMPARE(focus->objectName(), QStringLiteral("signOutCancel"));
        QWidget *dialog = f.root->findChild<QWidget *>(QStringLiteral("signOutDialog"));
        QWidget *barrier = dialog->parentWidget();
        QCOMPARE(barrier->accessibleName(), QStringLiteral("Sign out?"));
        QVERIFY(!(barrier->focusPolicy() & Qt::TabFocus));
        QTest::keyClick(focus, Qt::Key_Escape);
        QTRY_VERIFY(!f.nav->isDialogOpen());
        QCOMPARE(QApplication::focusWidget(), opener);
    }
};

KESTOVAR_TEST(DesktopA11ySweepTest)
#include "a11y_sweep_test.moc"
