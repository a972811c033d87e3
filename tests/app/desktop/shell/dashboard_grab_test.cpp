/*
 * Opens the whole shell over a fake backend, fills the dashboard with sample data, and then either
 * saves pictures of it or checks its layout and texts. The first test exists for its pictures and
 * is skipped when no folder is given; the second always runs its checks and adds pictures only if
 * there is a folder. Both follow the same order: clock, fixture, shell, data, resize, wait for the
 * page to settle, then look.
 */
#include "dashboard_support.h"
#include "desktop_grab_scope.h"
#include "shell_fixture.h"
#include "themed_shell_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/homecontroller/homecontroller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/desktop/kit/desktop_tiles.h"
#include "app/desktop/shell/dashboard/dashboard_widgets.h"
#include "app/desktop/shell/dashboard/desktop_dashboard_page.h"
#include "app/desktop/shell/desktop_shell.h"
#include "app/theme/lms_theme.h"
#include "layout_checks.h"
#include "platform/async/fake_clock.h"
#include "platform/state/controller_registry.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <optional>

// Pictures of the dashboard for a look by eye: set KESTOVAR_GRAB_DIR to a folder to write them.
class DashboardGrabTest : public QObject
{
    Q_OBJECT
private slots:
    void grabDashboard()
    {
        const QString folder = grabFolder();
        if (folder.isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        // The banners turn every few seconds on the clock: it stands still here.
        FakeClock clock;
        // Installed before the shell is built and declared before the fixture, so the clock is
        // already in place for the page and is destroyed after it.
        clock.install();
        ThemedShellFixture f;
        f.routePriming(QStringLiteral("Asha Raman"), QStringLiteral("9876543210"));
        DesktopShell *shell = f.openShell();
        // Each picture once the page is built, its covers have come and it stands still.
        auto save = [&](const QString &name) {
            auto *page = shell->findChild<DesktopDashboardPage *>();
            QVERIFY(page);
            // The order matters: a pending rebuild could still change which covers are needed, and
            // a cover that arrives could still move the layout. A failed check returns from this
            // lambda only, so the test goes on to its next step.
            QTRY_VERIFY(!page->rebuildPending());
            QTRY_VERIFY(desktopNetImagesShown(f.root.get()));
            QVERIFY(LayoutChecks::settleForPicture(f.root.get()));
            QVERIFY(f.root->grab().save(folder + QLatin1Char('/') + name));
        };
        save(QStringLiteral("dashboard_empty_1280x720.png"));

        // Filled only after the first picture, which needs the page without data.
        DashboardData::fillBelievable(f.backend);
        for (const QSize size : { QSize(1280, 720), QSize(1920, 1080), QSize(1100, 800) }) {
            f.root->resize(size);
            const QString suffix = QStringLiteral("_%1x%2.png").arg(size.width()).arg(size.height());
            save(QStringLiteral("dashboard") + suffix);
            auto *page = shell->findChild<DesktopDashboardPage *>();
            QVERIFY(page);
            QScrollBar *bar = page->scrollArea()->verticalScrollBar();
            // The scroll range depends on the window size, so it is read after the save above has
            // let the layout settle. A maximum of 900 would put the middle picture at 450.
            bar->setValue(bar->maximum() / 2);
            save(QStringLiteral("dashboard_middle") + suffix);
            bar->setValue(bar->maximum());
            save(QStringLiteral("dashboard_bottom") + suffix);
            // Back to the top, so that the first picture at the next size does not start scrolled
            // down.
            bar->setValue(0);
        }
    }

    // At the least window, the one the program opens and a large screen, in both themes of the window:
    // the statistic tiles stay in their row and every text of the page reads whole.
    void dashboardAtEveryWindowSize()
    {
        const QString folder = grabFolder();
        // For the pictures the banners stand still on the clock.
        std::optional<FakeClock> still;
        // Without a folder the optional stays empty and the checks run on the ordinary clock. It
        // is declared before the fixture so that an installed clock outlives the shell.
        if (!folder.isEmpty()) {
            still.emplace();
            still->install();
        }
        ThemedShellFixture f;
        f.routePriming(QStringLiteral("Asha Raman"), QStringLiteral("9876543210"));
        DesktopShell *shell = f.openShell();
        DashboardData::fillBelievable(f.backend);
        for (const bool dark : { false, true }) {
            LmsTheme::applyTo(f.root.get(), dark ? LmsTheme::dark() : LmsTheme::light());
            for (const QSize &size : LayoutChecks::desktopWindowSizes()) {
                f.root->resize(size);
                auto *page = shell->findChild<DesktopDashboardPage *>();
                QVERIFY(page);
                // The tiles are looked up after this wait and again at each size, so no widget
                // pointer is carried across a rebuild.
                QTRY_VERIFY(!page->rebuildPending());
                QVERIFY(LayoutChecks::settle(f.root.get()));
                const QString where = (dark ? QStringLiteral("dark ") : QStringLiteral("light "))
                    + LayoutChecks::sizeName(size) + QStringLiteral(": ");
                const QList<DesktopStatTile *> tiles = page->findChildren<DesktopStatTile *>();
                QCOMPARE(tiles.size(), 4);
                // The cast gives null if the first tile's parent is some other widget, so this
                // also proves that the tiles sit in the responsive row they are measured against.
                auto *row = qobject_cast<DesktopDashboard::ResponsiveRow *>(tiles.first()->parentWidget());
                QVERIFY(row);
                const QStringList outside
                    = LayoutChecks::partsOutside(row, QList<QWidget *>(tiles.cbegin(), tiles.cend()));
                QVERIFY2(outside.isEmpty(), qPrintable(where + outside.join(QStringLiteral("; "))));
                const QStringList cut = LayoutChecks::cutTexts(page);
                QVERIFY2(cut.isEmpty(), qPrintable(where + cut.join(QStringLiteral("; "))));
                // The announcement carries encoded tags: the page shows its words only.
                const QString shown = visibleTexts(page).join(QLatin1Char(' '));
                // The words are looked for first, because a page without the announcement would
                // pass the next check. There, a bare < means the tag was decoded but not removed,
                // and &lt; means it was never decoded.
                QVERIFY2(shown.contains(QStringLiteral("Revise the polity notes first.")), qPrintable(where + shown));
                QVERIFY2(!shown.contains(QLatin1Char('<')) && !shown.contains(QStringLiteral("&lt;")),
                    qPrintable(where + shown));
                if (!folder.isEmpty()) {
                    QTRY_VERIFY(desktopNetImagesShown(f.root.get()));
                    QVERIFY(LayoutChecks::settleForPicture(f.root.get()));
                    // The theme is part of the file name, since both themes go through the same
                    // sizes and the dark pictures would otherwise replace the light ones.
                    QVERIFY(f.root->grab().save(folder + QStringLiteral("/dashboard_sizes_")
                        + (dark ? QStringLiteral("dark_") : QStringLiteral("light_")) + LayoutChecks::sizeName(size)
                        + QStringLiteral(".png")));
                }
            }
        }
    }
};

KESTOVAR_TEST(DashboardGrabTest)

#include "dashboard_grab_test.moc"
