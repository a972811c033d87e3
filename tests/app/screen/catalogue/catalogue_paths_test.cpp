// The main road of each catalogue screen against the recording fake, as a student walks it: the course,
// test-batch and free-course details into their sub-topics and checkout, the free lesson list into its
// players, viewer and link.

#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/app/app_hooks.h"
#include "app/context/app_routes.h"
#include "app/controller/review_prompt_service.h"
#include "screen_stand_in.h"
#include "app/screen/freevideocourses/free_details_courses.h"
#include "app/screen/freevideocourses/free_subject_data.h"
#include "app/screen/paid_courses/details_courses.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/screen/paid_courses/subjectlist_data.h"
#include "app/screen/test_batch_courses/details_test_batch.h"
#include "app/screen/test_batch_courses/subject_test_batch_listdata.h"
#include "platform/display/screen_scale.h"

#include <QAbstractButton>
#include <QTest>
#include <QTextEdit>
#include <QUrlQuery>

namespace {

// Builds a success reply whose outcome sits in two fields, a boolean `status` and a numeric
// `status_code`. Passing nullptr as `data`, as the my-review-status route does, gives a JSON null
// there, while the reply itself still reads as a success.
Json ok(const Json &data)
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", "ok" }, { "data", data } };
}

// Pages the screens open by route name are recorded and stood in for.
struct RouteRecorder {
    // One page opening. The arguments are copied in, so a test can still read them after the
    // screen that passed them has moved on.
    struct Opened {
        QString name;
        QVariantMap arguments;
    };
    // Kept in the order of opening; the tests index into it, so they first wait until names()
    // shows the expected number of entries.
    QList<Opened> opened;
    // The builder captures `this`, so the recorder must outlive any opening by route name. Pages
    // that screens push themselves do not come through here: courseDetails opens SubjectListData,
    // yet names() there holds only BuyPage.
    RouteRecorder()
    {
        AppRoutes::setBuilder([this](const QString &name, const QVariantMap &arguments) -> QWidget * {
            opened.append({ name, arguments });
            return new ScreenStandIn(name, QString());
        });
    }
    // The builder set in the constructor points at this object, which ends here. Tests declare the
    // recorder after the PathHost, so this runs while the fixture still stands.
    ~RouteRecorder() { installAppHooks(); }
    // Gives the whole sequence of names, so one comparison fails on a missing page, an extra page
    // or a wrong order.
    QStringList names() const
    {
        QStringList out;
        for (const Opened &o : opened)
            out << o.name;
        return out;
    }
};

// The shell at phone size with a stored token and the replies the tests share. A test adds its own
// replies after constructing it and before showing a screen, because screens ask the backend once
// they are shown.
struct PathHost : ShellFixture {
    PathHost()
    {
        // The scale is a shared singleton, separate from the root widget, so both are given the
        // same 375 by 812 for the layout to match the window.
        ScreenScale::instance().setScreenSize(QSize(375, 812));
        root->resize(375, 812);
        storeToken(QStringLiteral("tok-1"));
        // No form is required, and `can_continue` is false as well. courseDetails still reaches
        // the sub-topics with this reply, so `requires_form` being false is enough to let the tap
        // through.
        backend.onJson("POST", QStringLiteral("/api/access-form/check"),
            envelope(200, Json { { "requires_form", false }, { "can_continue", false } }));
        backend.onJson("*", QStringLiteral("/api/review-get"),
            ok(Json::array({ Json { { "rating", 5 }, { "review", "Clear lessons." }, { "created_at", "2024-03-05" } } })));
        backend.onJson("*", QStringLiteral("/api/my-review-status"), ok(nullptr));
        // Two sub-topics, each with videos. The jump rule checked in
        // CatalogueRulesTest::jumpAndSummary gives no target when two have content, so the list
        // page itself should stay on top for the tests to inspect.
        backend.onJson("*", QStringLiteral("/api/sub-topic-get"),
            ok(Json::array({ Json { { "id", 41 }, { "title", "Number System" }, { "total_video", 5 } },
                Json { { "id", 42 }, { "title", "Simplification" }, { "total_video", 3 } } })));
    }
};

// Taps the visible widget that shows text (the press reaches the tap target that holds it).
bool tapText(QWidget *root, const QString &text)
{
    // The lookup runs inside the wait, so `found` is the widget of the latest poll and no events
    // run between finding and clicking it. After 3 seconds without a match the function returns
    // false, and the caller's QVERIFY reports its own line.
    QWidget *found = nullptr;
    if (!QTest::qWaitFor([&] { return (found = findByText(root, text)) != nullptr; }, 3000))
        return false;
    clickWidget(found);
    return true;
}

// Gives nullptr when the page on top is of another class, so callers check the result before use.
// They also wait for the route name first, since the page changes only after the tap has been
// handled.
template <typename T> T *topAs(ShellFixture &f)
{
    return qobject_cast<T *>(f.nav->currentPage());
}

} // namespace

// Each test follows one road: prepare the replies, show the first screen, tap by visible text or
// row, then check the page on top or the recorded route. Results of taps and replies are awaited
// with the QTRY macros, because they arrive through the event loop.
class CataloguePathsTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function, even one that failed halfway. The runner set in
    // courseDetails refers to a local counter there, so it must not stay installed once that
    // function has returned.
    void cleanup() { ReviewPromptService::setDialogRunner(nullptr); }

    // A course not yet bought: its price bar, the Content tab, a subject's sub-topics (past the
    // access check), the review prompt on the way back, and the checkout.
    void courseDetails()
    {
        PathHost f;
        RouteRecorder routes;
        int prompts = 0;
        // Stands in for the review dialog: it counts the call and answers false at once, so
        // nothing modal waits for a user. The count rises before the coroutine ends, which lets
        // the test wait on it.
        ReviewPromptService::setDialogRunner([&prompts](QString, QString) -> QCoro::Task<std::optional<bool>> {
            ++prompts;
            co_return false;
        });
        f.backend.onJson("*", QStringLiteral("/api/topic-get"),
            ok(Json::array({ Json { { "id", 21 }, { "title", "Quantitative Aptitude" }, { "status", "active" },
                { "total_video", 12 }, { "total_pdf", 3 } } })));
        PackageDetailsInputs in;
        in.id = 11;
        in.title = QStringLiteral("SBI PO Complete Course");
        in.price = QStringLiteral("1000");
        in.offerPrice = QStringLiteral("750");
        in.showPrice = 1;
        in.purchased = false;
        in.desc = QStringLiteral("<p>Recorded lessons and notes.</p>");
        auto *details = new DetailsCourses(in);
        f.show(details, QStringLiteral("DetailsCourses"));
        QTRY_VERIFY(details->findChild<QWidget *>(QStringLiteral("priceBar")));
        // The label comes from the two prices above: (1000 - 750) / 1000 is 25 %.
        QTRY_VERIFY(visibleTexts(f.root.get()).contains(QStringLiteral("25% OFF")));
        QTextEdit *overview = nullptr;
        // The lookup is repeated on each try because the view may not exist yet, and the && keeps
        // a null pointer from being read. The comparison is on plain text, so the paragraph tags
        // do not matter.
        QTRY_VERIFY((overview = details->findChild<QTextEdit *>(QStringLiteral("overviewHtml")))
            && overview->toPlainText().contains(QStringLiteral("Recorded lessons and notes.")));

        details->selectTab(1);
        QVERIFY(tapText(f.root.get(), QStringLiteral("Quantitative Aptitude")));
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("SubjectListData"));
        auto *subTopics = topAs<SubjectListData>(f);
        QVERIFY(subTopics);
        // The topic id comes from the reply (21) and the package id from the inputs (11). They
        // differ, so swapped constructor arguments would be noticed.
        QCOMPARE(subTopics->topicId(), qint64(21));
        QCOMPARE(subTopics->packageId(), qint64(11));
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/access-form/check")).size(), 1);
        // Leaving the sub-topics raises the prompt, and it also brings back the page whose "Buy
        // now" is tapped next.
        f.nav->back();
        QTRY_COMPARE(prompts, 1);

        QVERIFY(tapText(f.root.get(), QStringLiteral("Buy now")));
        QTRY_COMPARE(routes.names(), QStringList { QStringLiteral("BuyPage") });
        // The checkout receives the offer price as plain text without a currency sign, and a
        // purchase type that tells a course from a test batch ("Test Batch" in the next test).
        const QVariantMap buy = routes.opened.first().arguments;
        QCOMPARE(buy.value(QStringLiteral("id")).toLongLong(), qint64(11));
        QCOMPARE(buy.value(QStringLiteral("offerPrice")).toString(), QStringLiteral("750"));
        QCOMPARE(buy.value(QStringLiteral("purchaseType")).toString(), QStringLiteral("Video Package"));
    }

    // A test batch: its topics under "Test content" open the batch's sub-topic list; the bar buys it.
    void testBatchDetails()
    {
        PathHost f;
        RouteRecorder routes;
        f.backend.onJson("*", QStringLiteral("/api/test-batch-topic-get"),
            ok(Json::array({ Json { { "id", 31 }, { "title", "Prelims mocks" }, { "status", "active" }, { "total_video", 4 } } })));
        // The detail reply repeats the prices given in the inputs, so the bar shows the same
        // amounts whichever of the two it reads.
        f.backend.onJson("*", QStringLiteral("/api/test-batch-video-package-detail-get"),
            ok(Json { { "package_detail",
                          Json { { "id", 301 }, { "title", "SBI PO Prelims Test Batch" }, { "price", "1999" },
                              { "offer_price", "999" }, { "show_price", 1 }, { "purchase_or_not", false } } },
                { "playlist", Json { { "data", Json::array() } } } }));
        PackageDetailsInputs in;
        in.id = 301;
        in.title = QStringLiteral("SBI PO Prelims Test Batch");
        in.price = QStringLiteral("1999");
        in.offerPrice = QStringLiteral("999");
        in.showPrice = 1;
        in.purchased = false;
        auto *details = new DetailsTestBatch(in);
        f.show(details, QStringLiteral("DetailsTestBatch"));
        QTRY_VERIFY(details->findChild<QWidget *>(QStringLiteral("detailsPage")));
        details->selectTab(1);
        QVERIFY(tapText(f.root.get(), QStringLiteral("Prelims mocks")));
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("SubjectTestBatchListdata"));
        auto *subTopics = topAs<SubjectTestBatchListdata>(f);
        QVERIFY(subTopics);
        QCOMPARE(subTopics->topicId(), qint64(31));
        QCOMPARE(subTopics->packageId(), qint64(301));
        f.nav->back();

        // The purchase bar needs a price that can be bought, so this is awaited before the button
        // is looked for.
        QTRY_VERIFY(details->_hasPurchasablePrice());
        QVERIFY(tapText(f.root.get(), QStringLiteral("Buy now")));
        QTRY_COMPARE(routes.names(), QStringList { QStringLiteral("BuyPage") });
        QCOMPARE(routes.opened.first().arguments.value(QStringLiteral("purchaseType")).toString(), QStringLiteral("Test Batch"));
        QCOMPARE(routes.opened.first().arguments.value(QStringLiteral("id")).toLongLong(), qint64(301));
    }

    // A free course: the overview's bullets, then its free subjects, each opening its sub-topics.
    void freeCourseDetails()
    {
        PathHost f;
        f.backend.onJson("*", QStringLiteral("/api/topic-get"),
            ok(Json::array({ Json { { "id", 51 }, { "title", "Current affairs" }, { "status", "active" }, { "total_video", 6 } },
                Json { { "id", 52 }, { "title", "Hidden" }, { "status", "inactive" } } })));
        PackageDetailsInputs in;
        in.id = 61;
        in.title = QStringLiteral("Free GK Course");
        in.desc = QStringLiteral("<ul><li>Daily quizzes</li><li>Monthly digests</li></ul>");
        auto *details = new FreeDetailsCourses(in);
        f.show(details, QStringLiteral("FreeDetailsCourses"));
        QTRY_VERIFY(visibleTexts(f.root.get()).contains(QStringLiteral("Daily quizzes")));
        details->setOverviewShown(false);
        QTRY_VERIFY(visibleTexts(f.root.get()).contains(QStringLiteral("Current affairs")));
        // This means something only after the wait above: "Current affairs" comes from the same
        // reply, so the list is filled by now and the inactive topic was left out, not merely
        // late.
        QVERIFY(!visibleTexts(f.root.get()).contains(QStringLiteral("Hidden")));
        QVERIFY(tapText(f.root.get(), QStringLiteral("Current affairs")));
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("FreeSubjectData"));
        auto *subTopics = topAs<FreeSubjectData>(f);
        QVERIFY(subTopics);
        QCOMPARE(subTopics->topicId(), qint64(51));
        QCOMPARE(subTopics->packageId(), qint64(61));
    }

    // The free list: its header, lengths read with the kit's rule, and what each row opens.
    void freeLessonList()
    {
        PathHost f;
        RouteRecorder routes;
        // One lesson for each way a row can open: a video link, a PDF file, and an address with a
        // button label. The label has blanks around it and is expected on screen without them.
        Json items = Json::array();
        items.push_back(Json { { "id", 1 }, { "title", "Budget basics" }, { "video_link", "https://youtu.be/abc" },
            { "video_platform", "youtube" }, { "time", "2.5" } });
        items.push_back(Json { { "id", 2 }, { "title", "Notes" }, { "pdf_file", "https://x.example/n.pdf" } });
        items.push_back(Json { { "id", 3 }, { "title", "Quiz" }, { "url", "https://x.example/quiz" }, { "button_name", " Take quiz " } });
        // `items` is captured by value because the backend keeps the handler, and the fixture is
        // destroyed after this local list.
        f.backend.onHandler("POST", QStringLiteral("/api/video-package-detail-get"), [items](const RecordedRequest &request) {
            // A missing page number reads as 0 and counts as the first page. Later pages are
            // empty, so a list that asks for more gets no lesson twice and stays at three rows.
            const bool first = QUrlQuery(request.query).queryItemValue(QStringLiteral("page")).toInt() <= 1;
            return FakeResponse::json(ok(Json { { "package_detail", Json { { "id", 61 } } },
                { "playlist", Json { { "data", first ? items : Json::array() }, { "total", 3 } } } }));
        });
        auto *list = new FreeVideoPlyaer(61, 51, 41, QStringLiteral("Number System"), QStringLiteral("Current affairs"));
        f.show(list, QStringLiteral("FreeVideoPlyaer"));
        QTRY_COMPARE(list->rows().size(), 3);
        QTRY_VERIFY(visibleTexts(f.root.get()).contains(QStringLiteral("FREE")));
        // One snapshot serves both checks below. The half minute of the 150 seconds is cut off,
        // not rounded up to 3.
        const QStringList texts = visibleTexts(f.root.get());
        // "2.5" is minutes by the kit's rule: 150 seconds.
        QVERIFY2(texts.contains(QStringLiteral("2 min")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(texts.contains(QStringLiteral("Take quiz")));

        clickWidget(list->rows()[0]);
        clickWidget(list->rows()[1]);
        clickWidget(list->rows()[2]);
        // The names must come in the order of the clicks, which ties each row to the page it
        // opens.
        QTRY_COMPARE(routes.names(),
            QStringList({ QStringLiteral("YoutubeVideoScreen"), QStringLiteral("PDFViewerPage"), QStringLiteral("WebViewScreen") }));
        const QVariantMap video = routes.opened[0].arguments;
        QCOMPARE(video.value(QStringLiteral("id")).toLongLong(), qint64(1));
        QCOMPARE(video.value(QStringLiteral("packageId")).toLongLong(), qint64(61));
        QCOMPARE(video.value(QStringLiteral("videoLink")).toString(), QStringLiteral("https://youtu.be/abc"));
        QCOMPARE(routes.opened[1].arguments.value(QStringLiteral("title")).toString(), QStringLiteral("Notes"));
        QCOMPARE(routes.opened[2].arguments.value(QStringLiteral("url")).toString(), QStringLiteral("https://x.example/quiz"));
    }
};

// The class has Q_OBJECT inside a .cpp, so the .moc include after this line is needed to bring in
// its generated meta-object code.
KESTOVAR_TEST(CataloguePathsTest)
#include "catalogue_paths_test.moc"
