/*
 * Renders the My Courses page on a fake backend and writes PNG files of its states. The first test
 * takes one shell through sizes, themes, a held second page, two tabs and an emptied list; each
 * step starts from the state the step before left, so their order matters. The second test fills
 * the controller directly with a long list and scrolls through it. Before a grab the tests wait
 * until the page has loaded. They check that waiting and saving succeed, not how the pictures
 * look.
 */
#include "courses_support.h"
#include "desktop_grab_scope.h"
#include "shell_fixture.h"
#include "themed_shell_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/kit/desktop_choosers.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/shell/courses/desktop_courses_page.h"
#include "app/desktop/shell/desktop_shell.h"
#include "app/theme/lms_theme.h"
#include "app/controller/purchase_video_controller.h"
#include "platform/state/controller_registry.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using CoursesFixtures::Purchase;
using CoursesFixtures::PurchaseHistory;

namespace {

// Sets the fields that every row states. Callers add expiry, counts and progress where a card
// needs them; the rest keeps the defaults of Purchase.
Purchase row(qint64 id, const QString &type, const QString &title, const QString &image)
{
    Purchase purchase;
    purchase.id = id;
    purchase.type = type;
    purchase.title = title;
    purchase.image = image;
    return purchase;
}

} // namespace

// Pictures of the My Courses page for a look by eye: set KESTOVAR_GRAB_DIR to a folder to write them.
class CoursesGrabTest : public QObject
{
    Q_OBJECT
private slots:
    void grabCourses()
    {
        const QString folder = grabFolder();
        // Leaves before the fixture is built, so a run without the folder opens no shell and
        // writes nothing.
        if (folder.isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        ThemedShellFixture f;
        f.routePriming();
        // One gradient per cover. The position in this list is the number in the cover's path, so
        // image() below has a picture for 0 to 3 only.
        const QList<QPair<QColor, QColor>> colours
            = { { 0x31328F, 0x3D3FB4 }, { 0x0F766E, 0x14B8A6 }, { 0x9A3412, 0xF97316 }, { 0x6D28D9, 0xA78BFA } };
        for (int i = 0; i < colours.size(); ++i) {
            // The PNG bytes travel through the text helper, so the content type has to be given
            // here.
            FakeResponse cover = FakeResponse::text(gradientPng(QSize(640, 360), colours[i].first, colours[i].second), 200, "image/png");
            f.backend.on("GET", QStringLiteral("/media/cover%1.png").arg(i), cover);
        }
        const auto image = [&f](int i) { return f.backend.url(QStringLiteral("/media/cover%1.png").arg(i)); };

        PurchaseHistory history;
        Purchase sbi = row(101, "Video Package", "SBI PO Complete Course 2026: Prelims and Mains", image(0));
        sbi.expiry = "2027-10-31";
        // Progress comes in two scales: 42.5 here is a percentage, while 0.9 in the next row is a
        // fraction that the card shows as 90%.
        sbi.progress = 42.5;
        sbi.completed = 27;
        sbi.total = 64;
        sbi.videos = 64;
        sbi.pdfs = 18;
        Purchase mocks = row(401, "Test Package", "SBI PO Mock Test Series 2026", image(1));
        mocks.expiry = "2027-03-05";
        mocks.progress = 0.9;
        mocks.completed = 9;
        mocks.total = 10;
        mocks.tests = 10;
        Purchase batch = row(601, "Test Batch", "IBPS Clerk Test Batch", image(2));
        // An expiry with a time of day: the tag shows the date alone.
        batch.expiry = "2026-12-31 23:59:59";
        batch.progress = 0;
        batch.completed = 0;
        batch.total = 24;
        batch.videos = 12;
        batch.pdfs = 6;
        batch.tests = 24;
        Purchase ebook = row(801, "Ebook", "Quantitative Aptitude Shortcuts", image(3));
        ebook.pdfs = 1;
        Purchase done = row(102, "Video Package", "Reasoning Ability Crash Course", QString());
        done.expiry = "2026-06-30";
        done.progress = 100;
        done.completed = 40;
        done.total = 40;
        done.videos = 40;
        done.pdfs = 1;
        // No totals, progress or expiry, which gives the card of a course that was never started.
        Purchase fresh = row(103, "Video Package", "English Language for Banking", image(1));
        fresh.videos = 28;
        Purchase ssc = row(402, "Test Package", "SSC CGL Tier 1 Full Mocks", QString());
        // Not a date, so this card gets no "Valid till" tag.
        ssc.expiry = "lifetime";
        ssc.total = 30;
        ssc.completed = 0;
        ssc.tests = 30;
        // A kind without a tab of its own: it counts under All only.
        Purchase mentor = row(901, "Mentoring", "One-to-one mentoring session", image(2));
        history.pages[1] = { sbi, mocks, batch, ebook, done, fresh, ssc, mentor };
        history.pages[2] = { row(104, "Video Package", "Banking Awareness", image(0)) };
        // Page 2 is held back until releaseHeld(), so the loading state lasts long enough for its
        // picture.
        history.held << 2;
        history.attach(f.backend);

        DesktopShell *shell = f.openShell();
        // Index 1 is the courses page; the cast of currentPage() further down relies on it.
        shell->_setIndex(1);
        QVERIFY(desktopLoadedForPicture(f.root.get()));
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/courses_1280x720.png")));
        LmsTheme::applyTo(f.root.get(), LmsTheme::dark());
        QVERIFY(desktopLoadedForPicture(f.root.get()));
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/courses_dark_1280x720.png")));
        // Back to light, or the pictures that follow would be dark as well.
        LmsTheme::applyTo(f.root.get(), LmsTheme::light());

        f.root->resize(1920, 1080);
        QVERIFY(desktopLoadedForPicture(f.root.get()));
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/courses_1920x1080.png")));

        // The narrowest tiles: four columns of 260 px.
        f.root->resize(1402, 760);
        QVERIFY(desktopLoadedForPicture(f.root.get()));
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/courses_narrow_tiles_1402x760.png")));

        auto *page = qobject_cast<DesktopCoursesPage *>(shell->currentPage());
        QVERIFY(page);
        auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("coursesScroll"));
        f.root->resize(1920, 1080);
        QVERIFY(desktopLoadedForPicture(f.root.get()));
        // The maximum follows from the laid-out height, so it is read only after the resize and
        // the wait above.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        clickWidget(findByText(page, QStringLiteral("Load more purchases")));
        // Once the backend holds the request, the page is sure to be waiting for page 2.
        QTRY_COMPARE(f.backend.heldCount(), 1);
        // The spinner below the list is the picture's subject.
        QVERIFY(LayoutChecks::settleForPictureOnceArrived(f.root.get(), [&f] { return desktopNetImagesShown(f.root.get()); }));
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/courses_loading_more_1920x1080.png")));
        // Page 2 has to be in the list before the next pictures, so the fetch is waited out here.
        f.backend.releaseHeld();
        QTRY_VERIFY(!page->isFetching());

        f.root->resize(1280, 720);
        QVERIFY(desktopLoadedForPicture(f.root.get()));
        // Tabs are found by label and count together. Row 801 is the only e-book on both pages,
        // hence 1; another e-book above would need a new text here.
        clickWidget(findByText(page, QStringLiteral("Ebooks 1")));
        QVERIFY(desktopLoadedForPicture(f.root.get()));
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/courses_ebooks_tab_1280x720.png")));

        f.root->resize(1050, 720);
        // Rows 401 and 402 make 2. The "Test Batch" row is a kind of its own and is not counted
        // here.
        clickWidget(findByText(page, QStringLiteral("Test Series 2")));
        QVERIFY(desktopLoadedForPicture(f.root.get()));
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/courses_compact_1050x720.png")));

        // The answers follow later changes to history, so the refresh below brings an empty page 1
        // and with it the empty state.
        history.pages[1].clear();
        f.root->resize(1280, 720);
        clickWidget(findByText(page, QStringLiteral("Refresh")));
        QTRY_VERIFY(!page->isFetching());
        QVERIFY(desktopLoadedForPicture(f.root.get()));
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/courses_empty_1280x720.png")));
    }

    // A long history scrolled halfway, before and after a further page arrives.
    void grabLongHistory()
    {
        const QString folder = grabFolder();
        if (folder.isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        ThemedShellFixture f;
        f.routePriming();
        // The list is put into the controller by hand, so 300 purchases need no paged answers from
        // the backend.
        auto *controller = ControllerRegistry::instance().find<PurchaseVideoController>();
        QVERIFY(controller);
        const QStringList kinds = { "Video Package", "Test Package", "Test Batch", "Ebook" };
        const auto history = [&kinds](int from, int count) {
            QList<PurchasesModel> list;
            for (int i = from; i < from + count; ++i) {
                PurchasesModel item;
                item.purchase_type = kinds[i % kinds.size()];
                item.title = QStringLiteral("Purchase %1 with a title long enough to wrap").arg(i + 1);
                item.test_video_id = i + 1;
                item.total_items = 12;
                // Runs from 0 to 12 and starts again, so cards show each stage: i = 6 gives 6 of
                // 12 and 0.5, i = 12 gives 12 of 12 and 1.0.
                item.completed_items = i % 13;
                item.progress = (i % 13) / 12.0;
                item.total_assign_video = i % 7;
                list << item;
            }
            return list;
        };
        // The state after a finished load with more to come; the page is built on it and need not
        // fetch first.
        controller->isLoading = false;
        controller->hasMore = true;
        controller->purchaseList = history(0, 300);
        auto *page = new DesktopCoursesPage([](const PurchasesModel &) {});
        f.show(new DesktopThemeScope(page), QStringLiteral("/courses"));
        QVERIFY(desktopLoadedForPicture(f.root.get()));
        QScrollBar *bar = page->findChild<QScrollArea *>(QStringLiteral("coursesScroll"))->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        QVERIFY(desktopLoadedForPicture(f.root.get()));
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/courses_long_scrolled_1280x720.png")));
        // Adds purchases 301 to 350. The list itself tells nobody of the change; the page takes it
        // up on changed().
        controller->purchaseList.append(history(300, 50));
        emit controller->changed();
        QVERIFY(desktopLoadedForPicture(f.root.get()));
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/courses_long_appended_1280x720.png")));
        // Read afresh, as the appended rows have made the page taller since the last call.
        bar->setValue(bar->maximum());
        QVERIFY(desktopLoadedForPicture(f.root.get()));
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/courses_long_end_1280x720.png")));
    }
};

KESTOVAR_TEST(CoursesGrabTest)

#include "courses_grab_test.moc"
