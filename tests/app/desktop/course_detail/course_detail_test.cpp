/*
 * Drives the desktop course page and its helper functions as a Qt Test class, mostly against a
 * fake HTTP backend that answers with JSON built here. The small builders make lessons, reply
 * pages and a purchase; the fixture registers those replies, opens the screen in a navigator and
 * records the web addresses it launches. Tests then click widgets or call the screen directly, and
 * compare the requests sent, the texts shown and the current route. Replies have to be registered
 * before the action that asks for them, and results that arrive through the event loop are polled
 * instead of read at once. Other tests need no course screen: they build a single pane, or call
 * the duration, date, path and download-check functions with tables of inputs.
 */
#include "a11y_walk.h"
#include "desktop_grab_scope.h"
#include "layout_checks.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/course_detail/course_detail_parts.h"
#include "app/desktop/course_detail/desktop_course_detail.h"
#include "app/desktop/media/desktop_pdf_viewer.h"
#include "app/desktop/media/desktop_video_player.h"
#include "app/desktop/media/downloads/downloaded_courses_controller.h"
#include "app/desktop/media/downloads/downloads_ledger.h"
#include "app/desktop/live_classes/desktop_live_classes.h"
#include "app/desktop/reviews/desktop_reviews.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"
#include "platform/storage/safe_path.h"
#include "platform/storage/standard_folders.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace DesktopCourseDetail;

namespace {

// The one package id shared by the purchase, the lesson pages and the purchase history. The
// history test relies on the id being equal in its two entries, so that the id alone can't tell
// them apart.
constexpr qint64 kPackage = 31;

// A lesson of a kind: "mp4" (one 720p download), "pdf", "link", "mp4pdf".
Json lesson(const FakeBackend &backend, qint64 id, const QString &kind, const QString &title = QString())
{
    // Each lesson sits under sub-topic 500, the first one the fixture's sub-topic reply lists. An
    // empty title becomes "Lesson" and the id, so lesson 2 reads "Lesson 2".
    Json item { { "id", id },
        { "title", (title.isEmpty() ? QStringLiteral("Lesson %1").arg(id) : title).toStdString() },
        { "sub_topic_id", 500 } };
    const std::string video = backend.url(QStringLiteral("/media/lesson%1.mp4").arg(id)).toStdString();
    const std::string notes = backend.url(QStringLiteral("/media/notes%1.pdf").arg(id)).toStdString();
    // The kind is matched by its start here and by its end below, so "mp4pdf" passes both tests
    // and gets a video and a PDF, while "link" passes neither and gets no media fields.
    if (kind.startsWith(QLatin1String("mp4"))) {
        item["video_link"] = video;
        item["five_p_video_download"] = video;
        // Seconds, sent as text. The narrow-layout test expects this to reach the player as the
        // number 600.
        item["time"] = "600";
    }
    if (kind.endsWith(QLatin1String("pdf")))
        item["pdf_file"] = notes;
    if (kind == QLatin1String("link")) {
        item["url"] = "https://example.com/reading";
        item["button_name"] = "Open";
    }
    return item;
}

// Wraps one page of lessons in the reply's shape. The total is the size of this page and not of
// the whole list, so it can't tell the screen where the list ends: a first page of 12 says 12, yet
// the paging test expects a second page to be asked for.
Json lessonsPage(const Json &items)
{
    return envelope(200,
        Json { { "package_detail", Json { { "id", kPackage }, { "title", "Course" } } },
            { "playlist", Json { { "data", items }, { "total", items.size() } } } });
}

// Makes consecutive ids from the first one: a start of 13 and a count of 3 give lessons 13, 14 and
// 15. Pages built this way must not overlap if their ids are to stay distinct.
Json lessonRun(const FakeBackend &backend, qint64 first, int count, const QString &kind = QStringLiteral("mp4"))
{
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
        items.push_back(lesson(backend, first + i, kind));
    return items;
}

// A purchase whose figures agree with each other: 13 of 20 items is 65 percent. The hero texts,
// the download folder and the PDF viewer's course name are all checked against these values, so a
// change here has to be carried into those tests.
PurchasesModel course(qint64 packageId = kPackage)
{
    PurchasesModel purchase;
    purchase.test_video_id = packageId;
    purchase.title = QStringLiteral("SSC CGL Complete Course");
    purchase.expiry_date = QStringLiteral("2026-03-05");
    purchase.progress = 65;
    purchase.completed_items = 13;
    purchase.total_items = 20;
    purchase.total_assign_video = 18;
    purchase.total_assign_pdf = 4;
    return purchase;
}

// Adds to the shell the replies that a course page needs to open, for both ordinary packages and
// test batches. A test may register another reply for the same path afterwards to change what the
// next request gets.
struct CourseFixture : ShellFixture {
    // Addresses handed to the external opener, in order. Nothing is really launched while the
    // fixture lives.
    QList<QUrl> opened;

    CourseFixture()
    {
        // The launcher is process-wide and this one captures the fixture, so the destructor has to
        // take it out again before the list it writes to is gone. Returning true reports the
        // launch as done.
        ExternalOpener::setLauncher([this](const QUrl &url) {
            opened << url;
            return true;
        });
        const Json topics = envelope(200,
            Json::array({ Json { { "id", 40 }, { "title", "Quantitative Aptitude" }, { "total_video", 12 } },
                Json { { "id", 41 }, { "title", "Reasoning" } } }));
        const Json subTopics = envelope(200,
            Json::array({ Json { { "id", 500 }, { "title", "Number System" }, { "total_video", 2 } },
                Json { { "id", 501 }, { "title", "Percentages" } } }));
        // Test batches use the same endpoint names behind a longer prefix, so both families get
        // identical topics and sub-topics: "/api/test-batch-" and "topic-get" make
        // "/api/test-batch-topic-get".
        for (const char *prefix : { "/api/", "/api/test-batch-" }) {
            backend.onJson("POST", QString::fromLatin1(prefix) + QStringLiteral("topic-get"), topics);
            backend.onJson("POST", QString::fromLatin1(prefix) + QStringLiteral("sub-topic-get"), subTopics);
        }
        // Ratings of 5 and 4 average to the "4.5 (2 reviews)" that the hero is expected to show.
        backend.onJson("POST", "/api/review-get",
            envelope(
                200, Json::array({ Json { { "id", 1 }, { "rating", 5 } }, Json { { "id", 2 }, { "rating", 4 } } })));
        // One lesson of each basic kind. The first has a title of its own because the download
        // tests build the expected file path from "Number basics".
        setLessons(
            { lesson(backend, 1, "mp4", "Number basics"), lesson(backend, 2, "pdf"), lesson(backend, 3, "link") });
    }
    // An empty launcher drops the one that points at this fixture, so a later test can't write
    // into a destroyed list.
    ~CourseFixture() { ExternalOpener::setLauncher({}); }

    // Registers the same page for packages and test batches, whatever page number is asked for. A
    // test that needs the list to end has to install a handler that looks at the query instead.
    void setLessons(const Json &items)
    {
        backend.onJson("POST", "/api/video-package-detail-get", lessonsPage(items));
        backend.onJson("POST", "/api/test-batch-video-package-detail-get", lessonsPage(items));
    }

    // Shows the screen and returns it once its first load is over. The width decides the layout:
    // the default 1600 leaves room for the preview, 900 does not.
    DesktopCourseDetailScreen *open(const PurchasesModel &purchase, bool testBatch = false,
        const QString &contentType = QStringLiteral("paid"), int width = 1600)
    {
        root->resize(width, 900);
        auto *screen = new DesktopCourseDetailScreen(purchase, testBatch, contentType);
        show(screen, QStringLiteral("/DesktopCourseDetailScreen"));
        // The polling macro leaves its function with a bare return when it fails, which a function
        // returning a pointer can't do, so it runs inside a void lambda. After a timeout the
        // failure is recorded but the screen is still returned and the caller goes on.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(screen->loadFinished(), 5000); }();
        QTest::qWait(20);
        return screen;
    }
};

LessonsPane *lessonsPane(DesktopCourseDetailScreen *screen)
{
    return screen->contentsArea()->lessons();
}

} // namespace

// Each slot is one test. A slot with a partner ending in "_data" runs once for each row of that
// table, with a new fixture or widget each time, so rows don't share state.
class CourseDetailTest : public QObject
{
    Q_OBJECT
private slots:
    // Walked as a screen reader walks it: every pressable named and acting, no picture a button.
    void readerFindsNoFaults()
    {
        CourseFixture f;
        DesktopGrabScope dressed(f.root.get());
        f.open(course(), false, QStringLiteral("paid"), 1280);
        // The walk reads the widgets as they stand, so the layout has to come to rest first.
        QVERIFY(LayoutChecks::settle(f.root.get()));
        const QStringList faults = a11yFaults(f.root.get());
        QVERIFY2(faults.isEmpty(), qPrintable(QLatin1Char('\n') + faults.join(QLatin1Char('\n'))));
    }

    void opensInTheOrderOfItsRequests_data()
    {
        QTest::addColumn<qint64>("packageId");
        QTest::addColumn<bool>("testBatch");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QStringList>("paths");
        // Paths are written without "/api/", as the test strips it. The list is in sending order:
        // reviews are asked for between topics and sub-topics, and the lessons come last because
        // they need both chosen ids.
        const QStringList video { "topic-get", "review-get", "sub-topic-get", "video-package-detail-get?page=1" };
        QTest::newRow("video package") << kPackage << false << "paid" << video;
        QTest::newRow("free course") << kPackage << false << "free" << video;
        // A test batch has no review request, which is why its hero is expected to show no rating
        // further down.
        QTest::newRow("test batch") << kPackage << true << "paid"
                                    << QStringList { "test-batch-topic-get", "test-batch-sub-topic-get",
                                           "test-batch-video-package-detail-get?page=1" };
        // A package id of zero must send none of these requests, so the expected list is empty.
        QTest::newRow("no package") << qint64(0) << false << "paid" << QStringList();
    }
    void opensInTheOrderOfItsRequests()
    {
        QFETCH(qint64, packageId);
        QFETCH(bool, testBatch);
        QFETCH(QString, contentType);
        QFETCH(QStringList, paths);
        CourseFixture f;
        DesktopCourseDetailScreen *screen = f.open(course(packageId), testBatch, contentType);
        QStringList seen;
        // Keeps the API calls whose order is fixed. Analytics calls and the live-classes call are
        // left out, since they would land at no set place in the list. Dropping the five
        // characters of "/api/" and adding the query gives "video-package-detail-get?page=1".
        for (const RecordedRequest &request : f.backend.requests()) {
            // The live-classes panel loads on its own when it is first shown.
            if (request.path.startsWith(QLatin1String("/api/")) && !request.path.contains(QLatin1String("analytics"))
                && request.path != QLatin1String("/api/live-classes"))
                seen << request.path.mid(5) + (request.query.isEmpty() ? QString() : QLatin1Char('?') + request.query);
        }
        QCOMPARE(seen, paths);
        // Left out of the ordered list, the live-classes call is counted by itself: one for a real
        // package, none for a test batch or a zero id.
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/live-classes")).size(), !testBatch && packageId > 0 ? 1 : 0);
        if (paths.isEmpty())
            return;
        const Json topicBody = f.backend.requestsTo(QStringLiteral("/api/") + paths.first()).value(0).json();
        // The default of -1 matches no row's package id, so a body without the field fails here.
        QCOMPARE(topicBody.value("package_id", qint64(-1)), packageId);
        if (contentType == QLatin1String("free"))
            QVERIFY(topicBody.value("content_type", "") == std::string("free"));
        // The first topic, its first sub-topic and that sub-topic's first lesson are chosen.
        QCOMPARE(screen->selectedTopic()->id, std::optional<qint64>(40));
        QCOMPARE(screen->selectedSubtopic()->id, std::optional<qint64>(500));
        QCOMPARE(screen->selectedLesson()->id, std::optional<qint64>(1));
        // Takes the last request of any kind, so this holds as long as the lesson page is the
        // final thing sent while the course opens.
        const Json lessonBody = f.backend.requests().last().json();
        // The whole body is compared, so an extra field fails as surely as a missing one. The page
        // number is not among the fields because it travels in the query.
        QVERIFY(lessonBody == (Json { { "id", packageId }, { "topic_id", 40 }, { "sub_topic_id", 500 } }));
        const QStringList texts = visibleTexts(screen);
        QVERIFY(texts.contains(QStringLiteral("Number basics")));
        // The plus means that more pages may follow. It stays although the reply's total is also
        // 3, because an empty page is what ends the list.
        QVERIFY(texts.contains(QStringLiteral("3+ lessons")));

        // The hero, by kind of course.
        const bool free = contentType == QLatin1String("free") && !testBatch;
        QCOMPARE(texts.contains(QStringLiteral("Free course")), free);
        QCOMPARE(texts.contains(QStringLiteral("Video Courses · Free")), free);
        QCOMPARE(texts.contains(QStringLiteral("On your account · valid till 5 Mar 2026")), !free);
        QCOMPARE(screen->findChild<QWidget *>(QStringLiteral("courseProgress")) != nullptr, !free);
        QCOMPARE(texts.contains(QStringLiteral("4.5 (2 reviews)")), !testBatch);
        // The panel's presence is tied to the same condition as its request above: ordinary
        // packages have it, test batches don't.
        QCOMPARE(screen->findChild<DesktopLiveClassesPanel *>() != nullptr, !testBatch);
        if (testBatch)
            QVERIFY(texts.contains(QStringLiteral("My Courses · Test batch")));

        // Both hero actions push the neighbours' screens, for test batches too.
        clickWidget(screen->findChild<QWidget *>(QStringLiteral("courseReviews")));
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("/DesktopReviewsScreen"));
        QVERIFY(qobject_cast<DesktopReviewsScreen *>(f.nav->currentPage()));
        // Leaving the reviews takes effect at once, so the next click can follow directly. The
        // video player is different and has to be waited for.
        QVERIFY(f.nav->back());
        clickWidget(screen->findChild<QWidget *>(QStringLiteral("courseAskDoubt")));
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("/DesktopDoubtThreadScreen"));
    }

    // Back on the course after a review or a lesson, the hero reads its figures again from the
    // controllers: the rating from the reviews, the counts and progress from the purchase history.
    void heroFiguresFollowTheirControllers()
    {
        // Two trips away from the page are made, each after the backend's figures were changed.
        // The same screen object is read before and after, so new texts must come from a refresh
        // and not from a newly built page.
        CourseFixture f;
        DesktopCourseDetailScreen *screen = f.open(course());
        QVERIFY(visibleTexts(screen).contains(QStringLiteral("4.5 (2 reviews)")));
        QVERIFY(visibleTexts(screen).contains(QStringLiteral("13 of 20 done")));

        // A third rating of 3 moves the average to (5 + 4 + 3) / 3 = 4.0, so both the score and
        // the count have to change.
        f.backend.onJson("POST", "/api/review-get",
            envelope(200,
                Json::array({ Json { { "id", 1 }, { "rating", 5 } }, Json { { "id", 2 }, { "rating", 4 } },
                    Json { { "id", 3 }, { "rating", 3 } } })));
        clickWidget(screen->findChild<QWidget *>(QStringLiteral("courseReviews")));
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("/DesktopReviewsScreen"));
        QVERIFY(f.nav->back());
        QTRY_VERIFY(visibleTexts(screen).contains(QStringLiteral("4.0 (3 reviews)")));

        Json fresh { { "test_video_id", kPackage }, { "purchase_type", "Video Package" },
            { "title", "SSC CGL Complete Course" }, { "progress", 70 }, { "completed_items", 14 },
            { "total_items", 20 }, { "total_assign_video", 18 }, { "total_assign_pdf", 4 } };
        // A decoy with the same package id but another purchase type and 2 items done. It is
        // placed first in the reply, so a lookup by id alone would stop at it and show "2 of 20
        // done" instead of 14.
        Json other = fresh;
        other["purchase_type"] = "Test Batch";
        other["completed_items"] = 2;
        f.backend.onJson("GET", "/api/all-purchase-history",
            envelope(200, Json { { "data", Json::array({ other, fresh }) }, { "total", 2 } }));
        screen->_openSelectedVideo();
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("/DesktopVideoPlayerScreen"));
        f.nav->back(); // the player saves first, then leaves by itself
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("/DesktopCourseDetailScreen"));
        QTRY_VERIFY(visibleTexts(screen).contains(QStringLiteral("14 of 20 done")));
        QVERIFY(visibleTexts(screen).contains(QStringLiteral("70%")));
        // One request in all, and it has to be the one that brought the 14. Opening the course and
        // coming back from the reviews must therefore not read the history.
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/all-purchase-history")).size(), 1);
    }

    // Widths on both sides of the layout steps. The preview appears between 959 and 960, and the
    // tree grows from 290 to 330 between 1149 and 1150. The preview is still 360 wide at 1150 and
    // 420 at 1250.
    void contentsAreaWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<int>("treeWidth");
        QTest::addColumn<int>("previewWidth");
        QTest::newRow("959") << 959 << false << 290 << 0;
        QTest::newRow("960") << 960 << true << 290 << 360;
        QTest::newRow("1149") << 1149 << true << 290 << 360;
        QTest::newRow("1150") << 1150 << true << 330 << 360;
        QTest::newRow("1250") << 1250 << true << 330 << 420;
    }
    void contentsAreaWidths()
    {
        QFETCH(int, width);
        QFETCH(bool, preview);
        QFETCH(int, treeWidth);
        QFETCH(int, previewWidth);
        ContentsArea area;
        // The area is used by itself in its row mode, without the screen, so the width set here is
        // exactly the width it divides up.
        area.setMode(ContentsArea::Mode::row);
        area.resize(width, 600);
        area.show();
        QCOMPARE(area.showsPreview(), preview);
        QCOMPARE(area.preview()->isVisible(), preview);
        QCOMPARE(area.tree()->width(), treeWidth);
        // The lessons take what is left after the other columns and a gap of 16 beside each. At
        // 959 that is 959 - 290 - 16 = 653; at 960 the preview takes another 360 + 16, leaving
        // 278; at 1250 it is 1250 - 330 - 16 - 436 = 468.
        const int lessonsWidth = width - treeWidth - 16 - (preview ? previewWidth + 16 : 0);
        QCOMPARE(area.lessons()->width(), lessonsWidth);
        if (preview)
            QCOMPARE(area.preview()->width(), previewWidth);
    }

    // Without the preview a tap on a row opens the lesson at once, by its kind.
    void narrowTapOpensTheLesson()
    {
        CourseFixture f;
        f.setLessons({ lesson(f.backend, 1, "mp4"), lesson(f.backend, 2, "pdf"), lesson(f.backend, 3, "link") });
        DesktopCourseDetailScreen *screen = f.open(course(), false, QStringLiteral("paid"), 900);
        // The rest depends on this: with the preview showing, a tap would not have to open
        // anything.
        QVERIFY(!screen->showsPreview());
        // The row pointers are collected once and used after two trips to other screens, so the
        // rows have to survive navigation and not be rebuilt on return.
        const QList<LessonRow *> rows = lessonsPane(screen)->rows();
        QCOMPARE(rows.size(), 3);

        rows[0]->click();
        auto *player = qobject_cast<DesktopVideoPlayerScreen *>(f.nav->currentPage());
        QVERIFY(player);
        QCOMPARE(player->packageId, kPackage);
        QCOMPARE(player->subtopicId, qint64(500));
        // The lesson's "600" arrives as a number of seconds.
        QCOMPARE(player->durationSeconds, 600);
        // The player saves before it leaves, then goes back itself.
        f.nav->back();
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("/DesktopCourseDetailScreen"));

        rows[1]->click();
        auto *pdf = qobject_cast<DesktopPdfViewerScreen *>(f.nav->currentPage());
        QVERIFY(pdf);
        QCOMPARE(pdf->courseName, QStringLiteral("SSC CGL Complete Course"));
        QCOMPARE(pdf->topicName, std::optional<QString>(QStringLiteral("Quantitative Aptitude")));
        QCOMPARE(pdf->subTopicName, QStringLiteral("Number System"));
        QVERIFY(f.nav->back());
        QTest::qWait(20);

        rows[2]->click();
        // A link goes to the launcher the fixture installed, and the route must stay on the course
        // because no screen is pushed for it.
        QCOMPARE(f.opened, QList<QUrl> { QUrl(QStringLiteral("https://example.com/reading")) });
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("/DesktopCourseDetailScreen"));
    }

    // Pages are appended below the rows shown; "+" and the more row go after an empty page.
    void pagesAppendUntilAnEmptyPage()
    {
        CourseFixture f;
        // Counts the requests the handler serves, so the end of the test can show that no fourth
        // one was made.
        int calls = 0;
        f.backend.onHandler("POST", "/api/video-package-detail-get", [&f, &calls](const RecordedRequest &request) {
            ++calls;
            const QString page = request.query;
            // The query is compared whole, so it must hold the page number and nothing else. Pages
            // of 12, 3 and 0 lessons take the subtitle from "12+" to "15+" and then to "15
            // lessons".
            if (page == QLatin1String("page=1"))
                return FakeResponse::json(lessonsPage(lessonRun(f.backend, 1, 12)));
            if (page == QLatin1String("page=2"))
                return FakeResponse::json(lessonsPage(lessonRun(f.backend, 13, 3)));
            return FakeResponse::json(lessonsPage(Json::array()));
        });
        DesktopCourseDetailScreen *screen = f.open(course());
        LessonsPane *pane = lessonsPane(screen);
        QCOMPARE(pane->subtitle(), QStringLiteral("12+ lessons"));
        QVERIFY(pane->moreButton()->isVisible());
        QCOMPARE(pane->moreButton()->text(), QStringLiteral("Show more lessons"));

        pane->moreButton()->click();
        QTRY_COMPARE(pane->subtitle(), QStringLiteral("15+ lessons"));
        QTRY_VERIFY(!screen->loadingLessons());
        // Rows just below the view are made in the following turns of the event loop.
        QTRY_COMPARE(pane->rowsBuilt(), 15);
        // The page counter moves on while the selection stays on lesson 1: appending must not
        // choose a lesson again.
        QCOMPARE(screen->lessonPage(), 2);
        QCOMPARE(screen->selectedLesson()->id, std::optional<qint64>(1));

        pane->moreButton()->click();
        QTRY_COMPARE(pane->subtitle(), QStringLiteral("15 lessons"));
        QVERIFY(!pane->moreButton()->isVisible());
        QCOMPARE(pane->rowsBuilt(), 15);
        // Nothing more is asked for once the last page came back empty.
        screen->_loadMoreContents();
        // Gives an unwanted request time to reach the backend before the count is read.
        QTest::qWait(50);
        QCOMPARE(calls, 3);
    }

    // Thousands of lessons make the rows in view only. A row scrolled to is made with its selection,
    // name and tap; the last page leaves the rows, the scroll position and the focus as they were.
    void longLessonListMakesOnlyTheRowsInView()
    {
        QList<Lesson> all;
        // Ids run from 1 without gaps, so lesson n is at index n - 1. The scroll position below is
        // worked out from that.
        for (int i = 1; i <= 2000; ++i) {
            Lesson item;
            item.id = i;
            item.title = QStringLiteral("Worked examples %1").arg(i);
            all << item;
        }
        LessonsPane pane;
        QList<qint64> opened;
        pane.onLesson = [&opened](const Lesson &item) { opened << item.id.value_or(0); };
        pane.resize(620, 700);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        // Passes the first 1988 lessons, lesson 1500 as the selected one, and true for more to
        // come, which puts the plus in the subtitle. The selected lesson is far below the view, so
        // it has no row yet.
        pane.sync(QStringLiteral("Number System"), false, all.mid(0, 1988), qint64(1500), true, 1);
        QCOMPARE(pane.subtitle(), QStringLiteral("1988+ lessons"));
        QTRY_VERIFY(!pane.rows().isEmpty());
        // The bound is loose on purpose of the check: it need not match the exact number in view,
        // but it is far below 1988.
        QVERIFY2(pane.rows().size() < 60, qPrintable(QString::number(pane.rows().size())));
        QCOMPARE(pane.rows().first()->lessonId(), std::optional<qint64>(1));

        QScrollBar *bar = pane.scrollArea()->verticalScrollBar();
        // A scroll bar clamps its value to its maximum, so the full range must exist before
        // jumping. Lesson 1500 is at index 1499, and its top edge is therefore 1499 row heights
        // down.
        QTRY_VERIFY(bar->maximum() > 1499 * LessonRow::rowHeight);
        bar->setValue(1499 * LessonRow::rowHeight);
        LessonRow *selected = nullptr;
        // The search runs again on each poll, because the row is made some time after the scroll.
        // The pointer it finds is kept for the checks that follow.
        QTRY_VERIFY((selected = [&pane]() -> LessonRow * {
            for (LessonRow *row : pane.rows()) {
                if (row->lessonId() == std::optional<qint64>(1500))
                    return row;
            }
            return nullptr;
        }()));
        QVERIFY(selected->isSelected());
        QVERIFY(selected->isVisible());
        QCOMPARE(selected->accessibleName(), QStringLiteral("Worked examples 1500"));
        QVERIFY(pane.rows().size() < 60);
        selected->click();
        QCOMPARE(opened, QList<qint64>({ 1500 }));

        selected->setFocus();
        // Lets row building left over from the scroll finish first. Without this, rows made late
        // would change the count after it was noted and look like the work of the next sync.
        for (int turn = 0; turn < 50; ++turn)
            QCoreApplication::processEvents();
        const int scrolled = bar->value();
        const QList<LessonRow *> before = pane.rows();
        const int built = pane.rowsBuilt();
        // Adds the last 12 lessons and passes false for more to come, so the subtitle loses its
        // plus.
        pane.sync(QStringLiteral("Number System"), false, all, qint64(1500), false, 1);
        for (int turn = 0; turn < 50; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(pane.subtitle(), QStringLiteral("2000 lessons"));
        QCOMPARE(bar->value(), scrolled);
        // Compares widget pointers, not ids: the very same rows must still be there. Rows rebuilt
        // with equal content would fail here and would also lose the focus.
        QCOMPARE(pane.rows(), before);
        QCOMPARE(pane.rowsBuilt(), built);
        QVERIFY(pane.focusWidget() == selected);

        bar->setValue(bar->maximum());
        QTRY_COMPARE(pane.rows().last()->lessonId(), std::optional<qint64>(2000));
        QVERIFY(!pane.moreButton()->isVisible());
    }

    // A reply for a sub-topic the student has left is not shown.
    void staleSubTopicReplyIsDropped()
    {
        // Two sub-topics are asked for in turn, and the first is the slower to answer.
        CourseFixture f;
        f.backend.onHandler("POST", "/api/video-package-detail-get", [&f](const RecordedRequest &request) {
            const qint64 subTopic = request.json().value("sub_topic_id", 0);
            // Lesson ids carry the sub-topic they came from: 500 gives 5000 and 5001, 501 gives
            // 5010 and 5011. The checks at the end can tell by the id whose reply is on show.
            FakeResponse response = FakeResponse::json(lessonsPage(lessonRun(f.backend, subTopic * 10, 2)));
            // Holds back the first sub-topic's reply so that the switch happens while it is still
            // on its way.
            if (subTopic == 500)
                response.delay = std::chrono::milliseconds(400);
            return response;
        });
        // Done by hand instead of through the fixture's open(), which would wait for the first
        // load to finish and leave no reply pending.
        f.root->resize(1600, 900);
        auto *screen = new DesktopCourseDetailScreen(course(), false, QStringLiteral("paid"));
        f.show(screen, QStringLiteral("/DesktopCourseDetailScreen"));
        // The first lesson request has to be sent before the switch, or there would be nothing to
        // go stale.
        QTRY_VERIFY(f.backend.requestsTo(QStringLiteral("/api/video-package-detail-get")).size() == 1);
        SubTopicModel other;
        other.id = 501;
        other.title = QStringLiteral("Percentages");
        screen->_selectSubtopic(other);
        QTRY_VERIFY_WITH_TIMEOUT(screen->loadFinished(), 5000);
        QTest::qWait(100);
        QCOMPARE(screen->selectedSubtopic()->id, std::optional<qint64>(501));
        QCOMPARE(screen->selectedLesson()->id, std::optional<qint64>(5010));
        // The controller's list, the selection and the rows are checked separately, since a late
        // reply could reach one without the others. Two lessons and not four also rules out a
        // merged list.
        QCOMPARE(screen->lessonsController()->lessons.size(), 2);
        QCOMPARE(screen->lessonsController()->lessons.first().id, std::optional<qint64>(5010));
        QCOMPARE(lessonsPane(screen)->rows().first()->lessonId(), std::optional<qint64>(5010));
        QVERIFY(!screen->loadingLessons());
    }

    // Plain digits are seconds, shown rounded to the minute: 89 gives 1 min and 90 gives 2 min.
    // Text with colons is shown as written and counted by its parts, so "12:30" is 12 * 60 + 30 =
    // 750 and "1:02:03" is 3600 + 120 + 3 = 3723. Zero and blank show nothing. Four parts or words
    // are still shown, but count as 0 seconds.
    void durationsAndProgressTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("seconds");
        QTest::newRow("5400") << "5400"
                              << "1 h 30 min" << 5400;
        QTest::newRow("3600") << "3600"
                              << "1 h" << 3600;
        QTest::newRow("45") << "45"
                            << "1 min" << 45;
        QTest::newRow("89") << "89"
                            << "1 min" << 89;
        QTest::newRow("90") << "90"
                            << "2 min" << 90;
        QTest::newRow("0") << "0"
                           << "" << 0;
        QTest::newRow("blank") << "  "
                               << "" << 0;
        QTest::newRow("12:30") << "12:30"
                               << "12:30" << 750;
        QTest::newRow("1:02:03") << "1:02:03"
                                 << "1:02:03" << 3723;
        QTest::newRow("four parts") << "1:2:3:4"
                                    << "1:2:3:4" << 0;
        QTest::newRow("words") << "ten minutes"
                               << "ten minutes" << 0;
    }
    void durationsAndProgressTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(int, seconds);
        QCOMPARE(_lessonDuration(text), shown);
        QCOMPARE(_durationSeconds(text), seconds);
    }

    void courseFactsRules()
    {
        PurchasesModel purchase;
        // Progress may come as a percentage or as a fraction: 65 and 0.65 both give 65. Values
        // outside the range are held to it, so 150 gives 100 and -3 gives 0.
        for (const auto &[progress, percent] : { std::pair { 65.0, 65 }, { 0.65, 65 }, { 150.0, 100 }, { -3.0, 0 } }) {
            purchase.progress = progress;
            QCOMPARE(courseProgressPercent(purchase), percent);
        }
        // A purchase with no progress at all counts as 0 percent.
        purchase.progress.reset();
        QCOMPARE(courseProgressPercent(purchase), 0);
        QCOMPARE(_courseDay(QStringLiteral("2026-03-05")), QStringLiteral("5 Mar 2026"));
        // Spaces around the date, a time and an offset are accepted, and the day comes out as it
        // is written. Text that is no date gives an empty string and not the text itself.
        QCOMPARE(_courseDay(QStringLiteral(" 2027-12-31T23:30:00+05:30 ")), QStringLiteral("31 Dec 2027"));
        QCOMPARE(_courseDay(QStringLiteral("2026-11-20 10:00:00")), QStringLiteral("20 Nov 2026"));
        QCOMPARE(_courseDay(QStringLiteral("next year")), QString());
        QCOMPARE(_courseDay(QString()), QString());
    }

    // The preview's badges and play button follow the stored watch record.
    void previewFollowsTheStoredProgress_data()
    {
        QTest::addColumn<qint64>("watched");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("play");
        QTest::newRow("none") << qint64(0) << qint64(0) << false << ""
                              << "Play video";
        QTest::newRow("a fifth") << qint64(120) << qint64(600) << false << "20% watched"
                                 << "Resume video";
        QTest::newRow("complete") << qint64(600) << qint64(600) << true << "Completed"
                                  << "Play video";
    }
    void previewFollowsTheStoredProgress()
    {
        QFETCH(qint64, watched);
        QFETCH(qint64, total);
        QFETCH(bool, complete);
        QFETCH(QString, badge);
        QFETCH(QString, play);
        FakeBackend backend;
        LessonPreview preview;
        preview.resize(420, 600);
        preview.show();
        const LessonProgress record { watched, total, complete };
        // The lesson has both a video and a PDF, so the combined label and both the PDF and
        // download actions can be checked in each row.
        preview.showLesson(videocoursesmodel::Data::fromJson(lesson(backend, 7, "mp4pdf")), record);
        QTest::qWait(10);
        QCOMPARE(preview.playText(), play);
        const QStringList texts = visibleTexts(&preview);
        // The row without progress has no badge text to look for, so it relies on the play text
        // and the bar below.
        if (!badge.isEmpty())
            QVERIFY2(texts.contains(badge), qPrintable(texts.join(", ")));
        QVERIFY2(texts.contains(QStringLiteral("Video + PDF")), qPrintable(texts.join(QStringLiteral(", "))));
        QVERIFY(texts.contains(QStringLiteral("View PDF")));
        QVERIFY(texts.contains(QStringLiteral("Download")));
        auto *bar = preview.findChild<QWidget *>(QStringLiteral("coursePreviewBar"));
        QVERIFY(bar);
        const LessonProgress progress { watched, total, complete };
        // The expected visibility is worked out by the record's own percent(), so the row with a
        // total of 0 also needs that method to cope with an empty total.
        QCOMPARE(bar->isVisible(), progress.percent() > 0);
    }

    // An empty refusal means that the download may go ahead. Statuses 404 and 500 stop it, but 403
    // and 405 let it through, as a server may turn down a HEAD request and still serve the file. A
    // 200 reply is refused if it carries a web page.
    void downloadPreflightOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("404") << 404 << QByteArray("text/plain") << "Download link returned HTTP 404.";
        QTest::newRow("500") << 500 << QByteArray("text/plain") << "Download link returned HTTP 500.";
        QTest::newRow("403") << 403 << QByteArray("text/plain") << "";
        QTest::newRow("405") << 405 << QByteArray("text/plain") << "";
        QTest::newRow("html") << 200 << QByteArray("text/html; charset=utf-8")
                              << "Download link opened a web page instead of video.";
        QTest::newRow("video") << 200 << QByteArray("video/mp4") << "";
    }
    void downloadPreflightOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, refusal);
        FakeBackend backend;
        backend.on("HEAD", "/media/lesson.mp4", FakeResponse::text(QByteArray(), status, contentType));
        QString failure;
        try {
            // A refusal arrives as an exception and its text is kept for comparison. Another type
            // of exception is not caught here and fails the test.
            finishOrThrow(validateVideoDownloadUrl(backend.url(QStringLiteral("/media/lesson.mp4"))));
        } catch (const DownloadRefusal &error) {
            failure = QString::fromUtf8(error.what());
        }
        QCOMPARE(failure, refusal);
        // One request shows that the check neither retries nor goes on to fetch the file itself.
        QCOMPARE(backend.requests().size(), 1);
        QCOMPARE(backend.requests()[0].header("accept"), QByteArray("video/mp4,video/*,*/*"));
        QVERIFY(backend.requests()[0].header("user-agent").startsWith("Mozilla/5.0 (Windows NT 10.0; Win64; x64)"));
    }

    void downloadPreflightWithoutAnAnswerOrScheme()
    {
        // No answer within the limit: the download goes ahead.
        RawHttpResponder stall;
        stall.setMode(RawHttpResponder::Mode::Stall);
        // The limit is set by a free function and so reaches beyond this test. It is shortened to
        // keep the wait brief, and set again straight after the call so that later checks don't
        // run with 200 ms.
        setHeadTimeoutForTest(std::chrono::milliseconds(200));
        finishOrThrow(validateVideoDownloadUrl(stall.url(QStringLiteral("/lesson.mp4"))));
        setHeadTimeoutForTest(std::chrono::milliseconds(0));
        QCOMPARE(stall.requests().size(), 1);
        // A bare file name, an FTP address and a local file address all get the same refusal.
        for (const QString &address : { QStringLiteral("video.mp4"), QStringLiteral("ftp://example.com/a.mp4"),
                 QStringLiteral("file:///tmp/a.mp4") }) {
            QString failure;
            try {
                finishOrThrow(validateVideoDownloadUrl(address));
            } catch (const DownloadRefusal &error) {
                failure = QString::fromUtf8(error.what());
            }
            QCOMPARE(failure, QStringLiteral("Invalid video download URL."));
        }
    }

    // The columns are optional because a missing title and a blank one differ: a missing course
    // becomes "Course", a blank one "Untitled".
    void downloadPaths_data()
    {
        QTest::addColumn<std::optional<QString>>("course");
        QTest::addColumn<std::optional<QString>>("subTopic");
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<QString>("relative");
        using Text = std::optional<QString>;
        // Each reserved character turns into an underscore, and the quality is added after one
        // more. "Intro?" becomes "Intro_", which with "_720p" gives the double underscore.
        QTest::newRow("reserved characters") << Text("SSC: CGL") << Text("Algebra") << Text("Unit 1: Intro?")
                                             << "SSC_ CGL/Algebra/Unit 1_ Intro__720p.mp4";
        QTest::newRow("blank course") << Text("  ") << Text("Algebra") << Text("A") << "Untitled/Algebra/A_720p.mp4";
        QTest::newRow("no titles") << Text() << Text() << Text() << "Course/General/Lesson_720p.mp4";
        // Names made of dots must not climb out of the folder. ".." becomes "_", and "../.."
        // becomes ".._..", a single plain folder name once its slash is replaced.
        QTest::newRow("dot names") << Text("..") << Text("../..") << Text("..") << "_/.._../__720p.mp4";
    }
    void downloadPaths()
    {
        QFETCH(std::optional<QString>, course);
        QFETCH(std::optional<QString>, subTopic);
        QFETCH(std::optional<QString>, title);
        QFETCH(QString, relative);
        QTemporaryDir documents;
        const VideoDownloadPlace place = videoDownloadPlace(documents.path(), course, subTopic, title, "720p");
        QCOMPARE(QDir(place.root).relativeFilePath(place.filePath), relative);
        QCOMPARE(QDir(documents.path()).relativeFilePath(place.root), QStringLiteral("video_courses"));
        // Checks the rule itself next to the exact names: whatever the titles hold, the file stays
        // under the download root.
        QVERIFY(SafePath::isInside(place.root, place.filePath));
    }

    // A non-empty saved file is not fetched again; an empty one is.
    void alreadyDownloadedVersusAnEmptyFile()
    {
        CourseFixture f;
        // The address check sends HEAD and the transfer sends GET, so each needs its own reply for
        // the same path.
        f.backend.on("HEAD", "/media/lesson1.mp4", FakeResponse::text(QByteArray(), 200, "video/mp4"));
        // The body opens as an MP4 does: the transfer judges a video by its first bytes.
        f.backend.on("GET", "/media/lesson1.mp4",
            FakeResponse::text(QByteArray(4096, 'v').replace(4, 4, "ftyp"), 200, "video/mp4"));
        DesktopCourseDetailScreen *screen = f.open(course());
        // Has to give the very path the screen works out for itself, so the titles repeat the
        // fixture's purchase, sub-topic and first lesson. If one of them differed, the screen
        // would not find the saved file.
        const VideoDownloadPlace place
            = videoDownloadPlace(StandardFolders::documents(), QStringLiteral("SSC CGL Complete Course"),
                QStringLiteral("Number System"), QStringLiteral("Number basics"), QStringLiteral("720p"));
        QVERIFY(QDir().mkpath(place.folder));
        QFile saved(place.filePath);
        QVERIFY(saved.open(QIODevice::WriteOnly));
        saved.write("complete");
        saved.close();

        clickWidget(screen->findChild<QWidget *>(QStringLiteral("courseDownloadVideo")));
        QVERIFY(f.waitForNotice(QStringLiteral("Open it from the Downloads section.")));
        QCOMPARE(f.noticeTitle(), QStringLiteral("Already downloaded"));
        // The single request is the address check; a transfer would have added a second one.
        QVERIFY(f.backend.requestsTo(QStringLiteral("/media/lesson1.mp4")).size() == 1);

        // Truncating leaves the file in place with zero bytes, so what is tested is its size and
        // not whether it exists.
        QVERIFY(saved.open(QIODevice::WriteOnly | QIODevice::Truncate));
        saved.close();
        clickWidget(screen->findChild<QWidget *>(QStringLiteral("courseDownloadVideo")));
        QVERIFY(f.waitForNotice(QStringLiteral("Track it from Downloads > Download Activity.")));
        QCOMPARE(f.noticeTitle(), QStringLiteral("Video download in progress"));
        auto *downloads = ControllerRegistry::instance().find<DownloadedCoursesController>();
        // The notice appears when the transfer starts, so the test waits for the controller to
        // finish before it looks at the file and the ledger.
        finishOrThrow(downloads->whenIdle());
        // The whole body must be on disk: overwriting four of its bytes with the video marker left
        // its length at 4096.
        QTRY_COMPARE(QFileInfo(place.filePath).size(), qint64(4096));
        const Json ledger = runOrThrow(DownloadsLedger::instance().readDownloadMetadata());
        // The field checks run inside the loop, for an entry with the right path. Without this
        // flag a ledger lacking that entry would pass unnoticed.
        bool listed = false;
        for (const auto &entry : ledger) {
            if (entry.value("filePath", "") == place.filePath.toStdString()) {
                listed = true;
                QVERIFY(entry.value("quality", "") == std::string("720p"));
                QVERIFY(entry.value("topic", "") == std::string("Quantitative Aptitude"));
                QVERIFY(entry.value("subTopic", "") == std::string("Number System"));
                QVERIFY(entry.value("videoTitle", "") == std::string("Number basics"));
            }
        }
        QVERIFY(listed);
    }

    // With several qualities the student picks one; closing the picker starts nothing.
    void qualityPickerChoosesTheVariant()
    {
        CourseFixture f;
        Json two = lesson(f.backend, 1, "mp4", "Number basics");
        // Adds a second download address next to the one lesson() sets, which makes two options:
        // this one is offered as 360p and the other as 720p.
        two["third_p_video_download"] = f.backend.url(QStringLiteral("/media/low.mp4")).toStdString();
        f.setLessons(Json::array({ two }));
        // The 720p address answers 404 on purpose. The refusal then shows which address was
        // chosen, and no file has to be transferred.
        f.backend.on("HEAD", "/media/lesson1.mp4", FakeResponse::text(QByteArray(), 404, "text/plain"));
        DesktopCourseDetailScreen *screen = f.open(course());
        QCOMPARE(DesktopCourseDetailScreen::_downloadOptions(*screen->selectedLesson()).size(), 2);

        clickWidget(screen->findChild<QWidget *>(QStringLiteral("courseDownloadVideo")));
        QTRY_VERIFY(f.nav->isDialogOpen());
        QStringList labels;
        QList<QWidget *> options;
        for (QWidget *option : f.root->findChildren<QWidget *>(QStringLiteral("videoQualityOption"))) {
            labels << option->accessibleName();
            options << option;
        }
        QCOMPARE(labels, (QStringList { QStringLiteral("360p quality"), QStringLiteral("720p quality") }));
        QVERIFY(visibleTexts(f.root.get()).contains(QStringLiteral("Choose video quality")));
        clickWidget(f.root->findChild<QWidget *>(QStringLiteral("videoQualityClose")));
        QTRY_VERIFY(!f.nav->isDialogOpen());
        QTest::qWait(50);
        // Closing the picker must not fall back to a default quality, so not even the address
        // check may have been sent.
        QVERIFY(f.backend.requestsTo(QStringLiteral("/media/lesson1.mp4")).isEmpty());

        clickWidget(screen->findChild<QWidget *>(QStringLiteral("courseDownloadVideo")));
        QTRY_VERIFY(f.nav->isDialogOpen());
        // The last option is 720p, as the label order above has established.
        clickWidget(f.root->findChildren<QWidget *>(QStringLiteral("videoQualityOption")).last());
        QVERIFY(f.waitForNotice(QStringLiteral("Exception: Download link returned HTTP 404.")));
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/media/lesson1.mp4")).size(), 1);
        // The variant that was not picked must not be contacted at all.
        QVERIFY(f.backend.requestsTo(QStringLiteral("/media/low.mp4")).isEmpty());
    }

    // With a single quality there is no picker, so the click leads straight to the address check
    // and its refusal.
    void refusedDownloadShowsTheReason()
    {
        CourseFixture f;
        f.backend.on("HEAD", "/media/lesson1.mp4", FakeResponse::text(QByteArray(), 404, "text/plain"));
        DesktopCourseDetailScreen *screen = f.open(course());
        clickWidget(screen->findChild<QWidget *>(QStringLiteral("courseDownloadVideo")));
        QVERIFY(f.waitForNotice(QStringLiteral("Exception: Download link returned HTTP 404.")));
        QCOMPARE(f.noticeTitle(), QStringLiteral("Unable to start download"));
        // After the refused check no transfer may be tried, so the count stays at one.
        QVERIFY(f.backend.requestsTo(QStringLiteral("/media/lesson1.mp4")).size() == 1);
        // The page's notice leaves with the page.
        f.nav->replace(new QWidget, QStringLiteral("/next"));
        QCOMPARE(f.notice(), QString());
    }
};

// The moc include below has to stay: the class with Q_OBJECT is defined in this source file and
// not in a header, so its generated code is compiled in here.
KESTOVAR_TEST(CourseDetailTest)

#include "course_detail_test.moc"
