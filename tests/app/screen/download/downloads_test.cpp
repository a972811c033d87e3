// The phone Downloads screen and its folder screens: the item and size rules, the folders, the task
// rows, and what the screens show and call on the downloads controller.

#include "downloads_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/download/download_video.h"
#include "app/screen/download/offline_folders.h"
#include "app/screen/download/offline_parts.h"
#include "app/widget/kit/label.h"
#include "app/widget/lazy_column.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace OfflineRules;

namespace {

QList<OfflineItem> itemsOf(const QList<OfflineFileMap> &videos, const QList<OfflineFileMap> &pdfs = {})
{
    return _allItems(videos, pdfs);
}

QStringList titles(const QList<OfflineItem> &items)
{
    QStringList out;
    for (const OfflineItem &item : items)
        out << item.title;
    return out;
}

// Returns the first visible descendant of that name. Visibility matters because a page or tab can
// leave hidden widgets of the same name in the tree. Null means nothing is visible, so tests use
// it to check absence as well as presence.
QWidget *shown(const QWidget *root, const QString &name)
{
    for (QWidget *widget : root->findChildren<QWidget *>(name)) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Keeps the order findChildren gives, and the tests index into it: [0] is taken as the topmost
// card or row.
QList<QWidget *> allShown(const QWidget *root, const QString &name)
{
    QList<QWidget *> out;
    for (QWidget *widget : root->findChildren<QWidget *>(name)) {
        if (widget->isVisible())
            out << widget;
    }
    return out;
}

// The rows of the list shown (its cards are made as they scroll into view).
LazyColumn *rowsOf(const QWidget *root)
{
    // Null when no list is visible, because qobject_cast passes a null pointer through.
    return qobject_cast<LazyColumn *>(shown(root, QStringLiteral("offlineRows")));
}

// A missing label and a blank one both give an empty string, so compare against non-empty text
// when the label has to exist.
QString labelText(const QWidget *root, const QString &name)
{
    auto *label = qobject_cast<KitLabel *>(shown(root, name));
    return label ? label->text() : QString();
}

// Clicks the dialog button of that name once the dialog is up.
void answerDialog(const QWidget *root, const QString &button)
{
    // If the wait fails, the macro records the failure and leaves this helper, but the calling
    // test carries on with its next line.
    QTRY_VERIFY(shown(root, button));
    clickWidget(shown(root, button));
}

} // namespace

// Checks the rules as plain functions, with no window or controller. Qt Test runs the private
// slots as test functions and calls a slot ending in `_data` first, to fill the table that the
// slot without the suffix is run against row by row.
class OfflineRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void sizeToMb_data()
    {
        // The rows pin down how loosely a label is read. Digits and dots are joined across spaces,
        // so "1 2.5 MB" gives 12.5, and two dots make no number, so 0. The factor 1024 needs the
        // letters GB side by side in either case: "5. GB" is 5 x 1024 = 5120, while "3 G B" stays
        // 3.
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("megabytes");
        QTest::newRow("library label") << "12.50 MB" << 12.5;
        QTest::newRow("gigabytes") << "1.5 GB" << 1536.0;
        QTest::newRow("kilobytes count as megabytes") << "512 KB" << 512.0;
        QTest::newRow("lower-case unit") << "2 gb" << 2048.0;
        QTest::newRow("blank") << "   " << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("no number") << "big" << 0.0;
        QTest::newRow("two dots") << "1.2.3 MB" << 0.0;
        QTest::newRow("digits apart read as one number") << "1 2.5 MB" << 12.5;
        QTest::newRow("unit letters apart") << "3 G B" << 3.0;
        QTest::newRow("trailing dot") << "5. GB" << 5120.0;
    }
    void sizeToMb()
    {
        QFETCH(QString, label);
        QFETCH(double, megabytes);
        QCOMPARE(_sizeToMb(label), megabytes);
        // An absent label counts as 0, the same as a blank one.
        QCOMPARE(_sizeToMb(std::nullopt), 0.0);
    }

    void formatSize_data()
    {
        // The unit is chosen from the unrounded value. 1023.6 is below 1024, so it stays in MB and
        // rounds to "1024 MB", while 1024.0 becomes "1.0 GB". Gigabytes show one decimal,
        // megabytes none.
        QTest::addColumn<double>("megabytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.5 GB") << 1536.0 << "1.5 GB";
        QTest::newRow("exactly 1 GB") << 1024.0 << "1.0 GB";
        QTest::newRow("just below rounds up in MB") << 1023.6 << "1024 MB";
        QTest::newRow("nothing") << 0.0 << "0 MB";
        QTest::newRow("half rounds up") << 12.5 << "13 MB";
    }
    void formatSize()
    {
        QFETCH(double, megabytes);
        QFETCH(QString, text);
        QCOMPARE(_formatSize(megabytes), text);
    }

    void cleanName_data()
    {
        // The lower-case extensions are expected to go wherever they stand, not just at the end:
        // "Notes.mp4 copy.pdf" loses both and becomes "Notes copy". Underscores turn into spaces
        // before the trim, which is why "_Algebra_" ends up without outer blanks.
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("shown");
        QTest::newRow("file name") << "Sets_and_Logic_720p.mp4"
                                   << "Sets and Logic 720p";
        QTest::newRow("extension in the middle") << "Notes.mp4 copy.pdf"
                                                 << "Notes copy";
        QTest::newRow("capitals stay") << "Clip.MP4"
                                       << "Clip.MP4";
        QTest::newRow("trimmed") << "_Algebra_"
                                 << "Algebra";
    }
    void cleanName()
    {
        QFETCH(QString, raw);
        QFETCH(QString, shown);
        QCOMPARE(_cleanName(raw), shown);
    }

    // Fallbacks only for absent values; rows without a path are left out; newest first.
    void mergedItems()
    {
        // Has a path and nothing else, so its title must come from the file name and its course
        // and sub-topic from the fallbacks.
        OfflineFileMap bare;
        bare.path = QStringLiteral("/lib/video_courses/Intro_Lesson.mp4");
        bare.modifiedAt = QDateTime(); // no usable time: sorts last
        // Blank strings made from "" are empty but not null, and so count as present. The PDF
        // below passes QString(), which is null, and does get the fallbacks.
        OfflineFileMap empty = savedRow("/lib/b.mp4", "", "", "", "", 5);
        OfflineFileMap noPath = savedRow("", "Lost", "C", "T", "S", 9);
        OfflineFileMap pdf = savedRow("/lib/pdf_courses/Notes.pdf", "Notes", QString(), QString(), QString(), 7);
        const QList<OfflineItem> items = itemsOf({ bare, empty, noPath }, { pdf });
        // By time the order is Notes at +7, the blank title at +5, then the undated file. The row
        // without a path is at +9 and would lead the list if it were kept.
        QCOMPARE(titles(items), QStringList({ "Notes", "", "Intro_Lesson.mp4" }));
        QCOMPARE(items[0].type, OfflineItemType::pdf);
        QCOMPARE(items[0].course, QStringLiteral("PDF"));
        QCOMPARE(items[0].topic, QStringLiteral("General"));
        QVERIFY(items[1].course.isEmpty() && items[1].topic.isEmpty()); // empty stays empty
        QCOMPARE(items[2].course, QStringLiteral("Video Course"));
        QCOMPARE(items[2].subTopic, QStringLiteral("General"));
        // A missing time is replaced by a fixed early date, which is what puts the item at the end
        // of a newest-first sort.
        QCOMPARE(items[2].modifiedAt, offlineEpoch());
        QCOMPARE(items[1].sizeMB, 10.0);
    }

    void searchLooksAtTitleCourseAndTopic()
    {
        const QList<OfflineItem> items = itemsOf({ savedRow("/a", "Sets", "Maths", "Algebra", "Unit_Zeta", 1),
            savedRow("/b", "Cells", "Biology", "Zoology", "Unit 1", 2) });
        // The match ignores case and accepts part of a word: "ZOO" finds the topic Zoology. An
        // empty query, checked last, lets both items through.
        QCOMPARE(titles(_filterItems(items, "ZOO")), QStringList({ "Cells" }));
        QCOMPARE(titles(_filterItems(items, "maths")), QStringList({ "Sets" }));
        QVERIFY(_filterItems(items, "zeta").isEmpty()); // the sub-topic is not searched
        QCOMPARE(_filterItems(items, "").size(), 2);
    }

    void taskStates_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("progress");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("issue");
        // Active and issue are never both true in these rows, and a complete task is neither.
        // Paused counts as active and undefined as an issue.
        QTest::newRow("undefined") << int(DownloadTaskState::undefined) << 30 << "Unknown" << false << true;
        QTest::newRow("queued") << int(DownloadTaskState::queued) << 0 << "Waiting " << true << false;
        // At 0 the percentage is left out but the space before it stays, so the expected text ends
        // in a blank. Above 100 the shown figure is capped: 140 reads 100%.
        QTest::newRow("running at 0") << int(DownloadTaskState::running) << 0 << "Downloading " << true << false;
        QTest::newRow("running at 45") << int(DownloadTaskState::running) << 45 << "Downloading 45%" << true << false;
        QTest::newRow("running over 100")
            << int(DownloadTaskState::running) << 140 << "Downloading 100%" << true << false;
        QTest::newRow("complete") << int(DownloadTaskState::complete) << 100 << "Completed" << false << false;
        QTest::newRow("failed") << int(DownloadTaskState::failed) << 60 << "Failed" << false << true;
        QTest::newRow("cancelled") << int(DownloadTaskState::cancelled) << 10 << "Cancelled" << false << true;
        QTest::newRow("paused") << int(DownloadTaskState::paused) << 12 << "Paused 12%" << true << false;
    }
    void taskStates()
    {
        QFETCH(int, state);
        QFETCH(int, progress);
        QFETCH(QString, line);
        QFETCH(bool, active);
        QFETCH(bool, issue);
        // The table carries the state as an int, so it is cast back to the enum here.
        const DownloadTaskView task = taskRow("t", DownloadTaskState(state), progress);
        QCOMPARE(taskStatusLine(task), line);
        QCOMPARE(DownloadTaskView::isActive(task.status), active);
        QCOMPARE(DownloadTaskView::isIssue(task.status), issue);
    }

    void storageSubtitle()
    {
        using S = DownloadTaskState;
        // The namespace has to be spelled out: inside this slot the bare name finds the slot
        // itself, which hides the rule of the same name. Running and queued add up to 2, and that
        // line wins over the three failed or cancelled tasks.
        QCOMPARE(OfflineRules::storageSubtitle({ taskRow("1", S::running, 5), taskRow("2", S::queued, 0),
                     taskRow("3", S::failed, 0), taskRow("4", S::failed, 0), taskRow("5", S::cancelled, 0) }),
            QStringLiteral("2 download running"));
        // With nothing active the issues are counted instead; with no tasks at all the general
        // line is used.
        QCOMPARE(OfflineRules::storageSubtitle({ taskRow("3", S::failed, 0) }),
            QStringLiteral("1 download needs attention"));
        QCOMPARE(OfflineRules::storageSubtitle({}), QStringLiteral("Course folders, topics and saved files"));
    }

    // Folders group by the exact value in order of first appearance and sort newest first; an
    // undated folder goes last; items without topic or sub-topic fall into General / General.
    void foldersGroupAndSort()
    {
        // Built by hand so that topic and sub-topic stay unset, which savedRow would fill from its
        // arguments. Its date is before the savedRow base, so Physics sorts after Maths.
        OfflineFileMap loose;
        loose.path = QStringLiteral("/lib/Loose.mp4");
        loose.title = QStringLiteral("Loose");
        loose.course = QStringLiteral("Physics");
        loose.size = QStringLiteral("1.5 GB");
        loose.modifiedAt = QDateTime(QDate(2026, 1, 1), QTime(8, 0));
        // Newest first this gives P +40, B +30, C +20, A +10, D +5 and then Loose. Five of the six
        // belong to Maths.
        const QList<OfflineItem> items = itemsOf(
            { savedRow("/a", "A", "Maths", "Algebra", "Sets", 10), savedRow("/b", "B", "Maths", "Algebra", "Logic", 30),
                savedRow("/c", "C", "Maths", "Geometry", "Lines", 20), loose,
                savedRow("/d", "D", "Maths", "Algebra_Basics", "Sets", 5) },
            { savedRow("/p", "P", "Maths", "Algebra", "Sets", 40) });
        const QList<OfflineCourse> courses = _buildCourseSummaries(items);
        QCOMPARE(courses.size(), 2);
        // A course groups its topics when first asked; a copy taken before then groups the same.
        const OfflineCourse earlyCopy = courses[0];
        QCOMPARE(courses[0].name(), QStringLiteral("Maths"));
        QCOMPARE(courses[1].name(), QStringLiteral("Physics"));
        const OfflineCourse &maths = courses[0];
        // Videos A, B, C and D, and the PDF P. Videos and PDFs share folders but are counted
        // apart.
        QCOMPARE(maths.videoCount(), 4);
        QCOMPARE(maths.pdfCount(), 1);
        QCOMPARE(maths.topics().size(), 3);
        // Topics rank by their newest file: Algebra has +40, Geometry +20 and Algebra_Basics +5.
        // The last one keeps its underscore, since grouping works on the raw name and not the
        // cleaned one.
        QCOMPARE(maths.topics()[0].name(), QStringLiteral("Algebra"));
        QCOMPARE(maths.topics()[1].name(), QStringLiteral("Geometry"));
        QCOMPARE(maths.topics()[2].name(), QStringLiteral("Algebra_Basics"));
        QCOMPARE(earlyCopy.topics().size(), 3);
        QCOMPARE(earlyCopy.topics()[2].name(), QStringLiteral("Algebra_Basics"));
        // The Sets sub-topic holds P and A. Reaching it through the copy shows that the copy
        // groups down to the files by itself.
        QCOMPARE(earlyCopy.topics()[0].subTopics()[0].items().size(), 2);
        const OfflineTopic &algebra = maths.topics()[0];
        QCOMPARE(algebra.subTopics().size(), 2);
        QCOMPARE(algebra.subTopics()[0].name(), QStringLiteral("Sets")); // the PDF at +40 is newest
        QCOMPARE(titles(algebra.subTopics()[0].items()), QStringList({ "P", "A" }));
        // Five files of 10 MB each, the default size in savedRow, make 50 MB. In the lines below
        // Algebra holds A, B and P, and its Sets sub-topic holds P and A, hence 20 MB.
        QCOMPARE(OfflineCourseScreen::headerLine(maths), QStringLiteral("4 videos - 1 PDFs - 50 MB"));
        QCOMPARE(OfflineCourseScreen::topicLine(algebra), QStringLiteral("2 subtopics - 2 videos - 1 PDFs"));
        QCOMPARE(OfflineTopicScreen::subTopicLine(algebra.subTopics()[0]), QStringLiteral("1 videos - 1 PDFs - 20 MB"));
        const OfflineCourse &physics = courses[1];
        QCOMPARE(physics.topics().size(), 1);
        QCOMPARE(physics.topics()[0].name(), QStringLiteral("General"));
        QCOMPARE(physics.topics()[0].subTopics()[0].name(), QStringLiteral("General"));
        // The label "1.5 GB" is read as 1536 MB and formatted back to the same text.
        QCOMPARE(_formatSize(physics.sizeMB()), QStringLiteral("1.5 GB"));

        // The dated file lies 100000 minutes before the base time and must still come ahead of the
        // undated one.
        OfflineFileMap undated = savedRow("/u", "U", "Chemistry", "T", "S", 0);
        undated.modifiedAt = QDateTime();
        const QList<OfflineCourse> withUndated
            = _buildCourseSummaries(itemsOf({ undated, savedRow("/v", "V", "Biology", "T", "S", -100000) }));
        QCOMPARE(withUndated.last().name(), QStringLiteral("Chemistry"));
        // Folders and items of the same time keep the order they came in.
        const QList<OfflineItem> tied = itemsOf({ savedRow("/t1", "T1", "Zoology", "T", "S", 7),
            savedRow("/t2", "T2", "Botany", "T", "S", 7), savedRow("/t3", "T3", "Zoology", "T", "S", 7) });
        QCOMPARE(titles(tied), QStringList({ "T1", "T2", "T3" }));
        // T1 and T3 are grouped although T2 stands between them, and Zoology leads because T1 came
        // first.
        const QList<OfflineCourse> tiedCourses = _buildCourseSummaries(tied);
        QCOMPARE(tiedCourses.size(), 2);
        QCOMPARE(tiedCourses[0].name(), QStringLiteral("Zoology"));
        QCOMPARE(titles(tiedCourses[0].items()), QStringList({ "T1", "T3" }));

        // items[0] is the PDF P. With no size label the type and the separator remain, so the line
        // ends in a blank.
        OfflineItem sizeless = items[0];
        sizeless.sizeLabel.clear();
        QCOMPARE(OfflineSubTopicScreen::itemLine(sizeless), QStringLiteral("PDF - "));
    }
};

// Runs the real screens against the fake controller, with a new fixture for each test. Changes are
// made by assigning to the fake's observables or by clicking, and checks that depend on a later
// redraw use the QTRY macros, which keep the event loop running until the condition holds.
class DownloadVideoTest : public QObject
{
    Q_OBJECT
private slots:
    // The tab badges count everything while the lists follow the search; the storage bar shows
    // the totals and the running downloads.
    void badgesIgnoreTheSearch()
    {
        DownloadsFixture f;
        QList<OfflineFileMap> videos;
        // Odd numbers go to Maths and even ones to Physics. With the Biology PDF below that makes
        // three courses and 25 files.
        for (int i = 0; i < 24; ++i)
            videos << savedRow(QStringLiteral("/v%1").arg(i), QStringLiteral("Lesson_%1.mp4").arg(i),
                i % 2 ? "Maths" : "Physics", "Algebra", "Sets", i);
        f.downloads.downloadedFiles = videos;
        f.downloads.allDownloadedPdfs = { savedRow("/p", "Notes", "Biology", "Cells", "Unit", 100) };
        // The two totals are set directly and not summed from the rows: 1000 + 536 = 1536 MB,
        // shown as 1.5 GB.
        f.downloads.videoStorageMB = 1000.0;
        f.downloads.pdfStorageMB = 536.0;
        // One task of each kind: the running one feeds the subtitle, the failed one the Issues
        // badge, and the complete one must appear in neither.
        f.downloads.downloadTasks = { taskRow("r", DownloadTaskState::running, 45),
            taskRow("f", DownloadTaskState::failed, 30), taskRow("c", DownloadTaskState::complete, 100) };
        auto *screen = new DownloadVideo(false);
        f.open(screen, "DownloadVideo");
        QCOMPARE(labelText(screen, "offlineStorageTotal"), QStringLiteral("1.5 GB"));
        QCOMPARE(labelText(screen, "offlineStorageSubtitle"), QStringLiteral("1 download running"));
        QVERIFY(findByText(screen, "24 videos"));
        QVERIFY(findByText(screen, "1 PDFs"));
        // Two task rows (not the complete one) in the activity card.
        QTRY_COMPARE(allShown(screen, "offlineTaskRow").size(), 2);
        QVERIFY(findByText(screen, "Downloading 45%"));

        QCOMPARE(shown(screen, "offlineTab0")->accessibleName(), QStringLiteral("Courses 3"));
        QTRY_COMPARE(allShown(screen, "offlineCourseCard").size(), 3);
        auto *search = qobject_cast<QLineEdit *>(shown(screen, "offlineSearch"));
        QVERIFY(search);
        // Blanks alone do not count as a search, so the query stays empty.
        QTest::keyClicks(search, "  ");
        QVERIFY(screen->query().isEmpty());
        search->setText(QStringLiteral("biology"));
        QTRY_COMPARE(allShown(screen, "offlineCourseCard").size(), 1);
        QCOMPARE(shown(screen, "offlineTab0")->accessibleName(), QStringLiteral("Courses 3"));
        // There are 25 files but Recent holds at most 20. The badge shows that capped figure, even
        // while the search matches a single file.
        QCOMPARE(shown(screen, "offlineTab1")->accessibleName(), QStringLiteral("Recent 20"));
        QCOMPARE(shown(screen, "offlineTab2")->accessibleName(), QStringLiteral("Issues 1"));

        clickWidget(shown(screen, "offlineTab1"));
        QTRY_COMPARE(screen->selectedTab(), int(DownloadVideo::recent));
        QTRY_COMPARE(allShown(screen, "offlineItemCard").size(), 1);
        search->clear();
        // Asks the column for its row count, since cards far out of view are not made and counting
        // visible cards would fall short.
        QTRY_COMPARE(rowsOf(screen)->count(), 20);

        search->setText(QStringLiteral("lesson"));
        QTRY_VERIFY(shown(screen, "offlineTab2")); // the tab bar the Recent tab rebuilt
        clickWidget(shown(screen, "offlineTab2"));
        QTRY_COMPARE(screen->selectedTab(), int(DownloadVideo::issues));
        QVERIFY(!shown(screen, "offlineSearch")); // no search on Issues
        QTRY_COMPARE(allShown(screen, "offlineFailedTask").size(), 1);
        // The inner lookup keeps the click inside the failed card, whatever other buttons share
        // the name.
        clickWidget(shown(shown(screen, "offlineFailedTask"), "offlineTaskRemove"));
        // No wait is needed, as the fake logs the call before its coroutine could suspend. It then
        // drops the row, which is what empties the Issues tab below.
        QCOMPARE(f.downloads.count("remove f"), 1); // no dialog for a task
        QTRY_VERIFY(shown(screen, "offlineEmpty"));
        QVERIFY(findByText(screen, "No failed downloads"));
        clickWidget(shown(screen, "offlineTab1"));
        QTRY_VERIFY(shown(screen, "offlineSearch"));
        // The field is hidden on Issues but not rebuilt, so the pointer taken earlier is still
        // good and the text has survived.
        QCOMPARE(search->text(), QStringLiteral("lesson"));
        // This shows that the search runs before the cap. Notes is the newest file, so capping
        // first would leave it and 19 lessons, and the search would then give 19. Filtering first
        // leaves 24 lessons, capped to 20.
        QTRY_COMPARE(rowsOf(screen)->count(), 20);
    }

    // A long list makes the cards near the view only, in the list's order (for Tab too); a card made
    // by a scroll works, and a live change of the tasks redraws the list where the student left it.
    void longListMakesCardsAsTheyScroll()
    {
        DownloadsFixture f;
        const int courses = 60;
        QList<OfflineFileMap> videos;
        // Later numbers are newer, so course i lands at row 59 - i: Course 59 on top, Course 0 at
        // the end.
        for (int i = 0; i < courses; ++i)
            videos << savedRow(QStringLiteral("/v%1").arg(i), QStringLiteral("Lesson %1").arg(i),
                QStringLiteral("Course %1").arg(i), "Algebra", "Sets", i);
        f.downloads.downloadedFiles = videos;
        f.downloads.downloadTasks = { taskRow("r", DownloadTaskState::running, 10) };
        auto *screen = new DownloadVideo(false);
        f.open(screen, "DownloadVideo");
        LazyColumn *rows = rowsOf(screen);
        QVERIFY(rows);
        // count() covers the whole list, while rows() holds just the cards that exist at the
        // moment.
        QCOMPARE(rows->count(), courses);
        QTRY_VERIFY(!rows->rows().isEmpty());
        // Gives further cards time to appear before the count, so that a list making too many is
        // caught.
        QTest::qWait(50);
        QVERIFY2(rows->rows().size() < 20, qPrintable(QString::number(rows->rows().size())));
        // Newest first: the first card is the last course.
        QVERIFY(findByText(rows->row(0), "Course 59"));

        auto *list = qobject_cast<QScrollArea *>(shown(screen, "offlineList"));
        // The maximum can still move as the cards near the end are made and measured, which is why
        // the position is compared again with a retry below.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QTRY_VERIFY(rows->row(courses - 1) && rows->row(courses - 1)->isVisible());
        // The column settles to the cards' true heights: the last card ends the list.
        QTRY_COMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
        QWidget *last = rows->row(courses - 1);
        // Maps the card into viewport coordinates to check that the whole of it is in view, not
        // just an edge.
        QTRY_VERIFY(
            list->viewport()->rect().contains(QRect(last->mapTo(list->viewport(), QPoint(0, 0)), last->size())));
        QVERIFY(findByText(last, "Course 0"));
        QVERIFY(!rows->row(0)); // dropped far out of view
        const QList<QWidget *> made = rows->rows();
        // QRect::bottom() is the last row of pixels inside the card, so a strict less-than accepts
        // touching cards and rejects overlapping ones.
        for (int i = 1; i < made.size(); ++i)
            QVERIFY(made[i - 1]->geometry().bottom() < made[i]->geometry().top());
        // Saves a picture only when a grab folder is set; otherwise the step is skipped.
        if (!grabFolder().isEmpty())
            QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/downloads_long_list_end.png")));
        // Cards made by a scroll up come before those below them for Tab.
        const auto firstMade = [rows] {
            // Finds the lowest index that has a card; row() gives null for the others. The result
            // equals count() if there is no card at all.
            int index = 0;
            while (index < rows->count() && !rows->row(index))
                ++index;
            return index;
        };
        const int top = firstMade();
        // Moves up by one view height, enough to need cards above the present first one.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() - list->viewport()->height());
        QTRY_VERIFY(firstMade() < top);
        // The card at top - 1 was made by this scroll and the one at top existed before it. Both
        // must exist, as the next lines use them directly.
        QVERIFY(rows->row(top - 1) && rows->row(top));
        // Qt's default focus order follows the order in which widgets are created, so a card made
        // late would come after older ones unless the column puts it in its place.
        rows->row(top - 1)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(rows->row(top - 1), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), rows->row(top));
        // A wider window lays the cards out again at the new width, still one under the other.
        f.root->resize(560, 812);
        QTRY_COMPARE(rows->rows().constFirst()->width(), rows->width());
        QTRY_VERIFY(rows->row(courses - 1));
        const QList<QWidget *> wide = rows->rows();
        for (int i = 1; i < wide.size(); ++i)
            QVERIFY(wide[i - 1]->geometry().bottom() < wide[i]->geometry().top());
        // Since bottom() is inclusive, height - 1 means that the last card ends exactly where the
        // column does, with no gap left from the old width.
        QCOMPARE(wide.constLast()->geometry().bottom(), rows->height() - 1);

        // A progress tick redraws the lists; the view stays where it was.
        const int end = list->verticalScrollBar()->value();
        // Same task, with only its progress changed from 10 to 55.
        f.downloads.downloadTasks = { taskRow("r", DownloadTaskState::running, 55) };
        QTRY_VERIFY(findByText(screen, "Downloading 55%"));
        // Fetched again by index, because the redraw may have replaced the card that `last` points
        // to.
        QTRY_VERIFY(rows->row(courses - 1) && rows->row(courses - 1)->isVisible());
        QTRY_COMPARE(list->verticalScrollBar()->value(), end);

        // The last row is Course 0, so the opened page also proves that a redrawn card leads to
        // the right course.
        clickWidget(rows->row(courses - 1));
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("OfflineCourseScreen"));
        QCOMPARE(
            qobject_cast<OfflineCourseScreen *>(f.nav->currentPage())->course().name(), QStringLiteral("Course 0"));
    }

    void emptyTabsAndRefresh()
    {
        DownloadsFixture f;
        auto *screen = new DownloadVideo(true);
        f.open(screen, "DownloadVideo");
        // The first showing starts the six loads together.
        QTRY_COMPARE(f.downloads.calls.size(), 6);
        QVERIFY(findByText(screen, "No downloaded courses"));
        QVERIFY(findByText(screen, "Downloaded videos and PDFs will appear as course folders here"));
        QCOMPARE(labelText(screen, "offlineStorageSubtitle"), QStringLiteral("Course folders, topics and saved files"));
        QVERIFY(!shown(screen, "offlineActivity"));
        // Emptied so that the next six calls can be put down to F5 alone; the same is done again
        // before the drag.
        f.downloads.calls.clear();
        QTest::keyClick(screen, Qt::Key_F5);
        QTRY_COMPARE(f.downloads.calls.size(), 6);
        QVERIFY(f.downloads.calls.contains("calculateStorageUsed"));
        f.downloads.calls.clear();
        // Qt gives the viewport of a scroll area this object name. The mouse events are sent to it
        // because it covers the area where the list is drawn.
        QWidget *viewport = shown(screen, "offlineList")->findChild<QWidget *>("qt_scrollarea_viewport");
        QVERIFY(viewport);
        // Drags 140 pixels down, from y 20 to y 160, with the list at its top. That must start the
        // same six loads as F5.
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(100, 20));
        QTest::mouseMove(viewport, QPoint(100, 160));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(100, 160));
        QTRY_COMPARE(f.downloads.calls.size(), 6);
    }

    // A first download that finishes while the page is open is a wait until the library is read again,
    // never "No downloaded courses"; tasks that were complete before the page opened settle nothing.
    void finishedDownloadSettlesWithoutTheEmptyState()
    {
        DownloadsFixture f;
        // Gives the task the path that the saved row carries later, which ties the finished
        // download to its file in the library.
        const auto savingTo = [](DownloadTaskView task) {
            task.filePath = QStringLiteral("/v1");
            return task;
        };
        // "old" is complete from the start and the library is empty, so the empty text must still
        // appear.
        f.downloads.downloadTasks = { taskRow("old", DownloadTaskState::complete, 100), savingTo(taskRow("r", DownloadTaskState::running, 90)) };
        auto *screen = new DownloadVideo(false);
        f.open(screen, "DownloadVideo");
        QTRY_VERIFY(findByText(screen, "No downloaded courses"));

        // Now "r" goes from running to complete while the file list is still empty. That change,
        // seen by the open page, calls for the loading state.
        f.downloads.downloadTasks = { taskRow("old", DownloadTaskState::complete, 100), savingTo(taskRow("r", DownloadTaskState::complete, 100)) };
        QTRY_VERIFY(shown(screen, "offlineLoading"));
        QVERIFY(!findByText(screen, "No downloaded courses"));

        // The file arrives under the awaited path, which ends the wait and shows its course
        // folder.
        f.downloads.downloadedFiles = { savedRow("/v1", "Sets_and_Logic_720p.mp4", "Maths", "Algebra", "Sets", 1) };
        QTRY_VERIFY(findByText(screen, "Maths"));
        QVERIFY(!shown(screen, "offlineLoading"));
    }

    void taskRowActions()
    {
        DownloadsFixture f;
        f.downloads.downloadTasks
            = { taskRow("q", DownloadTaskState::queued, 0), taskRow("x", DownloadTaskState::cancelled, 20) };
        auto *screen = new DownloadVideo(false);
        f.open(screen, "DownloadVideo");
        // A queued task counts as running here, while the cancelled one adds nothing to the
        // figure.
        QCOMPARE(labelText(screen, "offlineStorageSubtitle"), QStringLiteral("1 download running"));
        const QList<QWidget *> rows = allShown(screen, "offlineTaskRow");
        QCOMPARE(rows.size(), 2);
        auto *bar = shown(rows[0], "offlineTaskBar");
        QCOMPARE(bar->accessibleName(), QStringLiteral("busy")); // waiting at 0 runs without a value
        // A cancelled task keeps the progress it had reached, so its bar has a value.
        QCOMPARE(shown(rows[1], "offlineTaskBar")->accessibleName(), QStringLiteral("20 %"));
        clickWidget(shown(rows[0], "offlineTaskCancel"));
        clickWidget(shown(rows[1], "offlineTaskRetry"));
        // The log also holds the loads started when the page was first shown; the pattern leaves
        // just the two clicks, in the order they were made.
        QTRY_COMPARE(
            f.downloads.calls.filter(QRegularExpression("^(cancel|retry)")), QStringList({ "cancel q", "retry x" }));
    }

    // A delete asks first; Cancel keeps the file, Delete removes it through the controller and
    // the list follows the reloaded rows.
    void deleteRefreshesTheLists()
    {
        DownloadsFixture f;
        f.downloads.downloadedFiles = { savedRow("/v1", "One", "Maths", "Algebra", "Sets", 1),
            savedRow("/v2", "Two", "Maths", "Algebra", "Sets", 2) };
        auto *screen = new DownloadVideo(false);
        f.open(screen, "DownloadVideo");
        screen->selectTab(DownloadVideo::recent);
        QTRY_COMPARE(allShown(screen, "offlineItemCard").size(), 2);
        // The newest file comes first, so this is "Two" with the path /v2.
        clickWidget(shown(allShown(screen, "offlineItemCard")[0], "offlineDelete"));
        QTRY_VERIFY(findByText(f.root.get(), "Delete video?"));
        answerDialog(f.root.get(), "offlineDeleteCancel");
        // Waits until the first dialog has gone, so that the next answer cannot go to it.
        QTRY_VERIFY(!shown(f.root.get(), "offlineDeleteDialog"));
        QVERIFY(f.downloads.calls.filter("delete").isEmpty());
        clickWidget(shown(allShown(screen, "offlineItemCard")[0], "offlineDelete"));
        answerDialog(f.root.get(), "offlineDeleteConfirm");
        // The filter matches part of the text and so would also reveal a deletePdf call; exactly
        // one delete may have been made.
        QTRY_COMPARE(f.downloads.calls.filter("delete"), QStringList({ "deleteVideo /v2" }));
        QTRY_COMPARE(allShown(screen, "offlineItemCard").size(), 1);
        QVERIFY(findByText(screen, "One"));
    }

    // Course → topic → sub-topic; a delete on the sub-topic keeps only what the refreshed lists
    // still hold, so a file whose delete failed stays. Back up the way, the topic and course show
    // what the library now holds, and a folder left with nothing says it is empty.
    void subTopicDeleteKeepsAFailedFile()
    {
        DownloadsFixture f;
        f.downloads.downloadedFiles = { savedRow("/v1", "One", "Maths", "Algebra", "Sets", 1) };
        f.downloads.allDownloadedPdfs = { savedRow("/p1", "Notes", "Maths", "Algebra", "Sets", 2) };
        // The fake will log the delete of this path but leave its row in the list.
        f.downloads.failingDeletes = { QStringLiteral("/p1") };
        auto *screen = new DownloadVideo(false);
        f.open(screen, "DownloadVideo");
        clickWidget(shown(screen, "offlineCourseCard"));
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("OfflineCourseScreen"));
        // Kept to check later that going back returns to this very page and that its text has been
        // brought up to date.
        QWidget *course = f.nav->currentPage();
        QVERIFY(findByText(course, "1 topic folders"));
        QVERIFY(findByText(course, "1 videos - 1 PDFs - 20 MB"));
        clickWidget(shown(course, "offlineTopicCard"));
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("OfflineTopicScreen"));
        clickWidget(shown(f.nav->currentPage(), "offlineSubTopicCard"));
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("OfflineSubTopicScreen"));
        auto *sub = qobject_cast<OfflineSubTopicScreen *>(f.nav->currentPage());
        QVERIFY(sub);
        QTRY_COMPARE(allShown(sub, "offlineFileRow").size(), 2);
        QVERIFY(findByText(sub, "PDF - 10.00 MB"));

        // The first showing already logged calculateStorageUsed. Without clearing, the wait for
        // the refresh below would pass too early.
        f.downloads.calls.clear();
        clickWidget(shown(allShown(sub, "offlineFileRow")[0], "offlineDelete")); // the PDF, newest
        QTRY_VERIFY(findByText(f.root.get(), "Delete PDF?"));
        answerDialog(f.root.get(), "offlineDeleteConfirm");
        QTRY_VERIFY(f.downloads.calls.contains("deletePdf /p1"));
        QTRY_VERIFY(f.downloads.calls.contains("calculateStorageUsed")); // the refresh ran
        // Two rows were there before the delete as well, so the comparison below would pass at
        // once. Waiting for the refresh and a little longer gives a wrongly removed row time to
        // vanish.
        QTest::qWait(20);
        QTRY_COMPARE(allShown(sub, "offlineFileRow").size(), 2); // the failed delete stays

        // Index 1 is the video, older than the PDF. Its path is not listed as failing, so this row
        // does go.
        clickWidget(shown(allShown(sub, "offlineFileRow")[1], "offlineDelete"));
        answerDialog(f.root.get(), "offlineDeleteConfirm");
        QTRY_COMPARE(allShown(sub, "offlineFileRow").size(), 1);
        QVERIFY(findByText(sub, "Notes"));

        QVERIFY(f.nav->back());
        QWidget *topic = f.nav->currentPage();
        // Checked without a retry: the page must already be right when it comes back into view,
        // although the delete happened one level below.
        QVERIFY(findByText(topic, "0 videos - 1 PDFs - 10 MB"));
        QVERIFY(f.nav->back());
        QCOMPARE(f.nav->currentPage(), course);
        QVERIFY(findByText(course, "0 videos - 1 PDFs - 10 MB"));
        QVERIFY(findByText(course, "1 subtopics - 0 videos - 1 PDFs"));
        QVERIFY(!shown(course, "offlineFolderEmpty"));

        // From here the same PDF can be deleted, which takes the last file out of the folders.
        f.downloads.failingDeletes.clear();
        clickWidget(shown(course, "offlineTopicCard"));
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("OfflineTopicScreen"));
        // Taken anew, since the earlier topic page was left by going back.
        topic = f.nav->currentPage();
        clickWidget(shown(topic, "offlineSubTopicCard"));
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("OfflineSubTopicScreen"));
        sub = qobject_cast<OfflineSubTopicScreen *>(f.nav->currentPage());
        QTRY_COMPARE(allShown(sub, "offlineFileRow").size(), 1);
        clickWidget(shown(allShown(sub, "offlineFileRow")[0], "offlineDelete"));
        answerDialog(f.root.get(), "offlineDeleteConfirm");
        // With the last file gone, the sub-topic, the topic and the course must in turn show the
        // empty state and drop their cards.
        QTRY_VERIFY(shown(sub, "offlineFolderEmpty"));
        QVERIFY(allShown(sub, "offlineFileRow").isEmpty());
        QVERIFY(f.nav->back());
        QVERIFY(shown(topic, "offlineFolderEmpty"));
        QVERIFY(!shown(topic, "offlineSubTopicCard"));
        QVERIFY(f.nav->back());
        QVERIFY(shown(course, "offlineFolderEmpty"));
        QVERIFY(!shown(course, "offlineTopicCard"));
        QVERIFY(findByText(course, "0 topic folders"));
        QVERIFY(findByText(course, "0 videos - 0 PDFs - 0 MB"));
    }
};

// Both classes declare Q_OBJECT in a .cpp file, so the moc output is included here, after their
// definitions, which it needs to see.
KESTOVAR_TEST(OfflineRulesTest)
KESTOVAR_TEST(DownloadVideoTest)
#include "downloads_test.moc"
