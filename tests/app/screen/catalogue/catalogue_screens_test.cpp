// The catalogue screens against the recording fake: which screen a tap opens and with what, held lists
// per category, lesson paging (a further page, a failed page asked again, a reload meanwhile), the
// sub-topic jump, the locked dialog, player routes and the PDF-opened mark.

#include "lesson_list_fixture.h"
#include "phone_grab_scope.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/allcoursesvideocontroller/subjectwisecontroller.h"
#include "screen_stand_in.h"
#include "app/screen/freevideocourses/free_all_courses.h"
#include "app/screen/paid_courses/category_product_list.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/screen/paid_courses/paid_courses.h"
#include "app/screen/paid_courses/subject_list_details/subject_wise_video_list_paid_courses.h"
#include "app/screen/paid_courses/subjectlist_data.h"
#include "app/screen/test_batch_courses/subject_wise_video_test_batch.h"
#include "app/screen/videoscreen/vimeo_player.h"
#include "app/restapi/file_fetch.h"
#include "platform/async/fake_clock.h"
#include "platform/state/controller_registry.h"
#include "platform/storage/standard_folders.h"
#include "platform/display/screen_scale.h"
#include "platform/storage/public_downloads.h"

#include <QDir>
#include <QScrollBar>
#include <QTest>
#include <QUrlQuery>

namespace {

// Wraps data in the envelope the fake replies share, so a test only spells out the part it is
// about.
Json ok(const Json &data)
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", "ok" }, { "data", data } };
}

// The second category has no id on purpose: the paid grid must ignore a tap on it, while the free
// grid opens category 0.
Json categories()
{
    return Json::array({ Json { { "id", 3 }, { "title", "SSC" } }, Json { { "title", "No id" } } });
}

Json packagesNamed(const std::string &title)
{
    return Json { { "category", Json::array() },
        { "video_package", Json::array({ Json { { "id", 11 }, { "title", title }, { "price", "1000" } } }) } };
}

// A page of lessons: ids from first, all videos on "vimeo".
Json lessonPage(int first, int count, int total, bool purchased = true)
{
    // Ids run from first to first + count - 1, and total is independent of count. lessonPage(7, 2,
    // 2) gives lessons 7 and 8, while lessonPage(100, 0, 20) is an empty page that still reports
    // 20 lessons. The time "PT2M" is an ISO 8601 duration of two minutes.
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
        items.push_back(Json { { "id", first + i }, { "title", "Lesson " + std::to_string(first + i) },
            { "video_link", "https://vimeo.com/1" }, { "video_platform", "vimeo" }, { "time", "PT2M" },
            { "purchase_or_not", purchased } });
    return ok(Json { { "package_detail", Json { { "id", 1 } } },
        { "playlist", Json { { "data", items }, { "total", total } } } });
}

// A request without a page number, or with one that is not numeric, gives 0, so it can't be
// mistaken for page 1.
int pageOf(const RecordedRequest &request)
{
    return QUrlQuery(request.query).queryItemValue(QStringLiteral("page")).toInt();
}

// Gives null when the page on top is of another type, so callers verify the result before they use
// it.
template <typename T> T *topAs(Navigator &nav)
{
    return qobject_cast<T *>(nav.currentPage());
}

// The lesson list has been laid out taller than the screen.
bool scrollable(LessonListScreen *screen)
{
    // The list is checked for null first, so this can be polled while the screen is still being
    // built. The margin of 400 ensures that the top and the end of the list are far apart, so that
    // only a deliberate scroll comes near the end.
    return screen->list() && screen->list()->verticalScrollBar()->maximum() > 400;
}

// A phone-sized fixture with the lesson controller reset.
struct CatalogueHost : ShellFixture {
    CatalogueHost()
    {
        // The scale is set before any test builds a screen, and the root gets the same size, so
        // that layouts are computed for the window they appear in.
        ScreenScale::instance().setScreenSize(QSize(375, 812));
        root->resize(375, 812);
        storeToken(QStringLiteral("tok-1"));
    }
    // ScreenScale is one shared instance that outlives the fixture, so the phone size is put back
    // in case a test changed it.
    ~CatalogueHost() { ScreenScale::instance().setScreenSize(QSize(375, 812)); }
};

} // namespace

// Each test builds its own CatalogueHost, with its own backend and navigator. Replies and screen
// changes arrive through the event loop, so the tests poll with qWaitFor instead of checking
// straight after a tap.
class CatalogueScreensTest : public QObject
{
    Q_OBJECT
private slots:
    void gridTilesOpenByTheirIdRules()
    {
        CatalogueHost f;
        f.backend.onJson("*", QStringLiteral("/api/category-get-ac-package"), ok(categories()));
        f.backend.onJson("*", QStringLiteral("/api/all-video-package"), ok(packagesNamed("Group 4")));
        f.backend.onJson("*", QStringLiteral("/api/all-free-video-package"), ok(Json { { "video_package_free", Json::array() } }));
        auto *grid = new PaidCourses;
        f.show(grid, QStringLiteral("PaidCourses"));
        QVERIFY(QTest::qWaitFor([&] { return grid->grid() && grid->grid()->tiles().size() == 2; }));
        QCOMPARE(grid->grid()->columns(), 2);

        // A category without an id does nothing.
        clickWidget(grid->grid()->tiles()[1]);
        // There is nothing to wait for when a tap must have no effect, so a short fixed wait gives
        // a wrongly opened page time to appear before the depth is checked.
        QTest::qWait(50);
        QCOMPARE(f.nav->depth(), 1);
        clickWidget(grid->grid()->tiles()[0]);
        auto *list = topAs<CategoryProductList>(*f.nav);
        QVERIFY(list);
        QCOMPARE(list->categoryId(), 3);
        QVERIFY(visibleTexts(list).contains(QStringLiteral("SSC")));
        // Back to the grid, so that the free grid is tested from the same place in the navigation
        // stack.
        f.nav->back();

        // The free grid opens category 0 for a category without an id.
        auto *free = new FreeAllCourses;
        f.show(free, QStringLiteral("FreeAllCourses"));
        QVERIFY(QTest::qWaitFor([&] { return free->grid() && free->grid()->tiles().size() == 2; }));
        clickWidget(free->grid()->tiles()[1]);
        auto *freeList = topAs<FreeCoursesDetails>(*f.nav);
        QVERIFY(freeList);
        QCOMPARE(freeList->categoryId(), 0);
        // The tile is titled "No id", yet the page it opens must show "Free courses".
        QVERIFY(visibleTexts(freeList).contains(QStringLiteral("Free courses")));
    }

    void freeGridNeverShowsThePaidCategories()
    {
        CatalogueHost f;
        // Both grids call the same address and differ only in the kind they send in the body. The
        // handler returns that kind as the category's title, so a title on screen tells which
        // request it came from. Only the free reply is held, which keeps the free grid in its
        // loading state while the paid list is already there.
        f.backend.onHandler("*", QStringLiteral("/api/category-get-ac-package"), [](const RecordedRequest &request) {
            const std::string kind = request.json().value("select_course_test_free_paid", "");
            FakeResponse response = FakeResponse::json(ok(Json::array({ Json { { "id", 1 }, { "title", kind } } })));
            if (kind == "free_video_course")
                response.hold = true;
            return response;
        });
        auto *paid = new PaidCourses;
        f.show(paid, QStringLiteral("PaidCourses"));
        QVERIFY(QTest::qWaitFor([&] { return paid->shownCategories().size() == 1; }));
        auto *free = new FreeAllCourses;
        f.show(free, QStringLiteral("FreeAllCourses"));
        // Counting requests is not enough: a report of an earlier test's failed request can arrive too.
        QTRY_COMPARE(f.backend.heldCount(), 1);
        // Time for a wrongly shared paid list to show up before the next lines check that the free
        // grid is still empty.
        QTest::qWait(50);
        QVERIFY(free->shownCategories().isEmpty());
        QVERIFY(!visibleTexts(free).contains(QStringLiteral("paid_video_course")));
        f.backend.releaseHeld();
        QVERIFY(QTest::qWaitFor([&] { return free->shownCategories().size() == 1; }));
        QCOMPARE(free->shownCategories()[0].title, std::optional<QString>("free_video_course"));
    }

    void packageListsAreHeldPerCategory()
    {
        CatalogueHost f;
        // The title names the category that was asked for, so packages shown under the wrong
        // category are recognised by their text. Only category 4 is held, to look at its screen
        // while it loads.
        f.backend.onHandler("*", QStringLiteral("/api/all-video-package"), [](const RecordedRequest &request) {
            const qint64 category = request.json().value("category_id", qint64(0));
            FakeResponse response = FakeResponse::json(ok(packagesNamed("Package of " + std::to_string(category))));
            if (category == 4)
                response.hold = true;
            return response;
        });
        // A title made only of spaces counts as missing, and the screen falls back to "Courses".
        auto *first = new CategoryProductList(3, QStringLiteral("  "));
        f.show(first, QStringLiteral("CategoryProductList"));
        QVERIFY(visibleTexts(first).contains(QStringLiteral("Courses")));
        QVERIFY(QTest::qWaitFor([&] { return first->shownPackages().size() == 1; }));
        // Counted after the first load has finished, so that any further request must come from
        // the second visit.
        const int fetches = int(f.backend.requestsTo(QStringLiteral("/api/all-video-package")).size());
        f.nav->back();

        // The same category again: the held list at once, no fetch.
        auto *again = new CategoryProductList(3, QStringLiteral("SSC"));
        f.show(again, QStringLiteral("CategoryProductList"));
        // The list must be there without a fetch, so the wait is only there to let an unwanted
        // request reach the backend and be counted.
        QTest::qWait(100);
        QCOMPARE(again->shownPackages().size(), 1);
        QCOMPARE(int(f.backend.requestsTo(QStringLiteral("/api/all-video-package")).size()), fetches);
        f.nav->back();

        // Another category shows none of the first one's packages while its own load.
        auto *other = new CategoryProductList(4, QStringLiteral("Banking"));
        f.show(other, QStringLiteral("CategoryProductList"));
        // Its own list request is held (other requests may come first).
        QVERIFY(QTest::qWaitFor([&] { return f.backend.heldCount() == 1; }));
        // Checked while the reply is held: the packages of category 3 are still kept at this
        // point, and neither the data nor the texts of the new screen may show them.
        QVERIFY(other->shownPackages().isEmpty());
        QVERIFY(!visibleTexts(other).contains(QStringLiteral("Package of 3")));
        QVERIFY(visibleTexts(other).contains(QStringLiteral("Loading courses")));
        f.backend.releaseHeld();
        QVERIFY(QTest::qWaitFor([&] { return other->shownPackages().size() == 1; }));
        QCOMPARE(other->shownPackages()[0].title, std::optional<QString>("Package of 4"));

        // A row opens the course details with the package's values (rows are made once shown).
        LearnCourseRow *row = nullptr;
        // The assignment inside the macro is intended: the search is repeated until a row exists,
        // and row then points to it.
        QTRY_VERIFY((row = other->findChild<LearnCourseRow *>()));
        clickWidget(row);
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("DetailsCourses"));
    }

    void lessonsPageAtTheEdgeAndRetryAFailedPage()
    {
        CatalogueHost f;
        // Makes exactly one page 2 request fail. The first one compares 1 > 0 and leaves 0, the
        // second compares 0 > 0 and gets the empty page. Requests for page 1 return earlier and
        // never touch the counter.
        int failPage2 = 1;
        f.backend.onHandler("POST", QStringLiteral("/api/video-package-detail-get"), [&](const RecordedRequest &request) {
            const int page = pageOf(request);
            // The first page already holds all 20 lessons of the total of 20, and page 2 is still
            // expected to be asked for. What ends the paging in this test is the empty page, not
            // the total.
            if (page == 1)
                return FakeResponse::json(lessonPage(1, 20, 20));
            if (page == 2 && failPage2-- > 0)
                return FakeResponse::json(Json { { "status", false }, { "status_code", 500 }, { "message", "Busy" } });
            return FakeResponse::json(lessonPage(100, 0, 20));
        });
        auto *screen = new SubjectWiseVideoListPaidCourses(sampleLessonListInputs());
        f.show(screen, QStringLiteral("SubjectWiseVideoListPaidCourses"));
        QVERIFY(QTest::qWaitFor([&] { return screen->rows().size() == 20 && scrollable(screen); }));
        auto *controller = ControllerRegistry::instance().find<SubjectWiseController>();
        QCOMPARE(controller->currentPage, 1);

        // Lists the page numbers asked for so far, in the order of the requests, and is rebuilt
        // from the backend's record at each call. This shows a repeated page, which a plain count
        // would hide.
        const auto pages = [&] {
            QList<int> out;
            for (const RecordedRequest &r : f.backend.requestsTo(QStringLiteral("/api/video-package-detail-get")))
                out.append(pageOf(r));
            return out;
        };
        // Near the end: page 2, which fails; the page number stays.
        screen->list()->verticalScrollBar()->setValue(screen->list()->verticalScrollBar()->maximum());
        QVERIFY(QTest::qWaitFor([&] { return pages().size() == 2; }));
        QVERIFY(QTest::qWaitFor([&] { return !screen->loadingMore(); }));
        // The number may only move on once a page has arrived. If the failed page 2 were counted,
        // the next request would ask for page 3 and its lessons would be skipped.
        QCOMPARE(controller->currentPage, 1);
        // A server error the academy words itself is said in its words.
        QVERIFY(f.waitForNotice(QStringLiteral("Busy")));

        // The next scroll near the end asks for page 2 again; it is empty and paging ends.
        screen->list()->verticalScrollBar()->setValue(screen->list()->verticalScrollBar()->maximum() - 1);
        // Waiting for the request first matters: loadingMore() is also false before the retry
        // begins, so checking it alone could pass too early.
        QVERIFY(QTest::qWaitFor([&] { return pages().size() == 3; }));
        QVERIFY(QTest::qWaitFor([&] { return !screen->loadingMore(); }));
        QCOMPARE(pages(), (QList<int> { 1, 2, 2 }));
        QCOMPARE(controller->currentPage, 2);
        QVERIFY(!controller->hasMore);
        // A Qt scroll bar signals only a value that differs from the last one, which is also why
        // the retry above went to maximum() - 1. Going to 0 and back reaches the end again as a
        // real change, and no fourth request may follow.
        screen->list()->verticalScrollBar()->setValue(0);
        screen->list()->verticalScrollBar()->setValue(screen->list()->verticalScrollBar()->maximum());
        QTest::qWait(100);
        QCOMPARE(pages().size(), 3);
    }

    void aReloadDropsThePageInFlight()
    {
        CatalogueHost f;
        // Page 1 is answered at once and page 2 is held, so the reload can finish while the
        // further page is still under way. The total of 40 makes page 2 a real page with lessons
        // 21 to 40.
        f.backend.onHandler("POST", QStringLiteral("/api/video-package-detail-get"), [&](const RecordedRequest &request) {
            if (pageOf(request) == 1)
                return FakeResponse::json(lessonPage(1, 20, 40));
            FakeResponse slow = FakeResponse::json(lessonPage(21, 20, 40));
            slow.hold = true;
            return slow;
        });
        auto *screen = new SubjectWiseVideoListPaidCourses(sampleLessonListInputs());
        f.show(screen, QStringLiteral("SubjectWiseVideoListPaidCourses"));
        QVERIFY(QTest::qWaitFor([&] { return screen->rows().size() == 20 && scrollable(screen); }));
        screen->list()->verticalScrollBar()->setValue(screen->list()->verticalScrollBar()->maximum());
        QVERIFY(QTest::qWaitFor([&] { return f.backend.heldCount() == 1; }));
        // Makes sure the page is really in flight; otherwise the reload below would have nothing
        // to drop.
        QVERIFY(screen->loadingMore());
        // The reload must be complete before the held reply is released, so that the old page 2
        // arrives after the new page 1.
        finishOrThrow(screen->_refreshContents());
        f.backend.releaseHeld();
        QTest::qWait(200);
        auto *controller = ControllerRegistry::instance().find<SubjectWiseController>();
        // If the late page were still accepted, the list would hold 40 lessons and the current
        // page would be 2.
        QCOMPARE(controller->lessons.size(), 20);
        QCOMPARE(controller->currentPage, 1);
        QVERIFY(!screen->loadingMore());
    }

    void lockedLessonsAndPlayerRoutes()
    {
        CatalogueHost f;
        // The handler captures this by reference, so changing it later alters the next reply
        // without registering a new handler.
        bool purchased = false;
        f.backend.onHandler("POST", QStringLiteral("/api/video-package-detail-get"),
            [&](const RecordedRequest &) { return FakeResponse::json(lessonPage(7, 2, 2, purchased)); });
        auto *screen = new SubjectWiseVideoListPaidCourses(sampleLessonListInputs());
        f.show(screen, QStringLiteral("SubjectWiseVideoListPaidCourses"));
        QVERIFY(QTest::qWaitFor([&] { return screen->rows().size() == 2; }));
        clickWidget(screen->rows()[0]);
        QVERIFY(QTest::qWaitFor([&] { return f.nav->isDialogOpen(); }));
        QVERIFY(visibleTexts(f.root.get()).contains(QStringLiteral("Enroll in this course to watch the videos and open the PDFs.")));
        // Closes the dialog, so that the next tap reaches the lesson row and not the dialog above
        // it.
        f.nav->back();

        purchased = true;
        // The rows still carry the locked state from the first reply; only a reload brings in the
        // new one.
        finishOrThrow(screen->_refreshContents());
        QVERIFY(QTest::qWaitFor([&] { return screen->rows().size() == 2; }));
        // The second row is lesson 8, since the page starts at id 7. This tells the tapped
        // lesson's values apart from those of the first one.
        clickWidget(screen->rows()[1]);
        QVERIFY(QTest::qWaitFor([&] { return f.nav->currentRouteName() == QLatin1String("VimeoVideoScreen"); }));
        auto *player = topAs<VimeoVideoScreen>(*f.nav);
        QVERIFY(player);
        const HostedVideoArguments &opened = player->arguments;
        QCOMPARE(opened.link, QStringLiteral("https://vimeo.com/1"));
        QCOMPARE(opened.title, QStringLiteral("Lesson 8"));
        QCOMPARE(opened.contentId, std::optional<qint64>(8));
        QCOMPARE(opened.packageId, std::optional<qint64>(1));
        // The lesson's time "PT2M" has to reach the player as seconds: 2 * 60 = 120.
        QCOMPARE(opened.durationSeconds, 120);
        QCOMPARE(opened.subTopicId, 5);
    }

    // A video no hosted player takes (a direct file, a stream) opens nothing, and a short notice says
    // why: with the way to watch it when the lesson offers a copy to save.
    void directVideosSayWhyNothingOpens_data()
    {
        // The two rows differ in whether a copy can be saved: only the first has a download link,
        // and only its notice tells the user to save the video and play it from Downloads.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("download");
        QTest::addColumn<QString>("notice");
        QTest::newRow("file to save") << QStringLiteral("https://cdn.test/a.mp4") << QStringLiteral("https://cdn.test/a.mp4")
                                      << QStringLiteral("This video can't stream in the app. Save it, then play it from Downloads.");
        QTest::newRow("stream") << QStringLiteral("https://cdn.test/a.m3u8") << QString()
                                << QStringLiteral("This video can't stream in the app yet.");
    }
    void directVideosSayWhyNothingOpens()
    {
        QFETCH(QString, link);
        QFETCH(QString, download);
        QFETCH(QString, notice);
        CatalogueHost f;
        Json lesson { { "id", 7 }, { "title", "Lesson 7" }, { "video_link", link.toStdString() }, { "time", "PT2M" },
            { "purchase_or_not", true } };
        // Without a download link the field is left out of the lesson altogether, not sent as an
        // empty string.
        if (!download.isEmpty())
            lesson["video_link_download"] = download.toStdString();
        f.backend.onJson("POST", "/api/video-package-detail-get",
            ok(Json { { "package_detail", Json { { "id", 1 } } },
                { "playlist", Json { { "data", Json::array({ lesson }) }, { "total", 1 } } } }));
        auto *screen = new SubjectWiseVideoListPaidCourses(sampleLessonListInputs());
        f.show(screen, QStringLiteral("SubjectWiseVideoListPaidCourses"));
        QVERIFY(QTest::qWaitFor([&] { return screen->rows().size() == 1; }));
        clickWidget(screen->rows()[0]);
        QVERIFY(f.waitForNotice(notice));
        // The notice alone is not enough: the lesson list must still be the current page, with no
        // player opened over it.
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("SubjectWiseVideoListPaidCourses"));
    }

    // Both PDF saves show their progress while the file arrives: "Downloading PDF..." for the
    // library copy, the public save's own dialog for a copy in Downloads; each ends with its dialog.
    void pdfSavesShowTheirProgress()
    {
        CatalogueHost f;
        PhoneGrabScope phone(f.root.get(), false);
        f.backend.onJson("POST", QStringLiteral("/api/video-package-detail-get"), lessonPage(7, 1, 1));
        FakeResponse pdf = FakeResponse::text("%PDF-1.7 notes", 200, "application/pdf");
        // The reply stays held until the test releases it, so the progress dialog can be checked
        // without racing a fast local download.
        pdf.hold = true;
        f.backend.on("GET", QStringLiteral("/notes.pdf"), pdf);
        auto *screen = new SubjectWiseVideoListPaidCourses(sampleLessonListInputs());
        f.show(screen, QStringLiteral("SubjectWiseVideoListPaidCourses"));
        QVERIFY(QTest::qWaitFor([&] { return screen->rows().size() == 1; }));
        // This is a copy, so the PDF address set on it does not change the lesson in the
        // controller's list. The address is only known at run time, as it belongs to this test's
        // backend.
        videocoursesmodel::Data lesson = ControllerRegistry::instance().find<SubjectWiseController>()->lessons.first();
        lesson.pdf_file = f.backend.url(QStringLiteral("notes.pdf"));

        screen->_startPdfDownload(lesson, *lesson.pdf_file);
        QVERIFY(QTest::qWaitFor([&] { return f.backend.heldCount() == 1; }));
        QVERIFY(visibleTexts(f.root.get()).contains(QStringLiteral("Downloading PDF...")));
        // Pictures are saved only when a grab folder is set; an ordinary run skips this step.
        if (!grabFolder().isEmpty())
            QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/lesson_pdf_progress.png")));
        f.backend.releaseHeld();
        QVERIFY(QTest::qWaitFor([&] { return visibleTexts(f.root.get()).contains(QStringLiteral("Download Success!")); }));
        // The progress text has to be gone once the success dialog shows, or the two would be left
        // on top of each other.
        QVERIFY(!visibleTexts(f.root.get()).contains(QStringLiteral("Downloading PDF...")));
        if (!grabFolder().isEmpty())
            QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/lesson_pdf_saved.png")));
        // Closes the success dialog before the second save opens dialogs of its own.
        f.nav->back();

        screen->_handlePdfPublicDownload(lesson);
        // The first reply has been released, so a held count of 1 can only be the second save's
        // request.
        QVERIFY(QTest::qWaitFor([&] { return f.backend.heldCount() == 1; }));
        QVERIFY(f.root->findChild<QWidget *>(QStringLiteral("publicDownloadProgress")));
        f.backend.releaseHeld();
        QVERIFY(QTest::qWaitFor([&] { return visibleTexts(f.root.get()).contains(QStringLiteral("Download Complete!")); }));
        const QStringList saved = QDir(PublicDownloads::folder()).entryList(QDir::Files);
        // Two saves have run, yet only one file is in the public folder: the library copy must not
        // end up there.
        QCOMPARE(saved.size(), 1);
        // The file name is built from the lesson title, with the space in "Lesson 7" turned into
        // an underscore.
        QVERIFY2(saved.first().startsWith(QStringLiteral("KestovarZudevucoaching-Lesson_7-")), qPrintable(saved.first()));
    }

    // A PDF server that takes the request and never answers: the blocking dialog ends at the fetch's
    // inactivity limit with a clear error, and nothing is kept.
    void aPdfSaveFromAServerThatNeverAnswersEnds()
    {
        CatalogueHost f;
        // With the fake clock the test steps over the inactivity limit instead of waiting for it
        // in real time.
        FakeClock clock;
        clock.install();
        RawHttpResponder silent;
        silent.setMode(RawHttpResponder::Mode::Stall);
        f.backend.onJson("POST", QStringLiteral("/api/video-package-detail-get"), lessonPage(7, 1, 1));
        auto *screen = new SubjectWiseVideoListPaidCourses(sampleLessonListInputs());
        f.show(screen, QStringLiteral("SubjectWiseVideoListPaidCourses"));
        QVERIFY(QTest::qWaitFor([&] { return screen->rows().size() == 1; }));
        videocoursesmodel::Data lesson = ControllerRegistry::instance().find<SubjectWiseController>()->lessons.first();
        lesson.pdf_file = silent.url(QStringLiteral("/notes.pdf"));

        screen->_startPdfDownload(lesson, *lesson.pdf_file);
        // The clock is moved only after the server has the request, so the silence being measured
        // is that of a server that was reached.
        QVERIFY(QTest::qWaitFor([&] { return silent.requests().size() == 1; }));
        QVERIFY(visibleTexts(f.root.get()).contains(QStringLiteral("Downloading PDF...")));
        // One second short of the limit the dialog must still be open; the further 1000 ms below
        // reach the limit exactly. The two steps together pin the limit to fileFetchInactivityMs
        // and not to some shorter time.
        clock.advance(fileFetchInactivityMs - 1000);
        // The fake clock does not hold back the real event loop, so a short real wait lets a
        // dialog that ends too early disappear before the check.
        QTest::qWait(50);
        QVERIFY(visibleTexts(f.root.get()).contains(QStringLiteral("Downloading PDF...")));
        clock.advance(1000);
        QVERIFY(f.waitForNotice(QStringLiteral(
            "Failed to start PDF download: The server stopped answering. Check your connection and try again.")));
        QVERIFY(!visibleTexts(f.root.get()).contains(QStringLiteral("Downloading PDF...")));
        // The progress dialog blocks the screen, so it has to close by itself when the fetch
        // fails, or the user would be stuck behind it.
        QVERIFY(!f.nav->isDialogOpen());
        const QString folder = StandardFolders::documents() + QStringLiteral("/pdf_courses/Maths/Numbers/Algebra");
        // Covers part files as well as a finished PDF. A folder that was never created also lists
        // as empty.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
        // The fake clock is a local variable, so it is taken out of use before it goes out of
        // scope; later code would otherwise reach a destroyed object.
        Clock::setInstance(nullptr);
    }

    void theTestBatchListTrustsThePurchasedInput()
    {
        CatalogueHost f;
        Json page = lessonPage(1, 1, 1);
        // With the field removed the reply says nothing about a purchase, so the unlocked state
        // can only come from the screen's input.
        page["data"]["playlist"]["data"][0].erase("purchase_or_not");
        f.backend.onJson("POST", QStringLiteral("/api/test-batch-video-package-detail-get"), page);
        LessonListInputs in = sampleLessonListInputs();
        in.purchased = true;
        auto *screen = new SubjectWiseVideoTestBatch(in);
        f.show(screen, QStringLiteral("SubjectWiseVideoTestBatch"));
        QVERIFY(QTest::qWaitFor([&] { return screen->rows().size() == 1; }));
        QVERIFY(screen->isPurchased());
        // The screen as a whole and the single lesson are checked separately, since a lesson
        // without the field could still come out as locked.
        QVERIFY(!screen->isLocked(ControllerRegistry::instance().find<SubjectWiseController>()->lessons[0]));
    }

    void openingAPdfMarksItDoneFirst()
    {
        CatalogueHost f;
        Json page = lessonPage(1, 2, 2);
        // Replaces the second video with a lesson that has only a PDF, so tapping its row opens
        // the PDF viewer and not a player.
        page["data"]["playlist"]["data"][1] = Json { { "id", 2 }, { "title", "Notes" }, { "pdf_file", "https://x.example/n.pdf" },
            { "purchase_or_not", true } };
        f.backend.onJson("POST", QStringLiteral("/api/video-package-detail-get"), page);
        auto *screen = new SubjectWiseVideoListPaidCourses(sampleLessonListInputs());
        f.show(screen, QStringLiteral("SubjectWiseVideoListPaidCourses"));
        QVERIFY(QTest::qWaitFor([&] { return screen->rows().size() == 2; }));
        // The starting count is waited for first, so that the later "1 of 2" is known to come from
        // opening the PDF.
        QVERIFY(QTest::qWaitFor([&] { return visibleTexts(screen).contains(QStringLiteral("0 of 2 lessons completed")); }));
        clickWidget(screen->rows()[1]);
        QVERIFY(QTest::qWaitFor([&] { return f.nav->currentRouteName() == QLatin1String("PDFViewerPage"); }));
        // Checked while the viewer is still on top, so the mark must be set on opening and not on
        // return. The key is the lesson id 2, not the row index 1, and value() gives false for an
        // id that has no entry.
        QVERIFY(screen->completed().value(2));
        f.nav->back();
        QVERIFY(QTest::qWaitFor([&] { return visibleTexts(screen).contains(QStringLiteral("1 of 2 lessons completed")); }));
    }

    void aSingleDirectSubTopicReplacesTheList()
    {
        CatalogueHost f;
        // Two sub-topics come back, but the second has no content. The jump must still happen, so
        // what counts is that a single one has something to open.
        f.backend.onJson("POST", QStringLiteral("/api/sub-topic-get"),
            ok(Json::array({ Json { { "id", 9 }, { "title", "Only" }, { "is_direct_content", true }, { "total_video", 2 },
                                 { "notice", "New this week" } },
                Json { { "id", 10 }, { "title", "Empty" } } })));
        f.backend.onJson("POST", QStringLiteral("/api/video-package-detail-get"), lessonPage(1, 1, 1));
        // A plain widget stands in for the course page, so that going back has a page to land on.
        f.show(new QWidget, QStringLiteral("DetailsCourses"));
        f.show(new SubjectListData(2, 1, QStringLiteral("Numbers"), QStringLiteral("Maths")), QStringLiteral("SubjectListData"));
        QVERIFY(QTest::qWaitFor([&] { return f.nav->currentRouteName() == QLatin1String("SubjectWiseVideoListPaidCourses"); }));
        // The depth is 2 and not 3 because the lesson list takes the place of the sub-topic list.
        // If it were pushed on top, going back would return to the sub-topic list, which could
        // jump forward again.
        QCOMPARE(f.nav->depth(), 2);
        auto *lessons = topAs<SubjectWiseVideoListPaidCourses>(*f.nav);
        QCOMPARE(lessons->inputs().subTopicId, 9);
        // The title comes from the page that was opened, "Numbers", and not from the sub-topic's
        // own title "Only", while the id and the notice are the sub-topic's.
        QCOMPARE(lessons->inputs().subTopicTitle, QStringLiteral("Numbers"));
        QCOMPARE(lessons->inputs().notice, std::optional<QString>("New this week"));
        f.nav->back();
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("DetailsCourses"));
    }

    void leavingWhileSubTopicsLoadGoesNowhere()
    {
        CatalogueHost f;
        // The same kind of reply that makes the list jump to its lessons, held so that the user
        // can leave before it arrives.
        FakeResponse held = FakeResponse::json(ok(Json::array({ Json { { "id", 9 }, { "is_direct_content", true } } })));
        held.hold = true;
        f.backend.on("POST", QStringLiteral("/api/sub-topic-get"), held);
        f.show(new QWidget, QStringLiteral("DetailsCourses"));
        f.show(new SubjectListData(2, 1, QStringLiteral("Numbers"), QStringLiteral("Maths")), QStringLiteral("SubjectListData"));
        QVERIFY(QTest::qWaitFor([&] { return f.backend.heldCount() == 1; }));
        f.nav->back();
        // The reply arrives after its page has been left. The wait below gives a late jump time to
        // happen; the course page must stay on top, with nothing pushed over it or put in its
        // place.
        f.backend.releaseHeld();
        QTest::qWait(200);
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("DetailsCourses"));
        QCOMPARE(f.nav->depth(), 1);
    }
};

KESTOVAR_TEST(CatalogueScreensTest)
#include "catalogue_screens_test.moc"
