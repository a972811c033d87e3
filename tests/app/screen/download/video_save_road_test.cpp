// A lesson video saved as a student does it from the paid lesson list: the row's save control, the
// quality sheet, the confirmation sheet, the notice that stays with its "View", a second save whose
// sheet the notice must not cover, and the Downloads page that "View" opens with its back button.

#include "downloads_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/app/app_hooks.h"
#include "app/context/app_routes.h"
#include "app/screen/download/download_video.h"
#include "app/screen/paid_courses/learn_widgets_lessons.h"
#include "app/screen/paid_courses/subject_list_details/subject_wise_video_list_paid_courses.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace {

Json ok(const Json &data)
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", "ok" }, { "data", data } };
}

// One bought video lesson with two download links.
Json lessonWithLinks(const FakeBackend &backend)
{
    const Json lesson { { "id", 7 }, { "title", "Sets and Logic" }, { "video_link", "https://vimeo.com/1" },
        { "video_platform", "vimeo" }, { "time", "PT2M" }, { "purchase_or_not", true },
        { "for_p_video_download", backend.url(QStringLiteral("media/sets_480.mp4")).toStdString() },
        { "five_p_video_download", backend.url(QStringLiteral("media/sets_720.mp4")).toStdString() } };
    return ok(Json { { "package_detail", Json { { "id", 1 } } },
        { "playlist", Json { { "data", Json::array({ lesson }) }, { "total", 1 } } } });
}

LessonListInputs inputs()
{
    LessonListInputs in;
    in.packageId = 1;
    in.topicId = 2;
    in.subTopicId = 5;
    in.subTopicTitle = QStringLiteral("Sets");
    in.packageTitle = QStringLiteral("Maths");
    in.topicTitle = QStringLiteral("Algebra");
    return in;
}

QList<LearnQualityOption *> shownOptions(const QWidget *root)
{
    QList<LearnQualityOption *> out;
    for (LearnQualityOption *option : root->findChildren<LearnQualityOption *>()) {
        if (option->isVisible())
            out << option;
    }
    return out;
}

// Whatever lies at the middle of the widget, as the window shows it, is the widget (or a part of it).
bool reachable(QWidget *root, QWidget *widget)
{
    QWidget *hit = root->childAt(widget->mapTo(root, widget->rect().center()));
    return hit && (hit == widget || widget->isAncestorOf(hit));
}

} // namespace

class VideoSaveRoadTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        // The program's own routes again.
        installAppHooks();
    }

    void savingALessonVideo()
    {
        DownloadsFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        f.backend.onJson("POST", QStringLiteral("/api/video-package-detail-get"), lessonWithLinks(f.backend));
        f.backend.on("HEAD", QStringLiteral("/media/sets_480.mp4"), FakeResponse::text(QByteArray(), 200, "video/mp4"));
        // The Downloads route reads only the argument it is given: a wrong name would hide the back button.
        QList<QVariantMap> downloadsOpened;
        AppRoutes::setBuilder([&downloadsOpened](const QString &name, const QVariantMap &arguments) -> QWidget * {
            if (name != QLatin1String("DownloadVideo"))
                return nullptr;
            downloadsOpened << arguments;
            return new DownloadVideo(arguments.value(QStringLiteral("showBack"), false).toBool());
        });
        auto *screen = new SubjectWiseVideoListPaidCourses(inputs());
        f.open(screen, QStringLiteral("SubjectWiseVideoListPaidCourses"));
        QTRY_COMPARE(screen->rows().size(), 1);
        LessonRow *row = screen->rows().first();
        QCOMPARE(row->saveState(), SaveState::idle);
        QVERIFY(row->saveIcon());

        QCOMPARE(row->saveIcon()->accessibleName(), QStringLiteral("Save for offline: Sets and Logic"));
        // Reached by keyboard: the place stays on the row's save control through both sheets and the
        // row's rebuild for the save that started.
        row->saveIcon()->setFocus(Qt::TabFocusReason);

        // A lesson without notes goes straight to the qualities, 480p first and recommended.
        clickWidget(row->saveIcon());
        QTRY_VERIFY(visibleTexts(f.root.get()).contains(QStringLiteral("Choose video quality")));
        QVERIFY(visibleTexts(f.root.get()).contains(QStringLiteral("Saved videos play only inside the Kestovar app.")));
        QList<LearnQualityOption *> options = shownOptions(f.root.get());
        QCOMPARE(options.size(), 2);
        clickWidget(options.first());
        QTRY_VERIFY(visibleTexts(f.root.get()).contains(QStringLiteral("Save for offline?")));
        auto *save = qobject_cast<QAbstractButton *>(findByText(f.root.get(), QStringLiteral("Save video")));
        QVERIFY(save);
        clickWidget(save);
        QVERIFY(f.waitForNotice(QStringLiteral("Download started in background. Track it from Downloads tab.")));
        QCOMPARE(f.downloads.calls.filter(QStringLiteral("start ")),
            QStringList { QStringLiteral("start Sets_and_Logic_480p.mp4") });
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/media/sets_480.mp4")).size(), 1);
        QTRY_VERIFY(!f.nav->isDialogOpen());
        QTRY_VERIFY(f.messenger->isShowing());
        QVERIFY(f.messenger->currentAction());
        // Focus is back on the same lesson's save control (the fake library reports no progress).
        QTRY_COMPARE(screen->rows().size(), 1);
        QTRY_COMPARE(QApplication::focusWidget(), screen->rows().first()->saveIcon());
        QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Save for offline: Sets and Logic"));

        // The notice stays, but the next save's sheet keeps every choice within reach.
        QTRY_COMPARE(screen->rows().size(), 1);
        clickWidget(screen->rows().first()->saveIcon());
        QTRY_VERIFY(visibleTexts(f.root.get()).contains(QStringLiteral("Choose video quality")));
        QTRY_COMPARE(shownOptions(f.root.get()).size(), 2);
        options = shownOptions(f.root.get());
        for (LearnQualityOption *option : options)
            QTRY_VERIFY2(reachable(f.root.get(), option), qPrintable(option->accessibleName()));
        clickWidget(options.first());
        QTRY_VERIFY(visibleTexts(f.root.get()).contains(QStringLiteral("Save for offline?")));
        save = qobject_cast<QAbstractButton *>(findByText(f.root.get(), QStringLiteral("Save video")));
        QVERIFY(save);
        auto *cancel = qobject_cast<QAbstractButton *>(findByText(f.root.get(), QStringLiteral("Cancel")));
        QVERIFY(cancel);
        QTRY_VERIFY(reachable(f.root.get(), save));
        QVERIFY(reachable(f.root.get(), cancel));
        // Escape leaves the sheet; the notice is back over the list with its action.
        QTest::keyClick(save, Qt::Key_Escape);
        QTRY_VERIFY(!f.nav->isDialogOpen());
        QTRY_VERIFY(f.messenger->isShowing());
        QAbstractButton *view = f.messenger->currentAction();
        QVERIFY(view);
        QCOMPARE(view->text(), QStringLiteral("View"));
        QTRY_VERIFY(reachable(f.root.get(), view));

        clickWidget(view);
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("DownloadVideo"));
        QCOMPARE(downloadsOpened.size(), 1);
        QCOMPARE(downloadsOpened.first().value(QStringLiteral("showBack")), QVariant(true));
        auto *downloads = qobject_cast<DownloadVideo *>(f.nav->currentPage());
        QVERIFY(downloads);
        QVERIFY(downloads->showBack);
        QVERIFY(!f.messenger->isShowing());
        QCOMPARE(f.downloads.calls.filter(QStringLiteral("start ")).size(), 1);

        // Straight back to the list.
        QVERIFY(f.nav->back());
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("SubjectWiseVideoListPaidCourses"));
        QTRY_VERIFY(screen->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(20);
        QCOMPARE(screen->rows().size(), 1);
    }
};

KESTOVAR_TEST(VideoSaveRoadTest)
#include "video_save_road_test.moc"
