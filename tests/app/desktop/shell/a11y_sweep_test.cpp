// The shell's main pages walked the way a screen reader walks them: every pressable has a name and an
// action, and no button is a mere picture.

#include "a11y_walk.h"
#include "catalog_support.h"
#include "dashboard_support.h"
#include "themed_shell_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/notifications/desktop_notifications_screen.h"
#include "app/desktop/shell/desktop_shell.h"
#include "layout_checks.h"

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
};

KESTOVAR_TEST(DesktopA11ySweepTest)
#include "a11y_sweep_test.moc"
