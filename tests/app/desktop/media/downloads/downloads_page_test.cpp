/*
 * Checks the Downloads page from its pure list functions up to clicks in a running shell. The
 * first tests feed rows made in memory through item building, search and grouping, and build
 * single task tiles. The later ones mostly save offline files, open the page with PageFixture,
 * which reloads it once, and then act through widgets or by setting the controller's list of live
 * tasks. Files must be saved before the page is opened, since they are picked up by that reload.
 * Times are offsets from one fixed moment, because the order by newest file decides which card,
 * folder or tile comes first.
 */
#include "library_files_support.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/media/desktop_pdf_viewer.h"
#include "app/desktop/media/desktop_video_player.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/media/downloads/course_download_browser.h"
#include "app/desktop/media/downloads/desktop_downloads_page.h"
#include "platform/state/controller_registry.h"

#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTest>

namespace {

// Fixed so that the order of files depends only on the offsets given in each test.
const QDateTime kBase(QDate(2026, 3, 1), QTime(9, 0));

// The minutes are counted from kBase and may be negative for older files. The default path names
// no real file, which is enough for the list functions, as they work on the row's values.
OfflineFileMap row(const QString &title, const QString &course, const QString &topic, const QString &subTopic,
    int minutes = 0, const QString &path = QStringLiteral("/nowhere/file"))
{
    OfflineFileMap out;
    out.path = path;
    out.title = title;
    out.course = course;
    out.topic = topic;
    out.subTopic = subTopic;
    out.size = QStringLiteral("1.00 MB");
    out.modifiedAt = kBase.addSecs(minutes * 60);
    return out;
}

// The file name has underscores and an extension, and the course is fixed, so that tiles built
// from it have known title and status texts.
DownloadTaskView task(const QString &id, DownloadTaskState state, int progress)
{
    DownloadTaskView out;
    out.taskId = id;
    out.fileName = QStringLiteral("Sets_and_Logic_720p.mp4");
    out.packageTitle = QStringLiteral("Maths Foundation");
    out.status = state;
    out.progress = progress;
    return out;
}

QStringList titlesOf(const QList<DesktopDownloadItem> &items)
{
    QStringList out;
    for (const DesktopDownloadItem &item : items)
        out << item.title;
    return out;
}

// The shell's app with the Downloads page shown and its first reload over.
struct PageFixture {
    // Declared first, so the shell is built before the constructor body looks up the controller in
    // the registry and is destroyed after the fixture's own destructor has run.
    ShellFixture shell;
    DownloadedCoursesController *controller = nullptr;
    DesktopDownloadsPage *page = nullptr;
    QStringList snacks;

    PageFixture()
    {
        controller = ControllerRegistry::instance().find<DownloadedCoursesController>();
        // The presenter is static and its closure holds this fixture's address, so the destructor
        // has to clear it; otherwise a later snack would write into a destroyed list. The "ok " or
        // "error " prefix lets a test check the kind of snack together with its text.
        DownloadedCoursesController::setSnackPresenter([this](const QString &title, const QString &message, bool ok) {
            snacks << (ok ? "ok " : "error ") + title + " / " + message;
        });
    }
    ~PageFixture() { DownloadedCoursesController::setSnackPresenter(nullptr); }

    // Shows the page, gives the event loop a moment to lay it out and then waits for a full
    // reload, so the tests start with the saved files already listed.
    void open()
    {
        page = new DesktopDownloadsPage;
        shell.show(page, QStringLiteral("downloads"));
        QTest::qWait(20);
        reload();
    }
    void reload() { finishOrThrow(page->_refresh()); }
    int depth() const { return shell.nav->depth(); }
};

} // namespace

class DownloadsPageTest : public QObject
{
    Q_OBJECT
private slots:
    // A missing title falls back to "Video" or "PDF" by kind, a missing course to "Course", and a
    // missing topic or sub-topic to "General". A topic reading "null" counts as missing too, after
    // trimming and in any case, as "  NULL " does here. Topics are trimmed, so " Algebra " becomes
    // "Algebra".
    void itemDefaultsAndTimes()
    {
        OfflineFileMap missing;
        missing.topic = QStringLiteral("  NULL ");
        const DesktopDownloadItem video = DesktopDownloadItem::fromRow(missing, true);
        QCOMPARE(video.title, QStringLiteral("Video"));
        QCOMPARE(video.course, QStringLiteral("Course"));
        QCOMPARE(video.topic, QStringLiteral("General"));
        QCOMPARE(video.subTopic, QStringLiteral("General"));
        QCOMPARE(video.path, QString());
        QCOMPARE(video.modifiedAt, DesktopDownloads::unknownTime());
        QCOMPARE(DesktopDownloadItem::fromRow(missing, false).title, QStringLiteral("PDF"));
        // Present but empty stays empty.
        OfflineFileMap empty = row(QString(""), QString(""), QStringLiteral(" Algebra "), QString());
        QCOMPARE(DesktopDownloadItem::fromRow(empty, true).title, QString(""));
        QCOMPARE(DesktopDownloadItem::fromRow(empty, true).course, QString(""));
        QCOMPARE(DesktopDownloadItem::fromRow(empty, true).topic, QStringLiteral("Algebra"));

        // A file without a usable time sorts after every dated one.
        OfflineFileMap undated = row("Undated", "Maths", "A", "B");
        undated.modifiedAt = QDateTime();
        // The undated file is put first in the input so that its last place must come from the
        // sort. "Old" lies 9000 minutes, a little over six days, before the base time and still
        // comes ahead of it.
        const QList<DesktopDownloadItem> items = DesktopDownloads::allItems(
            { undated, row("Old", "Maths", "A", "B", -9000), row("New", "Maths", "A", "B", 5) }, {});
        QCOMPARE(titlesOf(DesktopDownloads::newestFirst(items)), QStringList({ "New", "Old", "Undated" }));
    }

    // Queries are trimmed and matched without regard to case against title, course, topic and
    // sub-topic. The match runs on the values after defaults are filled in, so " PDF " also finds
    // the untitled file, and "general" finds both the file without a topic and the one whose topic
    // reads "null". Size and path take no part.
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("empty keeps all") << "  " << QStringList { "Sets", "Ratios", "Notes pdf", "PDF", "Vectors" };
        QTest::newRow("title, any case") << "SETS" << QStringList { "Sets" };
        QTest::newRow("course") << "history" << QStringList { "Ratios" };
        QTest::newRow("topic") << "arith" << QStringList { "Ratios" };
        QTest::newRow("sub-topic") << "chapter 2" << QStringList { "Vectors" };
        QTest::newRow("untitled PDFs and pdf in any field") << " PDF " << QStringList { "Notes pdf", "PDF" };
        QTest::newRow("missing topic reads General") << "general" << QStringList { "PDF", "Vectors" };
        QTest::newRow("size and path are not searched") << "1.00 mb" << QStringList {};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, titles);
        OfflineFileMap untitled = row("x", "Maths", QString(), QString());
        // row takes a title as its first argument; setting a null string afterwards is what makes
        // the item fall back to "PDF".
        untitled.title = QString();
        // Videos come first and PDFs second, and filtering keeps this order, which is why the
        // expected lists can be compared as they are.
        const QList<DesktopDownloadItem> items = DesktopDownloads::allItems(
            { row("Sets", "Maths", "Algebra", "Basics"), row("Ratios", "History of Maths", "Arithmetic", "Basics") },
            { row("Notes pdf", "Maths", "Algebra", "Basics"), untitled,
                row("Vectors", "Physics", "null", "Chapter 2") });
        QCOMPARE(titlesOf(DesktopDownloads::filterItems(items, query)), titles);
    }

    // Groups are ordered by their newest file at each level. Maths has its newest at minute 9 and
    // "maths " at minute 2. Inside Maths, Geometry (9) comes before Algebra (4) and General (3),
    // and inside Algebra, Logic (4) before Sets (1).
    void courseFoldersTopicsAndCounts()
    {
        const QList<DesktopDownloadItem> items = DesktopDownloads::allItems(
            { row("A1", "Maths", "Algebra", "Sets", 1), row("A2", "Maths", "Algebra", "Logic", 4),
                row("G1", "Maths", "Geometry", "Lines", 9), row("M1", "maths ", "Algebra", "Sets", 2) },
            { row("P1", "Maths", " null ", "", 3) });
        const QList<DesktopDownloadCourse> folders = DesktopDownloads::courseGroups(items);
        // Exact names: "maths " is a folder of its own; the folder with the newest file comes first.
        QCOMPARE(folders.size(), 2);
        QCOMPARE(folders[0].title, QStringLiteral("Maths"));
        QCOMPARE(folders[1].title, QStringLiteral("maths "));
        const DesktopDownloadCourse &maths = folders[0];
        // Newest first across both kinds: minutes 9, 4, 3 and 1, with the PDF P1 between the
        // videos.
        QCOMPARE(titlesOf(maths.items), QStringList({ "G1", "A2", "P1", "A1" }));
        QCOMPARE(maths.videoCount(), 3);
        QCOMPARE(maths.pdfCount(), 1);
        const QList<DesktopDownloadTopic> topics = maths.topics();
        QStringList topicTitles;
        for (const DesktopDownloadTopic &topic : topics)
            topicTitles << topic.title;
        QCOMPARE(topicTitles, QStringList({ "Geometry", "Algebra", "General" }));
        QCOMPARE(maths.topicCount(), 3);
        // Counted over all topics of the folder: Lines, Logic, Sets and General. P1's empty
        // sub-topic becomes General here, unlike an empty title or course, which stays empty.
        QCOMPARE(maths.subTopicCount(), 4);
        QCOMPARE(topics[1].subTopics()[0].title, QStringLiteral("Logic"));
        QCOMPARE(topics[2].subTopics()[0].title, QStringLiteral("General"));
        // A group without items gives the unknown time, the same value undated files carry, rather
        // than failing on an empty list.
        QCOMPARE(DesktopDownloadGroup().latest(), DesktopDownloads::unknownTime());
    }

    // The percentage is clamped to 0 to 100 before it is shown: 150 reads as 100% and -7 as 0. At
    // 0 the number is left out, which leaves two spaces before the dash. The bar is indeterminate
    // only at 0 and only for running, queued or paused tasks; the same three states get the close
    // icon, while failed, cancelled and unknown ones do not.
    void taskTiles_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("progress");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("indeterminate");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("closeIcon");
        QTest::newRow("running, no amount yet")
            << int(DownloadTaskState::running) << 0 << "Downloading  - Maths Foundation" << true << 0 << true;
        QTest::newRow("running at 42") << int(DownloadTaskState::running) << 42 << "Downloading 42% - Maths Foundation"
                                       << false << 42 << true;
        QTest::newRow("queued") << int(DownloadTaskState::queued) << 0 << "Waiting  - Maths Foundation" << true << 0
                                << true;
        QTest::newRow("paused at 0") << int(DownloadTaskState::paused) << 0 << "Paused  - Maths Foundation" << true << 0
                                     << true;
        QTest::newRow("failed above 100")
            << int(DownloadTaskState::failed) << 150 << "Failed 100% - Maths Foundation" << false << 100 << false;
        QTest::newRow("failed below 0") << int(DownloadTaskState::failed) << -7 << "Failed  - Maths Foundation" << false
                                        << 0 << false;
        QTest::newRow("cancelled") << int(DownloadTaskState::cancelled) << 0 << "Cancelled  - Maths Foundation" << false
                                   << 0 << false;
        QTest::newRow("unknown") << int(DownloadTaskState::undefined) << 3 << "Unknown 3% - Maths Foundation" << false
                                 << 3 << false;
    }
    void taskTiles()
    {
        QFETCH(int, state);
        QFETCH(int, progress);
        QFETCH(QString, status);
        QFETCH(bool, indeterminate);
        QFETCH(int, shown);
        QFETCH(bool, closeIcon);
        const DownloadTaskView row = task("t1", DownloadTaskState(state), progress);
        QList<DownloadTaskView> dismissed;
        // Built on its own, outside the page, with nullptr in second place; such a tile has no
        // retry button, whereas a failed task on the page's issues tab does.
        DesktopDownloadsPage::TaskTile tile(row, nullptr, [&](const DownloadTaskView &r) { dismissed << r; });
        // Underscores become spaces and the extension stays.
        QCOMPARE(tile.titleText(), QStringLiteral("Sets and Logic 720p.mp4"));
        QCOMPARE(tile.statusText(), status);
        QCOMPARE(tile.bar()->isIndeterminate(), indeterminate);
        QCOMPARE(tile.bar()->percent(), shown);
        QCOMPARE(tile.dismissIsClose(), closeIcon);
        QCOMPARE(tile.bar()->color(), closeIcon ? desktopToneForeground(DesktopTone::brand) : QColor(0xBE2530));
        QVERIFY(!tile.retryButton());
        tile.dismissButton()->click();
        QCOMPARE(dismissed.size(), 1);
        // The callback gets the task as it was given, with its raw progress, so the clamping
        // touches only what is drawn.
        QCOMPARE(dismissed[0], row);
    }

    // With nothing saved, the summary and the three tabs show a real 0 instead of leaving the
    // count out, and each tab has its own empty state. The names in the list stand in the order of
    // the tab indexes.
    void emptyLibrary()
    {
        PageFixture f;
        f.open();
        DesktopDownloadsPage *page = f.page;
        QCOMPARE(page->summary()->statusText(), QStringLiteral("Your downloaded videos and PDFs"));
        QCOMPARE(page->summary()->metric("Videos"), QStringLiteral("0"));
        QCOMPARE(page->summary()->metric("PDFs"), QStringLiteral("0"));
        QCOMPARE(page->summary()->metric("Storage"), QStringLiteral("0 MB"));
        QVERIFY(!page->activityPanel()->isVisible());
        for (int tab = 0; tab < 3; ++tab)
            QCOMPARE(page->chip(tab)->count(), std::optional<int>(0));
        QVERIFY(page->chip(0)->selected());
        QVERIFY(page->shownEmptyState());
        QCOMPARE(page->shownEmptyState()->accessibleName(), QStringLiteral("No downloaded courses"));
        const QStringList texts = visibleTexts(page);
        QVERIFY(texts.contains("Download Library"));
        QVERIFY(texts.contains("Downloaded videos and PDFs will appear as course folders."));
        const QStringList empties { "No downloaded courses", "No recent downloads", "No download issues" };
        for (int tab = 0; tab < 3; ++tab) {
            clickWidget(page->chip(tab));
            QVERIFY(page->chip(tab)->selected());
            QCOMPARE(page->shownEmptyState()->accessibleName(), empties[tab]);
        }
    }

    // Progress arrives often, so an update must not rebuild the page. Comparing widget pointers
    // shows that the course cards and the tile of a running task are the same objects after each
    // update, and the scroll value shows that the user's place in the list is kept.
    void liveTasksChangeOnlyTheirRows()
    {
        PageFixture f;
        for (int i = 0; i < 24; ++i)
            saveOfflineFile(true, QStringLiteral("Course %1").arg(i), "Topic", "Part",
                QStringLiteral("Lesson %1").arg(i), kBase.addSecs(i * 60));
        // Goes into Course 0, which already has a file, so the page still shows 24 cards. Its path
        // is kept to show at the end that the file is still there.
        const QString kept = saveOfflineFile(true, "Course 0", "Topic", "Part", "Kept", kBase);
        f.open();
        DesktopDownloadsPage *page = f.page;
        QCOMPARE(page->courseCards().size(), 24);
        const QList<DesktopDownloadsPage::CourseCard *> cards = page->courseCards();
        QScrollBar *scroll = page->scrollArea()->verticalScrollBar();
        // The scroll range is known only after layout. A value set earlier would be cut to the
        // range of that moment, and the later check for 180 would say nothing.
        QVERIFY(QTest::qWaitFor([&] { return scroll->maximum() > 200; }));
        scroll->setValue(180);

        f.controller->downloadTasks.set(
            { task("a", DownloadTaskState::running, 0), task("b", DownloadTaskState::queued, 0) });
        // Visibility is asked relative to the page, so the result does not depend on whether the
        // window itself is shown.
        QVERIFY(page->activityPanel()->isVisibleTo(page));
        // The wording is fixed and has no plural form; only the number changes. It counts the
        // running and the queued task alike.
        QCOMPARE(page->summary()->statusText(), QStringLiteral("2 video download in progress"));
        QCOMPARE(page->activityTiles().size(), 2);
        DesktopDownloadsPage::TaskTile *running = page->activityTiles()[0];
        QVERIFY(running->bar()->isIndeterminate());

        for (int percent : { 5, 42, 77 }) {
            f.controller->downloadTasks.set(
                { task("a", DownloadTaskState::running, percent), task("b", DownloadTaskState::queued, 0) });
            QCOMPARE(page->activityTiles()[0], running);
            QCOMPARE(running->statusText(), QStringLiteral("Downloading %1% - Maths Foundation").arg(percent));
        }
        QCOMPARE(page->courseCards(), cards);
        QCOMPARE(scroll->value(), 180);

        // The download fails: it leaves the panel and counts as an issue.
        f.controller->downloadTasks.set(
            { task("a", DownloadTaskState::failed, 150), task("b", DownloadTaskState::queued, 0) });
        QCOMPARE(page->activityTiles().size(), 1);
        QCOMPARE(page->summary()->statusText(), QStringLiteral("1 video download in progress"));
        QCOMPARE(page->chip(DesktopDownloadsPage::issues)->count(), std::optional<int>(1));
        // The issue tiles are looked at with their own tab selected, as the failed task has left
        // the activity panel by now.
        clickWidget(page->chip(DesktopDownloadsPage::issues));
        QCOMPARE(page->issueTiles().size(), 1);
        DesktopDownloadsPage::TaskTile *issue = page->issueTiles()[0];
        QCOMPARE(issue->statusText(), QStringLiteral("Failed 100% - Maths Foundation"));
        QVERIFY(issue->retryButton());
        QVERIFY(!issue->dismissIsClose());
        QCOMPARE(issue->bar()->percent(), 100);

        // Dismissing goes through the controller and never touches a saved file.
        f.controller->downloadTasks.set({ task("a", DownloadTaskState::failed, 150) });
        issue->dismissButton()->click();
        // The tile does not have to be gone when click returns, so this waits for the controller's
        // new list to reach the page. The queued task was dropped from the list just before, which
        // is why the activity panel must be hidden as well.
        QVERIFY(QTest::qWaitFor([&] { return page->issueTiles().isEmpty(); }));
        QVERIFY(!page->activityPanel()->isVisibleTo(page));
        QCOMPARE(page->shownEmptyState()->accessibleName(), QStringLiteral("No download issues"));
        QVERIFY(QFile::exists(kept));
    }

    // Every fifth of the 25 files is a PDF: 0, 5, 10, 15 and 20, which gives 5 PDFs and 20 videos.
    // Files 0 to 11 belong to Polity and the rest to Economy. The recent tab stops at 20 files, so
    // it runs from File 24 down to File 5.
    void recentLimitSearchAndMetrics()
    {
        PageFixture f;
        for (int i = 0; i < 25; ++i)
            saveOfflineFile(i % 5 != 0, i < 12 ? "Polity" : "Economy", "Topic", "Part",
                QStringLiteral("File %1").arg(i), kBase.addSecs(i * 3600));
        f.open();
        DesktopDownloadsPage *page = f.page;
        // A cancelled task counts as an issue, so the issues tab has a count of 1 that does not
        // come from the saved files.
        f.controller->downloadTasks.set({ task("x", DownloadTaskState::cancelled, 0) });
        QCOMPARE(page->chip(DesktopDownloadsPage::courses)->count(), std::optional<int>(2));
        QCOMPARE(page->chip(DesktopDownloadsPage::recent)->count(), std::optional<int>(20));
        clickWidget(page->chip(DesktopDownloadsPage::recent));
        const QList<DesktopDownloadsPage::FileCard *> cards = page->recentCards();
        QCOMPARE(cards.size(), 20);
        QCOMPARE(cards.first()->titleText(), QStringLiteral("File 24"));
        QCOMPARE(cards.last()->titleText(), QStringLiteral("File 5"));
        QCOMPARE(cards.first()->subtitleText(), QStringLiteral("Economy  \u2022  Topic  \u2022  Part"));
        QCOMPARE(cards.first()->metaText(), QStringLiteral("0.00 MB"));
        QCOMPARE(page->summary()->metric("Videos"), QStringLiteral("20"));
        QCOMPARE(page->summary()->metric("PDFs"), QStringLiteral("5"));

        // Typed key by key, as a user would. The search narrows the course and recent tabs and
        // their counts, while the issue count and the library totals in the summary stay as they
        // were. The text also survives a change of tab.
        QTest::keyClicks(page->searchBox(), "no such file");
        QCOMPARE(page->chip(DesktopDownloadsPage::courses)->count(), std::optional<int>(0));
        QCOMPARE(page->chip(DesktopDownloadsPage::recent)->count(), std::optional<int>(0));
        QCOMPARE(page->shownEmptyState()->accessibleName(), QStringLiteral("No recent downloads"));
        clickWidget(page->chip(DesktopDownloadsPage::courses));
        QCOMPARE(page->shownEmptyState()->accessibleName(), QStringLiteral("No downloaded courses"));
        QCOMPARE(page->searchBox()->text(), QStringLiteral("no such file"));
        QCOMPARE(page->chip(DesktopDownloadsPage::issues)->count(), std::optional<int>(1));
        QCOMPARE(page->summary()->metric("Videos"), QStringLiteral("20"));

        page->searchBox()->setText(QStringLiteral("polity"));
        QCOMPARE(page->courseCards().size(), 1);
        // Polity holds files 0 to 11, of which 0, 5 and 10 are PDFs, leaving 9 videos. The query
        // in lower case still matches the folder name.
        QCOMPARE(page->courseCards()[0]->countsText(), QStringLiteral("9 videos - 3 PDFs"));
    }

    // The files are saved one minute apart, so the recent tab lists Gone at index 0, Lok Sabha at
    // 1 and Rajya Sabha notes at 2; the clicks below rely on these places.
    void openingSavedFiles()
    {
        PageFixture f;
        const QString pdf = saveOfflineFile(false, "Polity", "Parliament", "Houses", "Rajya Sabha notes", kBase);
        const QString video = saveOfflineFile(true, "Polity", "Parliament", "Houses", "Lok Sabha", kBase.addSecs(60));
        const QString gone = saveOfflineFile(true, "Polity", "Parliament", "Houses", "Gone", kBase.addSecs(120));
        f.open();
        DesktopDownloadsPage *page = f.page;
        clickWidget(page->chip(DesktopDownloadsPage::recent));
        QCOMPARE(page->recentCards().size(), 3);

        // Deleted outside the app: the snack shows and the card stays until the next reload.
        QVERIFY(QFile::remove(gone));
        // The navigation depth before the click; an unchanged depth afterwards shows that no page
        // was opened.
        const int depth = f.depth();
        clickWidget(page->recentCards()[0]);
        QCOMPARE(f.snacks,
            QStringList { "error File missing / This offline file is no longer available. Please re-download it." });
        QCOMPARE(page->recentCards().size(), 3);
        QCOMPARE(f.depth(), depth);

        // Nothing at all for an empty path; nothing opened from outside the library.
        f.snacks.clear();
        DesktopDownloadItem item;
        item.isVideo = true;
        // With an empty path the call returns without even a snack, as there is no file to report
        // on.
        DesktopDownloadsPage::_openDownloadItem(item);
        QVERIFY(f.snacks.isEmpty());
        // A file that does exist but lies outside the library. Existence alone is not enough: one
        // snack is shown and no page opens.
        QTemporaryFile outside;
        QVERIFY(outside.open());
        item.path = outside.fileName();
        DesktopDownloadsPage::_openDownloadItem(item);
        QCOMPARE(f.snacks.size(), 1);
        QCOMPARE(f.depth(), depth);

        clickWidget(page->recentCards()[2]);
        auto *viewer = qobject_cast<DesktopPdfViewerScreen *>(f.shell.nav->currentPage());
        QVERIFY(viewer);
        // The viewer gets the path on disk and an empty url, so the notes are read from the saved
        // file. Titles and topics come from the item.
        QCOMPARE(viewer->localPath, std::optional<QString>(pdf));
        QCOMPARE(viewer->url, QString());
        QCOMPARE(viewer->title, QStringLiteral("Rajya Sabha notes"));
        QCOMPARE(viewer->courseName, QStringLiteral("Polity"));
        QCOMPARE(viewer->topicName, std::optional<QString>("Parliament"));
        QCOMPARE(viewer->subTopicName, QStringLiteral("Houses"));
        // Returns to the Downloads page, whose cards are clicked again below; the short wait lets
        // the change of page settle first.
        f.shell.nav->back();
        QTest::qWait(20);

        clickWidget(page->recentCards()[1]);
        auto *player = qobject_cast<DesktopVideoPlayerScreen *>(f.shell.nav->currentPage());
        QVERIFY(player);
        QCOMPARE(player->origin, DesktopLessonOrigin::offlineLibrary);
        QCOMPARE(player->plan().kind, DesktopPlaybackKind::offlineFile);
        QCOMPARE(player->plan().source.uri, QUrl::fromLocalFile(video));
        // An offline lesson has the id 0, zero package and sub-topic ids and no known length. It
        // counts as bought and carries no watermark, while its title is that of the saved file.
        QCOMPARE(player->lesson.id, std::optional<qint64>(0));
        QCOMPARE(player->lesson.title, std::optional<QString>("Lok Sabha"));
        QVERIFY(!player->lesson.watermark_enabled);
        QCOMPARE(player->lesson.video_platform, std::optional<QString>("direct"));
        QCOMPARE(player->lesson.purchase_or_not, std::optional<bool>(true));
        QCOMPARE(player->packageId, 0);
        QCOMPARE(player->subtopicId, 0);
        QCOMPARE(player->durationSeconds, 0);
    }

    void courseBrowser()
    {
        PageFixture f;
        saveOfflineFile(true, "Maths", "Algebra", "Sets", "Sets 1", kBase.addSecs(60));
        saveOfflineFile(true, "Maths", "Algebra", "Logic", "Logic 1", kBase.addSecs(300));
        saveOfflineFile(false, "Maths", "Algebra", "Logic", "Logic notes", kBase.addSecs(240));
        saveOfflineFile(true, "Maths", "Geometry", "Lines", "Lines 1", kBase.addSecs(120));
        const QString notes = saveOfflineFile(false, "Maths", "Geometry", "Angles", "Angle notes", kBase.addSecs(30));
        f.open();
        DesktopDownloadsPage *page = f.page;
        QCOMPARE(page->courseCards().size(), 1);
        QCOMPARE(page->courseCards()[0]->countsText(), QStringLiteral("3 videos - 2 PDFs"));
        clickWidget(page->courseCards()[0]);
        // The browser is a dialog inside the shell's own window, so it is found among the children
        // of the root widget.
        auto *browser = f.shell.root->findChild<CourseDownloadBrowser *>();
        QVERIFY(browser);
        QVERIFY(f.shell.nav->isDialogOpen());
        QCOMPARE(browser->size(), QSize(820, 660)); // 720 high window less 30 on each side
        QCOMPARE(browser->headerCounts(), QStringLiteral("2 topics - 4 subtopics - 3 videos - 2 PDFs"));
        QCOMPARE(browser->selectedTopic(), std::optional<QString>("Algebra"));
        QCOMPARE(browser->selectedSubTopic(), std::optional<QString>("Logic"));
        // One subtitle for each column: two topics, the two sub-topics of Algebra, and the two
        // files in Logic. They follow the selection, while the header counts the whole course.
        QCOMPARE(browser->columnSubtitles(), QStringList({ "2 available", "2 available", "2 saved files" }));
        QCOMPARE(browser->topicTiles()[0]->subtitle(), QStringLiteral("2 subtopics - 2 videos - 1 PDFs"));
        QVERIFY(browser->topicTiles()[0]->isSelectedTile());
        QCOMPARE(browser->fileTiles()[0]->title(), QStringLiteral("Logic 1"));
        QCOMPARE(browser->fileTiles()[1]->detail(), QStringLiteral("PDF - 0.00 MB"));

        clickWidget(browser->topicTiles()[1]);
        QCOMPARE(browser->selectedTopic(), std::optional<QString>("Geometry"));
        QCOMPARE(browser->selectedSubTopic(), std::optional<QString>("Lines"));
        QVERIFY(browser->topicTiles()[1]->isSelectedTile() && !browser->topicTiles()[0]->isSelectedTile());
        clickWidget(browser->subTopicTiles()[1]);
        QCOMPARE(browser->selectedSubTopic(), std::optional<QString>("Angles"));
        QCOMPARE(browser->fileTiles()[0]->title(), QStringLiteral("Angle notes"));
        // Clicking the sub-topic that is already selected must not rebuild the file column, so the
        // tile has to be the very same widget afterwards.
        const auto *kept = browser->fileTiles()[0];
        clickWidget(browser->subTopicTiles()[1]);
        QCOMPARE(browser->fileTiles()[0], kept);

        // Opening a file closes the dialog first and then shows the viewer as a page of the shell,
        // with the path of the chosen file.
        clickWidget(browser->fileTiles()[0]);
        QVERIFY(!f.shell.nav->isDialogOpen());
        auto *viewer = qobject_cast<DesktopPdfViewerScreen *>(f.shell.nav->currentPage());
        QVERIFY(viewer);
        QCOMPARE(viewer->localPath, std::optional<QString>(notes));
    }

    // One file has a null topic and sub-topic, the other a sub-topic reading "null"; both end up
    // under General, so there is one topic and one sub-topic. The browser is opened directly here,
    // without the Downloads page.
    void browserOfFilesWithoutTopics()
    {
        ShellFixture f;
        OfflineFileMap older = row("Older", "Maths", QString(), QString(), 1);
        // The size is present but empty, so the detail line keeps its separator with nothing after
        // it: "PDF - ".
        older.size = QString("");
        const QList<DesktopDownloadCourse> folders = DesktopDownloads::courseGroups(
            DesktopDownloads::allItems({ row("Newer", "Maths", QString(), "null", 5) }, { older }));
        CourseDownloadBrowser *browser = CourseDownloadBrowser::open(folders[0], nullptr);
        QVERIFY(browser);
        QCOMPARE(browser->headerCounts(), QStringLiteral("1 topics - 1 subtopics - 1 videos - 1 PDFs"));
        QCOMPARE(browser->selectedTopic(), std::optional<QString>("General"));
        QCOMPARE(browser->selectedSubTopic(), std::optional<QString>("General"));
        QCOMPARE(browser->fileTiles().size(), 2);
        QCOMPARE(browser->fileTiles()[0]->title(), QStringLiteral("Newer"));
        QCOMPARE(browser->fileTiles()[1]->detail(), QStringLiteral("PDF - "));
        clickWidget(f.root->findChild<QWidget *>("courseDownloadsClose"));
        QVERIFY(!f.nav->isDialogOpen());

        // A course without files has no topic to select on opening; the browser must still open,
        // show its empty text and count zero everywhere.
        CourseDownloadBrowser *empty = CourseDownloadBrowser::open(DesktopDownloadCourse {}, nullptr);
        QVERIFY(findByText(empty, "No offline lessons"));
        QCOMPARE(empty->headerCounts(), QStringLiteral("0 topics - 0 subtopics - 0 videos - 0 PDFs"));
    }
};

KESTOVAR_TEST(DownloadsPageTest)

#include "downloads_page_test.moc"
