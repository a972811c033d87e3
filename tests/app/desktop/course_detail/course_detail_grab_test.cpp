/*
 * Renders the lesson list and the whole course screen at fixed sizes and saves each state as a
 * PNG, skipping when no folder is set. Nothing compares the pixels: the checks cover only loading,
 * the dialog's state and the saving of the files. The first test fills a LessonsPane directly,
 * while the second runs the full screen on a fake backend and takes its pictures from one screen
 * in sequence, so scroll position and window size carry over from one step to the next.
 */
#include "desktop_grab_scope.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/course_detail/course_detail_parts.h"
#include "app/desktop/course_detail/desktop_course_detail.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/services/video_progress_service.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

// Pictures of the course screen for a look by eye: set KESTOVAR_GRAB_DIR to a folder to write them.
class CourseDetailGrabTest : public QObject
{
    Q_OBJECT
private slots:
    // A long lesson list scrolled to its selected lesson, halfway down.
    void grabLongLessonList()
    {
        const QString folder = grabFolder();
        if (folder.isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        QList<DesktopCourseDetail::Lesson> lessons;
        for (int i = 1; i <= 600; ++i) {
            DesktopCourseDetail::Lesson lesson;
            lesson.id = i;
            lesson.title = QStringLiteral("Lesson %1: worked examples of the chapter with a longer title").arg(i);
            // Every third lesson has only a PDF and the others only a video, so both kinds of row
            // appear in any stretch of the list.
            if (i % 3 == 0)
                lesson.pdf_file = QStringLiteral("https://example.com/notes%1.pdf").arg(i);
            else
                lesson.video_link = QStringLiteral("https://example.com/lesson%1.mp4").arg(i);
            lesson.time = QString::number(300 + i * 7);
            lessons << lesson;
        }
        auto *pane = new DesktopCourseDetail::LessonsPane;
        DesktopGrabRoot scope(new DesktopThemeScope(pane), QSize(620, 700));
        // Lesson ids start at 1, so the selected id 300 sits at index 299 of the 600.
        pane->sync(QStringLiteral("Number System"), false, lessons, qint64(300), true, 1);
        QTest::qWait(200);
        // 299 rows lie above the selected lesson, so 299 times the row height is where it begins.
        // Stopping 200 pixels short keeps it away from the top edge, with some earlier rows in
        // view.
        pane->findChild<QScrollArea *>()->verticalScrollBar()->setValue(299 * DesktopCourseDetail::LessonRow::rowHeight - 200);
        QTest::qWait(200);
        QVERIFY(scope.root.grab().save(folder + QStringLiteral("/course_lessons_long_scrolled.png")));
        pane->findChild<QScrollArea *>()->verticalScrollBar()->setValue(pane->findChild<QScrollArea *>()->verticalScrollBar()->maximum());
        QTest::qWait(200);
        QVERIFY(scope.root.grab().save(folder + QStringLiteral("/course_lessons_long_end.png")));
    }

    void grabCourse()
    {
        const QString folder = grabFolder();
        if (folder.isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        ShellFixture f;
        DesktopGrabScope dressed(f.root.get());
        // The cover and the thumbnails are generated here and served by the fake backend, so the
        // pictures need no network and look the same on each run.
        f.backend.on("GET", "/media/cover.png",
            FakeResponse::text(gradientPng(QSize(640, 360), 0x31328F, 0x3D3FB4), 200, "image/png"));
        f.backend.on("GET", "/media/thumb.png",
            FakeResponse::text(gradientPng(QSize(640, 360), 0x0F766E, 0x14B8A6), 200, "image/png"));
        const std::string thumb = f.backend.url(QStringLiteral("/media/thumb.png")).toStdString();
        const std::string video = f.backend.url(QStringLiteral("/media/a.mp4")).toStdString();
        const std::string notes = f.backend.url(QStringLiteral("/media/a.pdf")).toStdString();
        Json topics = Json::array();
        const char *titles[] = { "Quantitative Aptitude", "Reasoning Ability", "English Language",
            "General Awareness and Current Affairs for Banking Examinations", "Computer Knowledge" };
        // Topics get the ids 40 to 44 and 12 to 16 videos. Only the second and fourth have PDFs,
        // which shows rows with and without that count; the long fourth title tests how text fits.
        for (int i = 0; i < 5; ++i)
            topics.push_back(Json {
                { "id", 40 + i }, { "title", titles[i] }, { "total_video", 12 + i }, { "total_pdf", i % 2 ? 3 : 0 } });
        f.backend.onJson("POST", "/api/topic-get", envelope(200, topics));
        // The three sub-topics differ on purpose: one has both counts, one has no total_pdf field
        // at all, and one is marked as coming soon and has no counts.
        f.backend.onJson("POST", "/api/sub-topic-get",
            envelope(200,
                Json::array(
                    { Json { { "id", 500 }, { "title", "Number System" }, { "total_video", 8 }, { "total_pdf", 2 } },
                        Json { { "id", 501 }, { "title", "Simplification and Approximation" }, { "total_video", 4 } },
                        Json { { "id", 502 }, { "title", "Data Interpretation" }, { "is_coming_soon", true } } })));
        // Ratings of 5, 4 and 5 average 14 / 3, about 4.67, which is not a whole number of stars.
        f.backend.onJson("POST", "/api/review-get",
            envelope(200,
                Json::array({ Json { { "id", 1 }, { "rating", 5 } }, Json { { "id", 2 }, { "rating", 4 } },
                    Json { { "id", 3 }, { "rating", 5 } } })));
        Json lessons = Json::array();
        const char *names[] = { "Introduction to number system", "Divisibility rules with shortcut tricks",
            "Chapter notes: HCF and LCM", "Unit digit and remainders", "Practice set discussion" };
        for (int i = 0; i < 12; ++i) {
            Json item { { "id", 900 + i },
                { "title", QStringLiteral("%1. %2").arg(i + 1).arg(names[i % 5]).toStdString() },
                { "thumbnail", thumb } };
            // The remainder of i by 5 picks the kind of lesson: 2 gives notes only, 4 gives a
            // video with notes, and the rest a video only. Over twelve lessons that makes two, two
            // and eight.
            if (i % 5 != 2) {
                item["video_link"] = video;
                item["third_p_video_download"] = video;
                item["five_p_video_download"] = video;
                item["time"] = std::to_string(420 + i * 310);
            }
            if (i % 5 == 2 || i % 5 == 4)
                item["pdf_file"] = notes;
            lessons.push_back(item);
        }
        // The total says 40 while data holds 12 lessons, so the reply reads as one page of a
        // longer playlist.
        f.backend.onJson("POST", "/api/video-package-detail-get",
            envelope(200,
                Json { { "package_detail", Json { { "id", 31 } } },
                    { "playlist", Json { { "data", lessons }, { "total", 40 } } } }));
        // The backend copy of the progress may fail here; the local record is what the preview reads.
        try {
            // The ids 900, 31 and 500 are those of the first lesson, the package and the first
            // sub-topic above, so the record belongs to something on this screen. It is saved
            // before the screen is made.
            finishOrThrow(
                VideoProgressService::save(900, 31, 500, QStringLiteral("Introduction"), 600, 180, QString()));
        } catch (const std::exception &) { }

        PurchasesModel purchase;
        // Must equal the package_detail id in the reply above and the package id of the saved
        // progress.
        purchase.test_video_id = 31;
        purchase.title = QStringLiteral("SBI PO Complete Course 2026: Prelims and Mains");
        purchase.image = f.backend.url(QStringLiteral("/media/cover.png"));
        purchase.expiry_date = QStringLiteral("2027-10-31");
        // Set by hand and not worked out from the counts below: 27 of 64 would be about 42.2.
        purchase.progress = 42.5;
        purchase.completed_items = 27;
        purchase.total_items = 64;
        purchase.total_assign_video = 64;
        purchase.total_assign_pdf = 18;
        auto *screen = new DesktopCourseDetailScreen(purchase, false, QStringLiteral("paid"));
        f.show(screen, QStringLiteral("/DesktopCourseDetailScreen"));
        // The data must arrive before the hero pictures can be asked for, and a grab taken before
        // both are in would show a half-loaded page.
        QTRY_VERIFY_WITH_TIMEOUT(screen->loadFinished(), 5000);
        QTRY_VERIFY(desktopHeroPicturesShown(screen));
        QVERIFY(desktopLoadedForPicture(f.root.get()));
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/course_detail_1280x720.png")));
        auto *scroll = screen->findChild<QScrollArea *>(QStringLiteral("courseScroll"));
        // The maximum is read only now, because it depends on the height of the loaded content.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QVERIFY(desktopLoadedForPicture(f.root.get()));
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/course_detail_1280x720_contents.png")));

        // A wider window asks for the pictures again at their new size.
        f.root->resize(1920, 1080);
        // Back to the top, so that the hero is in view for the wide picture.
        scroll->verticalScrollBar()->setValue(0);
        QTRY_VERIFY(desktopHeroPicturesShown(screen));
        QVERIFY(desktopLoadedForPicture(f.root.get()));
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/course_detail_1920x1080.png")));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QVERIFY(desktopLoadedForPicture(f.root.get()));
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/course_detail_1920x1080_contents.png")));

        // The quality picker over the page.
        QWidget *download = screen->findChild<QWidget *>(QStringLiteral("courseDownloadVideo"));
        QVERIFY(download);
        clickWidget(download);
        QTRY_VERIFY(f.nav->isDialogOpen());
        QVERIFY(desktopLoadedForPicture(f.root.get()));
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/course_detail_quality_picker.png")));
        // The picker is closed, and its closing awaited, so that it does not cover the last
        // picture.
        clickWidget(f.root->findChild<QWidget *>(QStringLiteral("videoQualityClose")));
        QTRY_VERIFY(!f.nav->isDialogOpen());

        // The same screen is narrowed from 1920 pixels instead of being built anew, so its
        // pictures have to be waited for once more.
        f.root->resize(940, 720);
        QTRY_VERIFY(desktopHeroPicturesShown(screen));
        QVERIFY(desktopLoadedForPicture(f.root.get()));
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/course_detail_narrow_940x720.png")));
    }
};

KESTOVAR_TEST(CourseDetailGrabTest)

#include "course_detail_grab_test.moc"
