/*
 * Saves pictures of the search page: the top and the end of a result list, the same list in a
 * larger window, and a query without matches. Made-up rows are put straight into the controllers
 * once the shell reports that it has loaded, then the query is typed into the shell's search
 * field. The assertions cover loading and saving, not the look. Fixed waits stand before each
 * grab, because pictures and layout arrive through the event loop.
 */
#include "shell_fixture.h"
#include "themed_shell_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/homecontroller/homecontroller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/desktop/shell/desktop_shell.h"
#include "app/desktop/shell/search/desktop_search_results.h"
#include "platform/state/controller_registry.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Replaces the lists that the search reads. Both controllers must already be registered, as the
// pointers that are found get used at once.
void loadBelievableData(ShellFixture &f)
{
    // The covers are drawn in memory and served by the fake backend, so no image files are needed.
    // FakeResponse::text carries the PNG bytes unchanged in purpose, with the image type set
    // beside them.
    f.backend.on("GET", QStringLiteral("/img/ssc.png"),
        FakeResponse::text(gradientPng(QSize(320, 180), QColor(0x31, 0x32, 0x8F), QColor(0x3D, 0x9F, 0xB4)), 200, "image/png"));
    f.backend.on("GET", QStringLiteral("/img/army.png"),
        FakeResponse::text(gradientPng(QSize(320, 180), QColor(0x2E, 0x6B, 0x3A), QColor(0xC8, 0xB0, 0x50)), 200, "image/png"));
    f.backend.on("GET", QStringLiteral("/img/mock.png"),
        FakeResponse::text(gradientPng(QSize(320, 180), QColor(0xB4, 0x3D, 0x5A), QColor(0xF8, 0xD8, 0x2F)), 200, "image/png"));
    const QString ssc = f.backend.url(QStringLiteral("/img/ssc.png"));
    const QString army = f.backend.url(QStringLiteral("/img/army.png"));
    const QString mock = f.backend.url(QStringLiteral("/img/mock.png"));

    PurchasesModel course;
    // Long on purpose, to show how a tile copes with a title that may not fit on one line.
    course.title = QStringLiteral("SSC GD Constable Complete Course 2026 with Daily Live Classes");
    course.purchase_type = QStringLiteral("Video Package");
    course.image = ssc;
    course.total_assign_video = 48;
    course.total_assign_pdf = 12;
    // The numbers agree with each other: 21 of 60 items is 35 percent.
    course.progress = 35;
    course.completed_items = 21;
    course.total_items = 60;
    // Has neither a cover nor progress values, so the picture also shows a tile without them.
    PurchasesModel tests;
    tests.title = QStringLiteral("SSC GD Mock Test Series");
    tests.purchase_type = QStringLiteral("Test Package");
    tests.total_assign_test = 25;
    PurchasesModel book;
    book.title = QStringLiteral("SSC GD General Knowledge Notes");
    book.purchase_type = QStringLiteral("Ebook");
    book.image = mock;
    ControllerRegistry::instance().find<PurchaseVideoController>()->purchaseList = { course, tests, book };

    // The bought flag is set on each row, true or false, and is never left absent.
    auto videoRow = [](qint64 id, const QString &title, const QString &category, const QString &image, qint64 videos,
                        bool bought) {
        VideoPackageList row;
        row.id = id;
        row.title = title;
        row.categoryName = category;
        row.image = image;
        row.totalAssignVideo = videos;
        row.purchaseOrNot = bought;
        return row;
    };
    home_model::VideoPackage popular;
    popular.showCase = QStringLiteral("Popular courses");
    // All three rows match "ssc gd", in different ways: the first by title and category, the
    // second by title alone, the third by category alone. The second has a very long title and the
    // third has no cover.
    popular.videoPackage = QList {
        videoRow(1, QStringLiteral("SSC GD 2026 Foundation Batch"), QStringLiteral("SSC GD"), ssc, 64, true),
        videoRow(2, QStringLiteral("Army GD and SSC GD Combo: Physical Test, Written Exam and Interview Preparation"),
            QStringLiteral("Defence"), army, 120, false),
        videoRow(3, QStringLiteral("Maths Shortcuts for Police Exams"), QStringLiteral("SSC GD"), QString(), 36, false),
    };

    auto testRow = [](qint64 id, const QString &title, const QString &image, qint64 count, bool bought) {
        TestPackageList row;
        row.id = id;
        row.title = title;
        row.categoryName = QStringLiteral("SSC GD");
        row.image = image;
        row.totalAssignTest = count;
        row.purchaseOrNot = bought;
        return row;
    };
    TestPackage series;
    series.showCase = QStringLiteral("Test series");
    // One series is locked and has a cover, the other is bought and has none, so both looks of the
    // tile appear side by side.
    series.testPackage = QList { testRow(10, QStringLiteral("SSC GD Full Mock Tests"), mock, 30, false),
        testRow(11, QStringLiteral("SSC GD Previous Year Papers"), QString(), 12, true) };

    HomeController *home = ControllerRegistry::instance().find<HomeController>();
    home->videoPackage = { popular };
    home->testPackage = { series };
}

} // namespace

// Pictures of the search results for a look by eye: set KESTOVAR_GRAB_DIR to a folder to write them.
class SearchGrabTest : public QObject
{
    Q_OBJECT
private slots:
    void grabResults()
    {
        // Asked first, so that a run without a folder skips before it builds a fixture.
        const QString folder = grabFolder();
        if (folder.isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        ThemedShellFixture f;
        f.routePriming();
        auto *shell = new DesktopShell;
        f.show(shell, QStringLiteral("/DesktopShell"));
        QTRY_VERIFY(!shell->isLoading());
        // Comes after loading has ended and before the query is typed, so the results are worked
        // out from these rows.
        loadBelievableData(f);
        shell->searchField()->setText(QStringLiteral("ssc gd"));
        // Gives the covers time to be fetched and drawn.
        QTest::qWait(600);
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/search_1280x720.png")));
        // The results page must exist by now, since its pointer is used directly. Without a scroll
        // area the second picture is simply left out.
        if (auto *scroll = shell->findChild<DesktopSearchResults *>()->findChild<QScrollArea *>()) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QTest::qWait(100);
            QVERIFY(f.root->grab().save(folder + QStringLiteral("/search_end_1280x720.png")));
        }
        // The query stays in place, so this shows the same results laid out anew for the larger
        // window.
        f.root->resize(1920, 1080);
        QTest::qWait(400);
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/search_1920x1080.png")));
        // No sample title or category contains this word, which brings up the page for no matches.
        shell->searchField()->setText(QStringLiteral("zoology"));
        QTest::qWait(300);
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/search_none_1920x1080.png")));
    }
};

KESTOVAR_TEST(SearchGrabTest)

#include "search_grab_test.moc"
