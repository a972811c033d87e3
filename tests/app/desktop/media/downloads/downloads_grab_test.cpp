/*
 * Fills a temporary library with sample lessons, opens the desktop shell on it and saves pictures
 * of the downloads page at two window sizes. The saved files come first, so the page's first load
 * finds them; the sample transfers go into the ledger only after that load has shown its courses.
 * grabAll then walks the tabs and the course dialog, and puts the page back so that it can run
 * again at the next size. The checks on the way only make sure that each picture shows the full
 * data, as the pictures themselves are not compared with anything.
 */
#include "desktop_grab_scope.h"
#include "layout_checks.h"
#include "library_files_support.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/media/downloads/desktop_downloads_page.h"
#include "app/desktop/media/downloads/downloads_ledger.h"
#include "app/desktop/shell/desktop_shell.h"
#include "platform/state/controller_registry.h"

#include <QTest>

namespace {

// One saved file. An empty topic and subTopic mean that the file belongs to the course directly.
// The course names matter beyond the pictures: grabPages waits for one card for each distinct
// name, four in all, so a lesson of a new course changes that count.
struct Lesson {
    const char *course;
    const char *topic;
    const char *subTopic;
    const char *title;
    bool video;
};

// About thirty saved files of four courses, the way a student's library grows.
const Lesson kLessons[] = {
    { "UPSC Prelims Foundation 2026", "Indian Polity", "Parliament", "Lok Sabha and Rajya Sabha", true },
    { "UPSC Prelims Foundation 2026", "Indian Polity", "Parliament", "Money bills explained", true },
    { "UPSC Prelims Foundation 2026", "Indian Polity", "Parliament", "Parliament notes", false },
    { "UPSC Prelims Foundation 2026", "Indian Polity", "Judiciary", "Supreme Court powers", true },
    { "UPSC Prelims Foundation 2026", "Indian Polity", "Judiciary", "Judicial review notes", false },
    { "UPSC Prelims Foundation 2026", "Modern History", "Revolt of 1857", "Causes of the revolt", true },
    { "UPSC Prelims Foundation 2026", "Modern History", "Revolt of 1857", "Leaders and centres", true },
    { "UPSC Prelims Foundation 2026", "Modern History", "Gandhian era", "Non-cooperation movement", true },
    { "UPSC Prelims Foundation 2026", "Modern History", "Gandhian era", "Timeline 1915 to 1947", false },
    { "UPSC Prelims Foundation 2026", "Geography", "Monsoon", "How the monsoon works", true },
    { "Quantitative Aptitude Shortcuts and Practice Sets", "Arithmetic", "Percentages", "Percentage tricks", true },
    { "Quantitative Aptitude Shortcuts and Practice Sets", "Arithmetic", "Percentages", "Practice set 1", false },
    { "Quantitative Aptitude Shortcuts and Practice Sets", "Arithmetic", "Ratios", "Ratio and proportion", true },
    { "Quantitative Aptitude Shortcuts and Practice Sets", "Arithmetic", "Time and work", "Pipes and cisterns", true },
    { "Quantitative Aptitude Shortcuts and Practice Sets", "Algebra", "Equations", "Linear equations", true },
    { "Quantitative Aptitude Shortcuts and Practice Sets", "Algebra", "Equations", "Quadratic equations", true },
    { "Quantitative Aptitude Shortcuts and Practice Sets", "Algebra", "Equations", "Formula sheet", false },
    { "Quantitative Aptitude Shortcuts and Practice Sets", "Data interpretation", "Charts", "Bar and pie charts",
        true },
    { "Current Affairs Monthly", "", "", "March 2026 round-up", true },
    { "Current Affairs Monthly", "", "", "March 2026 capsule", false },
    { "Current Affairs Monthly", "", "", "February 2026 round-up", true },
    { "Current Affairs Monthly", "", "", "February 2026 capsule", false },
    { "Current Affairs Monthly", "", "", "January 2026 round-up", true },
    { "Tamil Nadu PSC Group 2", "Tamil eligibility", "Grammar", "Ilakkanam part 1", true },
    { "Tamil Nadu PSC Group 2", "Tamil eligibility", "Grammar", "Ilakkanam part 2", true },
    { "Tamil Nadu PSC Group 2", "Tamil eligibility", "Literature", "Sangam literature", true },
    { "Tamil Nadu PSC Group 2", "General studies", "History of Tamil Nadu", "Cholas and Pandyas", true },
    { "Tamil Nadu PSC Group 2", "General studies", "History of Tamil Nadu", "Chapter notes", false },
    { "Tamil Nadu PSC Group 2", "General studies", "Unit 8", "Thirukkural", true },
    { "Tamil Nadu PSC Group 2", "General studies", "Unit 8", "Unit 8 question bank with answers", false },
};

// A transfer as the ledger keeps it.
struct Transfer {
    const char *id;
    const char *fileName;
    const char *status;
    int progress;
};

// One transfer for each state the pictures should show. The number of rows is checked as 4 in both
// grabAll and grabPages, and grabPages names local_a again to give it a token, so a change here
// must be made there too.
const Transfer kTransfers[] = {
    { "local_a", "Constitution_day_special_720p.mp4", "downloading", 64 },
    { "local_b", "Preamble_explained_480p.mp4", "queued", 0 },
    { "local_c", "Emergency_provisions_720p.mp4", "failed", 37 },
    { "local_d", "Federalism_in_practice_360p.mp4", "cancelled", 0 },
};

// Expects the library and the transfers to be in place. It ends on the courses tab with the dialog
// closed, the state in which the next call can begin. The size only goes into the file names; the
// caller resizes the window.
void grabAll(ShellFixture &f, DesktopShell *shell, const QString &folder, const QString &size)
{
    auto *page = shell->findChild<DesktopDownloadsPage *>();
    QVERIFY(page);
    const auto *controller = ControllerRegistry::instance().find<DownloadedCoursesController>();
    // A failed check leaves only this lambda, so grabAll goes on to the next tab while the test is
    // already marked failed.
    auto save = [&](const QString &name) {
        QVERIFY(LayoutChecks::settleForPicture(f.root.get()));
        // The page's reloads keep the transfers (they read them from the ledger).
        QCOMPARE(controller->downloadTasks.value().size(), 4);
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/downloads_%1_%2.png").arg(name, size)));
    };
    page->_setTab(DesktopDownloadsPage::courses);
    save(QStringLiteral("courses"));
    page->_setTab(DesktopDownloadsPage::recent);
    save(QStringLiteral("recent"));
    page->_setTab(DesktopDownloadsPage::issues);
    save(QStringLiteral("issues"));
    page->_setTab(DesktopDownloadsPage::courses);
    // The cards must have their final places before one is clicked, and the tab has only just been
    // switched.
    QVERIFY(LayoutChecks::settle(f.root.get()));
    clickWidget(page->courseCards()[0]);
    save(QStringLiteral("browser"));
    f.nav->closeDialog(f.root->findChild<QWidget *>(QStringLiteral("courseDownloadsDialog")));
    // Waits for the dialog to be gone, or it would still cover the page in the pictures of the
    // next size.
    QTRY_VERIFY(!f.nav->isDialogOpen());
}

} // namespace

// Pictures of the Downloads page and its course browser for a look by eye: set KESTOVAR_GRAB_DIR.
class DownloadsGrabTest : public QObject
{
    Q_OBJECT
private slots:
    void grabPages()
    {
        const QString folder = grabFolder();
        if (folder.isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        ShellFixture f;
        DesktopGrabScope dressed(f.root.get());
        f.routePriming();
        // A fixed moment keeps the dates in the pictures the same from run to run.
        const QDateTime base(QDate(2026, 3, 20), QTime(18, 0));
        int minutes = 0;
        for (const Lesson &lesson : kLessons) {
            // The minutes add up over the loop, so each file is 37 minutes older than the one
            // before: the first is saved at 17:23, the second at 16:46, and the thirtieth, 1110
            // minutes back, at 23:30 the day before. Sorted by newest, the files therefore keep
            // the table's order. Videos get 180 KiB and other files 12 KiB, so their sizes differ
            // on the page.
            saveOfflineFile(lesson.video, lesson.course, lesson.topic, lesson.subTopic, lesson.title,
                base.addSecs(-60 * (minutes += 37)), QByteArray((lesson.video ? 180 : 12) * 1024, 'x'));
        }
        DesktopShell *shell = f.openShell();
        shell->_setIndex(5);
        // The page's own first loads: its four courses shown.
        auto *page = shell->findChild<DesktopDownloadsPage *>();
        QVERIFY(page);
        // Waits for the first load to finish before the ledger is changed below, so the two do not
        // overlap.
        QTRY_COMPARE(page->courseCards().size(), 4);
        auto *controller = ControllerRegistry::instance().find<DownloadedCoursesController>();
        // The transfers go where the page reads them from, so each of its reloads shows them too. The one
        // downloading has a running transfer's token; without one a reload reports it failed.
        for (const Transfer &transfer : kTransfers) {
            finishOrThrow(DownloadsLedger::instance().upsertDownloadMetadata(QString::fromLatin1(transfer.id),
                Json { { "contentType", "video" }, { "backend", DownloadedCoursesController::backendMarker },
                    { "fileName", transfer.fileName }, { "packageTitle", "UPSC Prelims Foundation 2026" },
                    { "status", transfer.status }, { "progress", std::to_string(transfer.progress) } }));
        }
        controller->downloadTokens[QStringLiteral("local_a")] = std::make_shared<DownloadCancelToken>();
        finishOrThrow(controller->refreshDownloadTasks());
        // The failed and cancelled transfers count as rows too, not just the running and the
        // queued one.
        QCOMPARE(controller->downloadTasks.value().size(), 4);
        grabAll(f, shell, folder, QStringLiteral("1280x720"));
        // The same shell, files and transfers serve both sizes; only the layout changes, and
        // grabAll lets it settle again before each picture.
        f.root->resize(1920, 1080);
        grabAll(f, shell, folder, QStringLiteral("1920x1080"));
    }
};

KESTOVAR_TEST(DownloadsGrabTest)

#include "downloads_grab_test.moc"
