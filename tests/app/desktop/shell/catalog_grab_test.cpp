/*
 * Opens the desktop shell on a fake backend filled with showcase data and saves PNG pictures of
 * three catalogue pages at two window sizes, then of special states: a list scrolled to its end,
 * free mode, a failed category load and the category chooser. The steps share one shell and one
 * backend, and later steps replace a route that earlier ones used, so the normal pictures must
 * come before the error reply and the long exam list. How a picture looks is not judged here; the
 * test fails when a page or button is not found or a picture cannot be saved.
 */
#include "catalog_support.h"
#include "shell_fixture.h"
#include "themed_shell_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/shell/catalog/desktop_catalog_pages.h"
#include "app/desktop/shell/desktop_shell.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

// Pictures of the catalogue pages for a look by eye: set KESTOVAR_GRAB_DIR to a folder to write them.
class CatalogGrabTest : public QObject
{
    Q_OBJECT
private slots:
    void grabCatalogPages()
    {
        const QString folder = grabFolder();
        if (folder.isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        ThemedShellFixture f;
        f.routePriming();
        CatalogFixtures::routeShowcase(f.backend);
        DesktopShell *shell = f.openShell();

        const struct {
            int index;
            const char *name;
        } pages[] = { { 2, "video_courses" }, { 3, "tests" }, { 4, "results" } };
        for (const auto &page : pages) {
            for (const QSize size : { QSize(1280, 720), QSize(1920, 1080) }) {
                f.root->resize(size);
                shell->_setIndex(0);
                // Passing through index 0 makes the second size enter the page again by a change
                // of index. Without it the shell would already stand on page.index when the window
                // has its new size.
                shell->_setIndex(page.index);
                // A plain wait, as nothing here tells when the page has finished drawing. Too
                // short a wait still passes, but the picture then shows a half-loaded page.
                QTest::qWait(900);
                const QString file = QStringLiteral("%1/catalog_%2_%3x%4.png")
                                         .arg(folder, QLatin1String(page.name))
                                         .arg(size.width())
                                         .arg(size.height());
                // A failed save ends the whole test here, so the pictures after it are not
                // written.
                QVERIFY(f.root->grab().save(file));
            }
        }

        f.root->resize(1280, 720);
        shell->_setIndex(2);
        QTest::qWait(600);
        auto *videos = shell->findChild<DesktopVideoPackagesPage *>();
        QVERIFY(videos);
        auto *scroll = videos->findChild<QScrollArea *>(QStringLiteral("catalogScroll"));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::qWait(100);
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/catalog_video_courses_end_1280x720.png")));
        videos->_changeMode(DesktopCatalog::DesktopCatalogMode::free);
        QTest::qWait(900);
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/catalog_video_courses_free_1280x720.png")));

        // This replaces the showcase handler for categories for the rest of the test; the package
        // routes keep their showcase replies.
        f.backend.onJson("POST", CatalogFixtures::categoriesPath,
            Json { { "status", false }, { "status_code", 500 },
                { "message", "The catalogue is being updated. Please try again in a few minutes." } });
        // Free test categories were never loaded, so there is no stored copy to fall back on.
        shell->_setIndex(4);
        QTest::qWait(600);
        auto *results = shell->findChild<DesktopResultsPage *>();
        QVERIFY(results);
        results->_changeMode(DesktopCatalog::DesktopCatalogMode::free);
        QTest::qWait(600);
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/catalog_results_error_1280x720.png")));

        // A long list of exams: the row ends in "More", which opens every exam in a dialog.
        QList<QPair<qint64, QString>> exams;
        // The number is padded to two digits, so 1 gives "Exam 01" and sorting by name keeps the
        // numeric order up to "Exam 40".
        for (int i = 1; i <= 40; ++i)
            exams.append({ i, QStringLiteral("Exam %1").arg(i, 2, 10, QLatin1Char('0')) });
        f.backend.onJson("POST", CatalogFixtures::categoriesPath, CatalogFixtures::categories(exams));
        // Leaving and entering the video page again comes after the new route is set, so that a
        // load started by this visit gets the 40 exams and not the error reply.
        shell->_setIndex(0);
        shell->_setIndex(2);
        QTest::qWait(900);
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/catalog_video_courses_more_1280x720.png")));
        auto *more = shell->findChild<QWidget *>(QStringLiteral("catalogMoreCategories"));
        QVERIFY(more);
        clickWidget(more);
        QTest::qWait(600);
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/catalog_category_chooser_1280x720.png")));
    }
};

KESTOVAR_TEST(CatalogGrabTest)

#include "catalog_grab_test.moc"
