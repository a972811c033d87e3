// Pictures of the catalogue screens for a look by eye (KESTOVAR_GRAB_DIR), light and dark at 375 x 812:
// grids, package lists, the three details screens, sub-topics and lesson lists (locked and in progress).

#include "layout_checks.h"
#include "phone_grab_scope.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/allcoursesvideocontroller/getvideocoursescontroller.h"
#include "app/screen/freevideocourses/free_details_courses.h"
#include "app/screen/paid_courses/category_product_list.h"
#include "app/screen/paid_courses/details_courses.h"
#include "app/screen/paid_courses/paid_courses.h"
#include "app/screen/paid_courses/subject_list_details/subject_wise_video_list_paid_courses.h"
#include "app/screen/paid_courses/subjectlist_data.h"
#include "app/screen/test_batch_courses/details_test_batch.h"
#include "app/services/video_progress_service.h"
#include "app/theme/app_fonts.h"
#include "app/widget/kit/spinner.h"
#include "platform/state/controller_registry.h"

#include <QScrollBar>
#include <QTest>

#include <algorithm>

namespace {

// Only visible spinners count. isVisible() is also false when a parent is hidden, so a spinner
// left on a hidden tab does not hold up a picture.
bool spinnerShown(const QWidget *root)
{
    const QList<Spinner *> spinners = root->findChildren<Spinner *>();
    return std::any_of(spinners.cbegin(), spinners.cend(), [](const Spinner *spinner) { return spinner->isVisible(); });
}


Json ok(const Json &data)
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", "ok" }, { "data", data } };
}

// One package record in the backend's shape, shared by the package list, the paid details inputs
// and the test batch reply. Prices are strings, while show_price and the totals are numbers. The
// description is HTML with an inline colour, a list and an entity, so the pictures depend on how
// rich text is drawn in both themes.
Json package(int id, const char *title, const char *price, const char *offer, bool purchased)
{
    return Json { { "id", id }, { "title", title }, { "short_desc", "Prelims and mains, with weekly tests." },
        { "desc", "<p style=\"color:#333\">Recorded lessons, notes and practice sets.</p><ul><li>64 video lessons</li>"
                  "<li>Notes &amp; PDFs</li></ul>" },
        { "price", price }, { "offer_price", offer }, { "show_price", 1 }, { "total_assign_video", 64 }, { "total_pdf", 18 },
        { "avg_rating", "4.6" }, { "total_review", 212 }, { "purchase_or_not", purchased } };
}

// Six lessons, ids 500 to 505, that mix the kinds a row can have: index 2 is a PDF only, index 4
// an outside link, and the rest are videos. The purchased flag is the same on every row. The
// titles array, the loop bound and the "total" value all say six and must change together.
Json lessons(bool purchased)
{
    Json items = Json::array();
    const char *titles[] = { "Introduction to the syllabus", "Number system basics", "Practice set notes", "Profit and loss",
        "Official exam notice", "Time and work" };
    for (int i = 0; i < 6; ++i) {
        Json l { { "id", 500 + i }, { "title", titles[i] }, { "purchase_or_not", purchased }, { "time", "12:30" } };
        if (i == 2) {
            l["pdf_file"] = "https://x.example/notes.pdf";
            // The base record gives each lesson a time; rows without a video drop it again.
            l.erase("time");
        } else if (i == 4) {
            l["url"] = "https://x.example/notice";
            l["button_name"] = "Open link";
            l.erase("time");
        } else {
            l["video_link"] = "https://vimeo.com/1";
            l["video_platform"] = "vimeo";
            l["third_p_video_download"] = "https://x.example/v.mp4";
        }
        // Kept apart from the chain above so that index 5, already given its video fields by the
        // else branch, carries a PDF as well.
        if (i == 5)
            l["pdf_file"] = "https://x.example/notes.pdf";
        items.push_back(l);
    }
    return ok(Json { { "package_detail", Json { { "id", 1 } } }, { "playlist", Json { { "data", items }, { "total", 6 } } } });
}

// Sets the replies for the whole run and must be called before the first page is shown, since
// pages start loading then. The ids tie in with what screens() passes: package 11, topic 21,
// sub-topic 41 and test batch 301.
void routeAll(FakeBackend &backend)
{
    backend.onJson("*", QStringLiteral("/api/category-get-ac-package"),
        ok(Json::array({ Json { { "id", 1 }, { "title", "Banking Exams" } }, Json { { "id", 2 }, { "title", "SSC" } },
            Json { { "id", 3 }, { "title", "Railways" } }, Json { { "id", 4 }, { "title", "Teaching" } } })));
    backend.onJson("*", QStringLiteral("/api/all-video-package"),
        ok(Json { { "video_package",
            Json::array({ package(11, "SBI PO Complete Course", "4999", "2999", true),
                package(12, "IBPS Clerk Foundation", "1999", "1499", false) }) } }));
    backend.onJson("*", QStringLiteral("/api/topic-get"),
        ok(Json::array({ Json { { "id", 21 }, { "title", "Quantitative Aptitude" }, { "status", "active" }, { "total_video", 12 },
                             { "total_pdf", 3 } },
            Json { { "id", 22 }, { "title", "Reasoning" }, { "status", "active" }, { "total_video", 8 },
                { "notice", "New lessons every Friday" }, { "notice_color", "green" } } })));
    backend.onJson("*", QStringLiteral("/api/test-batch-topic-get"),
        ok(Json::array({ Json { { "id", 31 }, { "title", "Prelims mocks" }, { "status", "active" }, { "total_video", 4 } } })));
    backend.onJson("*", QStringLiteral("/api/review-get"),
        ok(Json::array({ Json { { "rating", 5 }, { "review", "Clear lessons and useful notes." },
                             { "created_at", "2024-03-05T10:30:00Z" }, { "user", Json { { "name", "Meera Iyer" } } } },
            Json { { "rating", 4 }, { "review", "Good practice sets." }, { "created_at", "2024-12-31" } } })));
    backend.onJson("*", QStringLiteral("/api/sub-topic-get"),
        ok(Json::array({ Json { { "id", 41 }, { "title", "Number System" }, { "total_video", 5 }, { "total_pdf", 1 } },
            Json { { "id", 42 }, { "title", "Simplification" }, { "total_video", 3 } },
            Json { { "id", 43 }, { "title", "Formula sheet" }, { "pdf_file", "https://x.example/f.pdf" } } })));
    // A handler instead of a fixed reply, because one endpoint must answer two ways. Sub-topic 99
    // gets lessons that are not purchased; any other id, or a request without one (read as 0),
    // gets purchased lessons.
    backend.onHandler("*", QStringLiteral("/api/video-package-detail-get"), [](const RecordedRequest &request) {
        return FakeResponse::json(lessons(request.json().value("sub_topic_id", 0) != 99));
    });
    backend.onJson("*", QStringLiteral("/api/test-batch-video-package-detail-get"),
        ok(Json { { "package_detail", package(301, "SBI PO Prelims Test Batch", "1999", "999", false) },
            { "playlist", Json { { "data", Json::array() } } } }));
}

QString suffix(bool dark)
{
    return dark ? QStringLiteral("_dark") : QStringLiteral("_light");
}

// Inputs for the lesson list in which only the sub-topic id varies. The id selects the reply: 41
// gives the purchased lessons, 99 the locked ones, under the same titles and notice.
LessonListInputs lessonInputs(qint64 subTopicId)
{
    LessonListInputs in;
    in.packageId = 11;
    in.topicId = 21;
    in.subTopicId = subTopicId;
    in.subTopicTitle = QStringLiteral("Number System");
    in.packageTitle = QStringLiteral("SBI PO Complete Course");
    in.topicTitle = QStringLiteral("Quantitative Aptitude");
    in.notice = QStringLiteral("Live revision on Sunday at 10 am");
    return in;
}

} // namespace

// Saves pictures without comparing them to earlier ones, so a change in looks does not fail the
// test; content that never arrives, a layout that never settles or a file that cannot be written
// does.
class CatalogueGrabTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before any page exists, so that text is measured and drawn with the app's fonts
    // from the first picture on.
    void initTestCase()
    {
        AppFonts::load();
    }

    // Qt runs this before each test function, and a skip here skips that function, so a run
    // without the folder builds no screens.
    void init()
    {
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
    }

    void screens()
    {
        for (const bool dark : { false, true }) {
            // A new fixture for each theme, so the dark pass starts again from its own token and
            // routes. It is declared before the phone scope, which uses its root widget and is
            // therefore destroyed first.
            ShellFixture f;
            const PhoneGrabScope phone(f.root.get(), dark);
            f.storeToken(QStringLiteral("tok-1"));
            routeAll(f.backend);
            // Each picture once the page's content has come (no spinner left) and it stands still.
            const auto grab = [&](const QString &name) {
                // The order matters: content that replaces a spinner can still move the layout, so
                // settling is checked only after the spinners have gone.
                QTRY_VERIFY(!spinnerShown(f.root.get()));
                QVERIFY(LayoutChecks::settleForPicture(f.root.get()));
                QVERIFY(f.root->grab().save(grabFolder() + QLatin1Char('/') + name + suffix(dark) + ".png"));
            };

            f.show(new PaidCourses, QStringLiteral("PaidCourses"));
            grab(QStringLiteral("catalogue_grid"));
            f.show(new CategoryProductList(1, QStringLiteral("Banking Exams")), QStringLiteral("CategoryProductList"));
            grab(QStringLiteral("catalogue_packages"));

            // The inputs are built from JSON through VideoPackage and detailsArguments instead of
            // being set by hand, so the picture covers those conversions too.
            PackageDetailsInputs in = PackageDetailsInputs::fromArguments(
                PackageListScreen::detailsArguments(categorymodel::VideoPackage::fromJson(package(12, "IBPS Clerk Foundation",
                    "1999", "1499", false))));
            auto *details = new DetailsCourses(in);
            f.show(details, QStringLiteral("DetailsCourses"));
            grab(QStringLiteral("catalogue_details_overview"));
            // The same page is reused for all three pictures; grab waits again after each switch,
            // in case the tab loads something of its own.
            details->selectTab(1);
            grab(QStringLiteral("catalogue_details_content"));
            details->selectTab(6);
            grab(QStringLiteral("catalogue_details_reviews"));

            // Only the id is set; the title and prices for 301 are in the package_detail reply
            // from routeAll.
            PackageDetailsInputs batch;
            batch.id = 301;
            f.show(new DetailsTestBatch(batch), QStringLiteral("DetailsTestBatch"));
            grab(QStringLiteral("catalogue_test_batch"));

            PackageDetailsInputs freeIn = in;
            freeIn.id = 201;
            freeIn.title = QStringLiteral("Banking Awareness Basics");
            // Registered again only after the paid details and test batch pictures are saved;
            // doing it earlier could change the topics they show.
            f.backend.onJson("*", QStringLiteral("/api/topic-get"),
                ok(Json::array({ Json { { "id", 21 }, { "title", "Basics" }, { "status", "active" }, { "total_video", 4 } } })));
            f.show(new FreeDetailsCourses(freeIn), QStringLiteral("FreeDetailsCourses"));
            const GetVideoCoursesController *courses = find<GetVideoCoursesController>();
            // A missing spinner is not proof enough here: the controller may still hold subjects
            // of a package opened earlier. Waiting for "video:201", the id set above, ties the
            // picture to this page.
            QTRY_VERIFY(!courses->isLoading && courses->paidSubjectsOf == QStringLiteral("video:201"));
            grab(QStringLiteral("catalogue_free_details"));

            // Progress must be stored before the lesson list opens. Ids 500 and 501 are the first
            // two rows from lessons(), and 750 is their 12:30 in seconds, so 300 is 40% of the way
            // and 745 almost the end.
            finishOrThrow(VideoProgressService::save(500, 11, 41, QStringLiteral("Intro"), 750, 300));
            finishOrThrow(VideoProgressService::save(501, 11, 41, QStringLiteral("Basics"), 750, 745));
            // The topic id comes first here and the package id second, the reverse of their order
            // in LessonListInputs; both are plain numbers, so a swap would still compile.
            f.show(new SubjectListData(21, 11, QStringLiteral("Quantitative Aptitude"), QStringLiteral("SBI PO Complete Course")),
                QStringLiteral("SubjectListData"));
            grab(QStringLiteral("catalogue_subtopics"));

            f.show(new SubjectWiseVideoListPaidCourses(lessonInputs(41)), QStringLiteral("SubjectWiseVideoListPaidCourses"));
            grab(QStringLiteral("catalogue_lessons"));
            // Same screen and texts as the picture before; only id 99 differs, which makes the
            // handler return the lessons as not purchased.
            f.show(new SubjectWiseVideoListPaidCourses(lessonInputs(99)), QStringLiteral("SubjectWiseVideoListPaidCourses"));
            grab(QStringLiteral("catalogue_lessons_locked"));
        }
    }
};

KESTOVAR_TEST(CatalogueGrabTest)
#include "catalogue_grab_test.moc"
