/*
 * Qt Test cases for the desktop dashboard, from its pure value rules up to a whole page shown
 * inside a fixture. The early tests call the free functions directly; the later ones fill the
 * registered controllers, open the page, emit a controller's changed signal and wait until no
 * rebuild is pending before they read widgets again. That wait matters because the page rebuilds
 * from the event loop rather than inside the signal. User actions are checked through
 * DashboardCalls, which keeps a list of the callbacks that ran, and the carousel tests that depend
 * on timing step a FakeClock installed before any widget exists.
 */
#include "dashboard_support.h"
#include "shell_fixture.h"
#include "themed_shell_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/homecontroller/homecontroller.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/desktop/shell/dashboard/dashboard_banner_panel.h"
#include "app/desktop/shell/dashboard/dashboard_values.h"
#include "app/desktop/shell/dashboard/dashboard_widgets.h"
#include "app/desktop/kit/desktop_tiles.h"
#include "app/widget/kit/image_loader.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "platform/async/fake_clock.h"
#include "platform/state/controller_registry.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace DesktopDashboard;
using namespace DashboardData;

namespace {

// Looks the controller up again on each call instead of keeping a pointer between tests. The
// callers build their fixture before they call this.
HomeController *home()
{
    return ControllerRegistry::instance().find<HomeController>();
}

PurchaseVideoController *purchases()
{
    return ControllerRegistry::instance().find<PurchaseVideoController>();
}

// Goes through update() on the user profile, so the name is changed the way the profile's holder
// expects rather than by writing to a copy.
void setName(const QString &name)
{
    ControllerRegistry::instance().find<UserController>()->userProfile.update([&](std::optional<Profile> &profile) {
        // The optional may be empty, so a fresh Profile is put in before the name is written. This
        // also resets the other fields, leaving a profile that differs from the default in its
        // name only.
        profile = Profile {};
        profile->name = name;
    });
}

// Takes the page from construction to a settled state: made, shown under its route, visible, all
// sections built. Fill the controllers first if the test is about the first build, or afterwards,
// with a changed signal, if it is about an update.
DesktopDashboardPage *openPage(ShellFixture &f, DashboardCalls &calls)
{
    auto *page = new DesktopDashboardPage(calls.callbacks());
    f.show(page, QStringLiteral("/Dashboard"));
    // Neither wait fails the test by itself, and the page is returned even after a timeout. A page
    // that never settles therefore shows up in the caller's own checks.
    [[maybe_unused]] const bool shown = QTest::qWaitFor([page] { return page->isVisible(); }, 2000);
    // The rails join after the first paint, one per turn.
    [[maybe_unused]] const bool built = QTest::qWaitFor([page] { return !page->rebuildPending(); }, 5000);
    // Gives the event loop a little longer after the last section is in, so that posted layout and
    // deletion events are handled before a test reads sizes or counts widgets.
    QTest::qWait(20);
    return page;
}

// Banners without a picture, for tests in which only the number of banners matters.
QList<Banner> banners(int count)
{
    return QList<Banner>(count, Banner {});
}

// Each statistic tile's texts, joined.
QStringList tileTexts(const QWidget *page)
{
    QStringList tiles;
    for (auto *tile : page->findChildren<DesktopStatTile *>()) {
        if (tile->isVisible())
            tiles << visibleTexts(tile).join(QLatin1Char(' '));
    }
    return tiles;
}

// The width the hero is expected to fill when nothing stands beside it. The 56 has to match the
// horizontal space the page leaves around its content; if that spacing changes, the width checks
// that use this helper fail.
int contentWidth(const DesktopDashboardPage *page)
{
    return page->scrollArea()->viewport()->width() - 56;
}

// Unlike tileTexts, this does not skip hidden widgets, so a replaced rail that still awaits
// deletion would be listed too. Let the event loop run for a moment after a rebuild before calling
// it.
QStringList railTitles(const QWidget *page)
{
    QStringList titles;
    for (auto *rail : page->findChildren<PackageRail *>())
        titles << rail->accessibleName();
    return titles;
}

} // namespace

// Qt Test runs the private slots in order of declaration, and a slot ending in _data supplies the
// rows for the slot of the same name. Each page test builds its own fixture, so no test relies on
// what an earlier one left behind. The class has Q_OBJECT inside a .cpp file, which is why the
// generated moc file is included at the end.
class DashboardTest : public QObject
{
    Q_OBJECT
private slots:
    void responsiveColumns_data()
    {
        // The limits follow from items at least 230 wide with gaps of 16: four need 4 x 230 + 3 x
        // 16 = 968, and two need 2 x 230 + 16 = 476. At 967 three items would fit, but four
        // children would then leave one alone in the last row, so two columns are expected.
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::newRow("four fit from 968") << 968.0 << 4 << 4;
        QTest::newRow("three would leave one alone") << 967.0 << 4 << 2;
        QTest::newRow("two from 476") << 476.0 << 4 << 2;
        QTest::newRow("one below 476") << 475.0 << 4 << 1;
        QTest::newRow("never more than the children") << 3000.0 << 4 << 4;
        QTest::newRow("three of three") << 740.0 << 3 << 3;
        // Four columns fit into 1000, but five children would leave one over. The fallback goes
        // straight to two columns and does not try three.
        QTest::newRow("four of five is two") << 1000.0 << 5 << 2;
        QTest::newRow("narrower than one item") << 100.0 << 4 << 1;
    }
    void responsiveColumns()
    {
        QFETCH(qreal, width);
        QFETCH(int, count);
        QFETCH(int, columns);
        QCOMPARE(DesktopDashboard::responsiveColumns(width, count), columns);
    }

    void valueRules()
    {
        // The wide layout starts at exactly 1040. The page tests resize the root to 1039 to get
        // the widest window that is still narrow.
        QVERIFY(!isWide(1039));
        QVERIFY(isWide(1040));
        // Four items share what the three gaps leave: (968 - 3 x 16) / 4 = 230.
        QCOMPARE(responsiveItemWidth(968, 4), 230.0);

        // Percent: halves away from zero, not clamped.
        QCOMPARE(progressPercent(5, 0), 0);
        // 1 of 8 is 12.5 and 7 of 40 is 17.5, so both sit exactly on a half and go up, while -12.5
        // goes down to -13. The line above covers a total of zero, which must give 0 instead of
        // dividing.
        QCOMPARE(progressPercent(1, 8), 13);
        QCOMPARE(progressPercent(7, 40), 18);
        QCOMPARE(progressPercent(1, 3), 33);
        QCOMPARE(progressPercent(12, 10), 120);
        QCOMPARE(progressPercent(-1, 8), -13);

        // Leading spaces, runs of spaces, tabs and line breaks all count as separators. A blank
        // name and a missing one both give an empty string, and the greeting then stands without a
        // name.
        QCOMPARE(firstName(QStringLiteral("   Asha    Raman ")), QStringLiteral("Asha"));
        QCOMPARE(firstName(QStringLiteral("\tMeena\nK")), QStringLiteral("Meena"));
        QCOMPARE(firstName(QStringLiteral("   ")), QString());
        QCOMPARE(firstName(std::nullopt), QString());

        // Ratings outside 0 to 5 are pulled to the nearer end, so a rating of 9 cannot draw more
        // than five stars.
        QCOMPARE(filledStars(9), 5);
        QCOMPARE(filledStars(-2), 0);
        QCOMPARE(filledStars(3), 3);

        const QString video = QStringLiteral("Video Package");
        // Reduces the summary to the title of the course to resume. The text "(none)" keeps a
        // missing course apart from a course that has no title.
        const auto resumed = [](const QList<PurchasesModel> &purchases) {
            const std::optional<PurchasesModel> resume = CourseSummary::of(purchases).resume;
            return resume ? resume->title.value_or(QString()) : QStringLiteral("(none)");
        };
        QCOMPARE(resumed({}), QStringLiteral("(none)"));
        // 100 and 1 both read as complete, 45 as 45 %; an e-book is no course.
        QCOMPARE(resumed({ purchase(video, "a", 0, 0, 100), purchase(QStringLiteral("Ebook"), "book", 0, 0, 0),
                     purchase(video, "b", 0, 0, 1), purchase(video, "c", 0, 0, 45) }),
            QStringLiteral("c"));
        // Both courses read as complete, 1.0 as a fraction and 250 as a percentage above 100. With
        // no unfinished course left, the first one is offered.
        QCOMPARE(resumed({ purchase(video, "a", 0, 0, 1.0), purchase(video, "b", 0, 0, 250) }), QStringLiteral("a"));
        QCOMPARE(resumed({ purchase(video, "a") }), QStringLiteral("a"));
        // Thousands of purchases: the summary counts them all and copies only the listed ones.
        QList<PurchasesModel> many;
        for (int i = 0; i < 3000; ++i)
            many << purchase(video, QString::number(i), 1, 2, 1.0);
        // The only unfinished course comes last, at index 3000, far beyond the five that are
        // listed. It is found only if the search covers the whole list and not just the copied
        // courses. Each of the 3001 entries has a total of 2, which makes 6002.
        many << purchase(video, "last", 0, 2, 0);
        const CourseSummary summary = CourseSummary::of(many, 5);
        QCOMPARE(summary.courseCount, 3001);
        QCOMPARE(summary.firstCourses.size(), 5);
        QCOMPARE(summary.resume->title.value_or(QString()), QStringLiteral("last"));
        QCOMPARE(summary.total, 6002);
        using Index = std::optional<int>;

        // Review A has only spaces as its text, so its five stars do not help it. The result is a
        // position in the list passed in, counting the skipped reviews, and it is empty when no
        // review has any text.
        QCOMPARE(featuredReviewIndex({ review("A", "   ", 5), review("B", "Clear lessons", 4), review("C", "Good", 3) }),
            Index(1));
        QCOMPARE(featuredReviewIndex({ review("A", "", 5) }), Index());
    }

    // The announcement carries HTML from the backend: the notice card reads its words.
    void noticeText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notice");
        QTest::newRow("plain, trimmed") << "  Classes resume on Monday " << "Classes resume on Monday";
        QTest::newRow("entities") << "Results &amp; answer keys are out &ndash; check &quot;Results&quot;"
                                  << QString::fromUtf8("Results & answer keys are out \u2013 check \"Results\"");
        // The strong tags vanish without a trace, but the line break must leave a space, or
        // "starts" and "5" would run together.
        QTest::newRow("tags") << "<p>New <strong>batch</strong> starts<br>5 Jan</p>" << "New batch starts 5 Jan";
        QTest::newRow("no-break spaces") << "Fee&nbsp;due" << "Fee due";
        QTest::newRow("only markup") << "<p> </p>" << "";
    }
    void noticeText()
    {
        QFETCH(QString, name);
        Announcement announcement;
        announcement.name = name;
        // QTEST compares the result with the "notice" column of the current row, so that column
        // needs no QFETCH.
        QTEST(DesktopDashboard::noticeText(announcement), "notice");
        QCOMPARE(DesktopDashboard::noticeText(std::nullopt), QString());
    }

    void purchaseTexts_data()
    {
        QTest::addColumn<PurchasesModel>("purchase");
        QTest::addColumn<QString>("progress");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("counts");
        // The percentage is read from the progress field and not worked out from the counts. Here
        // 0.3 gives 30%, which happens to agree with 3 of 10; the rows below pull the two apart.
        PurchasesModel video = purchase(QStringLiteral("Video Package"), "Polity", 3, 10, 0.3);
        video.total_assign_video = 32;
        video.total_assign_pdf = 8;
        QTest::newRow("video course") << video << "Video course · 3 of 10 done" << "Video course · 32 videos · 8 PDFs"
                                      << "30%" << "3 of 10";
        // A progress of 100 without item counts gives "100%" next to "Not started". Each text
        // follows its own field, and neither corrects the other.
        PurchasesModel tests = purchase(QStringLiteral("Test Package"), "Mocks", std::nullopt, std::nullopt, 100);
        tests.total_assign_test = 20;
        QTest::newRow("no items yet") << tests << "Test series · not started yet" << "Test series · 20 tests" << "100%"
                                      << "Not started";
        // A progress of 0.005 is half a percent and rounds up to 1%, although 1 of 2 items would
        // be 50%. The batch has no assigned videos, PDFs or tests, so its details line is the kind
        // alone.
        QTest::newRow("test batch, half rounds up") << purchase(QStringLiteral("Test Batch"), "B", 1, 2, 0.005)
                                                    << "Test batch · 1 of 2 done" << "Test batch" << "1%" << "1 of 2";
        // The type is matched with its exact letter case: "video package" is not "Video Package"
        // and falls back to the plain "Course". Counts of 0 of 0 read as not started.
        QTest::newRow("unknown kind") << purchase(QStringLiteral("video package"), "X", 0, 0) << "Course · not started yet"
                                      << "Course" << "0%" << "Not started";
    }
    void purchaseTexts()
    {
        QFETCH(PurchasesModel, purchase);
        QFETCH(QString, progress);
        QCOMPARE(progressText(purchase), progress);
        QTEST(purchaseDetailsLine(purchase), "details");
        QTEST(rowPercentText(purchase), "percent");
        QTEST(rowCountText(purchase), "counts");
    }

    void railPlan()
    {
        // Only the first and last groups may become rails. The others drop out because the title
        // is the word null, the title is blank, or the group holds no packages.
        const QList<TestPackage> tests {
            testGroup("  Popular tests ", 2, 10, "T"),
            testGroup("NULL", 0, 3, "Hidden"),
            testGroup("   ", 0, 3, "Blank"),
            testGroup("Empty tests", 0, 0, "None"),
            testGroup("Same rank tests", 1, 2, "S"),
        };
        const QList<home_model::VideoPackage> videos { videoGroup("Video courses", 1, 4, "V") };
        QList<home_model::VideoPackage> batches { videoGroup("Early batches", 1, 2, "B"), videoGroup("null", 0, 2, "N") };
        // This group never has its package list set, which must be treated like an empty list.
        home_model::VideoPackage missing;
        missing.showCase = QStringLiteral("No list");
        batches << missing;
        const QList<RailPlan> plans = planRails(tests, videos, batches);
        // Rails are ordered by sequence, and equal sequences keep the order tests, videos,
        // batches. The second field is the position in the source list before any group is
        // dropped, hence 4 for "Same rank tests". Titles are trimmed, and the ten popular tests
        // are cut to railPackageLimit.
        const QList<RailPlan> expected {
            { RailPlan::Kind::tests, 4, "Same rank tests", 1, 2 },
            { RailPlan::Kind::videos, 0, "Video courses", 1, 4 },
            { RailPlan::Kind::batches, 0, "Early batches", 1, 2 },
            { RailPlan::Kind::tests, 0, "Popular tests", 2, railPackageLimit },
        };
        QCOMPARE(plans, expected);
    }

    void showsTheFeedAndPurchases()
    {
        ThemedShellFixture f;
        fillBelievable(f.backend);
        setName(QStringLiteral("  Asha    Raman"));
        DashboardCalls calls;
        DesktopDashboardPage *page = openPage(f, calls);
        QVERIFY(page->isWideLayout()); // the page has the whole 1280 root here
        const QStringList texts = visibleTexts(page);
        // 24 of 60 items is 40%, the same figure the hero's sentence gives. The progress tile
        // shows it in two separate texts, so it appears twice in the joined string.
        QCOMPARE(tileTexts(page), QStringList({ "3 Courses and test series", "24 / 60 Lessons and tests done",
                                      "40% 40% Progress Across all your courses", "1 Ebook" }));
        for (const char *text : { "Welcome back, Asha", "You're 40% through your courses. Keep going today.",
                 "Continue your course", "Video course · 18 of 40 done", "My courses", "Video course · 32 videos · 8 PDFs", "45%", "18 of 40",
                 "Test batch · 12 videos · 6 tests", "Not started", "Buying a course?", "What students say",
                 "Rated 5 out of 5", "Karthik S · Verified student", "Resume" }) {
            QVERIFY2(texts.contains(QString::fromUtf8(text)), qPrintable(QString::fromUtf8(text) + QStringLiteral(" in ") + texts.join(QStringLiteral(" | "))));
        }
        QVERIFY(texts.contains(
            QStringLiteral("Group 4 mock test series starts on Monday, 10 AM. Revise the polity notes first.")));
        // The catalogue buttons belong to a hero without courses, so this one must be absent once
        // something can be resumed.
        QVERIFY(!texts.contains(QStringLiteral("Zudevu tests")));
        // The e-book is counted, not listed.
        QCOMPARE(page->findChildren<ContinueRow *>().size(), 3);
        QVERIFY(!findByText(page, QStringLiteral("Tamil grammar workbook")));
        QCOMPARE(railTitles(page), QStringList({ "Popular test series", "Top video courses", "Test batches" }));
        auto *firstRail = page->findChildren<PackageRail *>().value(0);
        QVERIFY(firstRail->grid()->shownCount() >= 1);
        QVERIFY(firstRail->grid()->shownCount() <= 6);
        // The rail takes the first eight packages and makes only the cards its row shows.
        QCOMPARE(firstRail->grid()->count(), railPackageLimit);
        QCOMPARE(firstRail->findChildren<ShellPage::PackageCard *>().size(), firstRail->grid()->shownCount());
        QCOMPARE(page->bannerPanel()->bannerCount(), 3);
        // The banner panel sits in the 340 px side column beside the hero.
        QCOMPARE(page->bannerPanel()->width(), 340);
        QCOMPARE(page->bannerPanel()->height(), 153);

        // Narrow: the hero spans the width and the banner box is 400 px wide below it.
        f.root->resize(1039, 720);
        // The layout mode follows the resize through the event loop, so it is polled instead of
        // being checked straight after the resize.
        QTRY_VERIFY(!page->isWideLayout());
        QTest::qWait(20);
        QCOMPARE(page->bannerPanel()->width(), 400);
        auto *hero = page->findChild<WelcomeHero *>();
        QCOMPARE(hero->width(), contentWidth(page));
        // Both positions are mapped to the page, because y() alone is relative to each widget's
        // own parent and the two values could not be compared.
        QVERIFY(page->bannerPanel()->mapTo(page, QPoint()).y() > hero->mapTo(page, QPoint()).y() + hero->height());
    }

    void tilesAndHeroFollowThePurchases_data()
    {
        QTest::addColumn<QList<PurchasesModel>>("list");
        QTest::addColumn<QStringList>("tiles");
        QTest::addColumn<QStringList>("shown");
        const QString ebook = QStringLiteral("Ebook");
        const QString video = QStringLiteral("Video Package");
        QTest::newRow("nothing bought")
            << QList<PurchasesModel>()
            << QStringList { "0 Courses and test series", "0 Lessons and tests done", "0% 0% Progress Across all your courses",
                   "0 Ebooks" }
            << QStringList { "Your courses, tests and study material in one place.", "Zudevu tests", "Video courses",
                   "Nothing here yet",
                   "Courses and test series you buy in the Kestovar mobile app appear here automatically." };
        QTest::newRow("one e-book only")
            << QList<PurchasesModel> { purchase(ebook, "Book") }
            << QStringList { "0 Courses and test series", "0 Lessons and tests done", "0% 0% Progress Across all your courses",
                   "1 Ebook" }
            << QStringList { "Nothing here yet", "Zudevu tests" };
        // One course has no counts at all and the other has 0 of 0; both add nothing. With a total
        // of zero the lessons tile drops the "/ total" part, and the hero keeps its general
        // sentence instead of claiming 0%.
        QTest::newRow("no item counts")
            << QList<PurchasesModel> { purchase(video, "Course A"), purchase(video, "Course B", 0, 0) }
            << QStringList { "2 Courses and test series", "0 Lessons and tests done", "0% 0% Progress Across all your courses",
                   "0 Ebooks" }
            << QStringList { "Your courses, tests and study material in one place.", "Video course · not started yet",
                   "Not started", "0%", "Resume" };
        // The progress values 100 and 1 both mean complete, and the counts add up to 15 of 15. The
        // hero still has a course to offer, the first in the list.
        QTest::newRow("all complete still resumes the first")
            << QList<PurchasesModel> { purchase(video, "First", 10, 10, 100), purchase(video, "Second", 5, 5, 1) }
            << QStringList { "2 Courses and test series", "15 / 15 Lessons and tests done",
                   "100% 100% Progress Across all your courses", "0 Ebooks" }
            << QStringList { "You're 100% through your courses. Keep going today.", "Continue your course", "First",
                   "Video course · 10 of 10 done" };
        // 12 of 10 stays 120% in both the tile and the hero, since the percentage is not clamped.
        QTest::newRow("more done than total")
            << QList<PurchasesModel> { purchase(video, "Over", 12, 10, 1) }
            << QStringList { "1 Courses and test series", "12 / 10 Lessons and tests done",
                   "120% 120% Progress Across all your courses", "0 Ebooks" }
            << QStringList { "You're 120% through your courses. Keep going today." };
    }
    void tilesAndHeroFollowThePurchases()
    {
        QFETCH(QList<PurchasesModel>, list);
        QFETCH(QStringList, tiles);
        QFETCH(QStringList, shown);
        ThemedShellFixture f;
        setName(QString());
        DashboardCalls calls;
        DesktopDashboardPage *page = openPage(f, calls);
        // The page is already open with an empty list, so this exercises an update and not the
        // first build. Assigning the list announces nothing by itself; the page learns of it from
        // the signal emitted next.
        purchases()->purchaseList = list;
        emit purchases()->changed();
        QTRY_VERIFY(!page->rebuildPending());
        QCOMPARE(tileTexts(page), tiles);
        const QStringList texts = visibleTexts(page);
        QVERIFY(texts.contains(QStringLiteral("Welcome back")));
        for (const QString &text : shown)
            QVERIFY2(texts.contains(text), qPrintable(text + QStringLiteral(" in ") + texts.join(QStringLiteral(" | "))));
        // Rows exist only for purchases that are courses, so an e-book alone still counts as
        // having none. The two course headings and the catalogue button must exclude each other.
        const bool courses = page->findChildren<ContinueRow *>().size() > 0;
        QCOMPARE(bool(findByText(page, QStringLiteral("My courses"))), courses);
        QCOMPARE(bool(findByText(page, QStringLiteral("Continue your course"))), courses);
        QCOMPARE(bool(findByText(page, QStringLiteral("Zudevu tests"))), !courses);
        // No banners and no announcement: the hero spans the whole width.
        QVERIFY(!page->bannerPanel());
        QCOMPARE(page->findChild<WelcomeHero *>()->width(), contentWidth(page));
    }

    void tapsReachTheShell()
    {
        ThemedShellFixture f;
        fillBelievable(f.backend);
        DashboardCalls calls;
        DesktopDashboardPage *page = openPage(f, calls);

        clickWidget(findByText(page, QStringLiteral("Resume")));
        // takeLast removes the entry as it is checked. Because every click is followed by one, the
        // empty list required at the end proves that no click ran a second callback.
        QCOMPARE(calls.calls.takeLast(), QStringLiteral("purchase:Indian polity complete course"));
        // A click anywhere on a row opens it, and so does its button.
        const QList<ContinueRow *> rows = page->findChildren<ContinueRow *>();
        // The middle of the row is clicked so that the press lands on the row itself and not on
        // its Open button.
        QTest::mouseClick(rows[1], Qt::LeftButton, {}, QPoint(rows[1]->width() / 2, rows[1]->height() / 2));
        QCOMPARE(calls.calls.takeLast(), QStringLiteral("purchase:Group 4 mock test series 2026"));
        clickWidget(findByText(rows[2], QStringLiteral("Open")));
        QCOMPARE(calls.calls.takeLast(), QStringLiteral("purchase:Weekend revision batch"));
        clickWidget(findByText(page, QStringLiteral("My courses")));
        QCOMPARE(calls.calls.takeLast(), QStringLiteral("myCourses"));

        const QList<PackageRail *> rails = page->findChildren<PackageRail *>();
        // Both lists run parallel to the rails in their shown order: tests, videos, batches. See
        // all on the batch rail leads to the student's own courses and not to a catalogue. Details
        // opens the first package of each rail.
        const QStringList seeAll { "tests", "videoCourses", "myCourses" };
        const QStringList opened { "test:Group 4 full mock 1", "video:General studies 1:paid", "batch:Weekend batch 1" };
        for (int i = 0; i < rails.size(); ++i) {
            clickWidget(findByText(rails[i], QStringLiteral("See all")));
            QCOMPARE(calls.calls.takeLast(), seeAll[i]);
            clickWidget(findByText(rails[i], QStringLiteral("Details")));
            QCOMPARE(calls.calls.takeLast(), opened[i]);
        }

        // Without purchases the hero offers the two catalogues instead.
        purchases()->purchaseList.clear();
        emit purchases()->changed();
        QTRY_VERIFY(!page->rebuildPending());
        clickWidget(findByText(page, QStringLiteral("Zudevu tests")));
        QCOMPARE(calls.calls.takeLast(), QStringLiteral("tests"));
        clickWidget(findByText(page, QStringLiteral("Video courses")));
        QCOMPARE(calls.calls.takeLast(), QStringLiteral("videoCourses"));
        QVERIFY(calls.calls.isEmpty());
    }

    void bannerCarouselKeepsTimeAcrossRebuilds()
    {
        // The clock is installed before the fixture and the page, so that the carousel's timer is
        // created on it. Being declared first, it is also destroyed last.
        FakeClock clock;
        clock.install();
        ThemedShellFixture f;
        home()->banner = banners(1);
        DashboardCalls calls;
        DesktopDashboardPage *page = openPage(f, calls);
        // A QPointer turns null when the panel is deleted. The test uses it both to show that the
        // panel survives rebuilds and, at the end, that it is gone.
        QPointer<HeroBannerPanel> panel = page->bannerPanel();
        QVERIFY(panel);
        QVERIFY(!panel->slideTimer()); // one banner: no timer, no indicator

        home()->banner = banners(2);
        emit home()->changed();
        QTRY_VERIFY(!page->rebuildPending());
        QCOMPARE(page->bannerPanel(), panel.data()); // the same panel, moved into the new content
        QVERIFY(panel->slideTimer() && panel->slideTimer()->isActive());
        QCOMPARE(panel->timerStarts(), 1);
        // 4999 ms must not turn the page and one more must, which pins the interval at 5000 ms.
        // The slide animation runs in real time, not on the fake clock, so the page position is
        // polled after each step.
        clock.advance(4999);
        QCOMPARE(panel->currentIndex(), 0);
        clock.advance(1);
        QTRY_COMPARE(panel->currentIndex(), 1);
        QTRY_COMPARE(panel->pagePosition(), 1.0);

        // A rebuild with as many banners keeps the page and the timer.
        purchases()->purchaseList = { purchase(QStringLiteral("Video Package"), "Course") };
        emit purchases()->changed();
        QTRY_VERIFY(!page->rebuildPending());
        QCOMPARE(panel->currentIndex(), 1);
        QCOMPARE(panel->timerStarts(), 1);
        // With two banners, the step after index 1 wraps round to 0.
        clock.advance(5000);
        QTRY_COMPARE(panel->currentIndex(), 0);
        QTRY_COMPARE(panel->pagePosition(), 0.0);
        clock.advance(5000);
        QTRY_COMPARE(panel->currentIndex(), 1);

        // Growing to three starts over at page 0 with a fresh timer.
        home()->banner = banners(3);
        emit home()->changed();
        QTRY_VERIFY(!page->rebuildPending());
        QCOMPARE(panel->currentIndex(), 0);
        QCOMPARE(panel->pagePosition(), 0.0);
        QCOMPARE(panel->timerStarts(), 2);
        clock.advance(5000);
        QTRY_COMPARE(panel->currentIndex(), 1);

        // A hidden panel does not slide.
        page->hide();
        // Lets the slide already under way come to rest at page 1 before time moves on, so the
        // check below cannot mistake it for a new one.
        QTRY_COMPARE(panel->pagePosition(), 1.0);
        clock.advance(5000);
        // Waits longer than a whole slide lasts, so that a slide wrongly started while hidden
        // would have had time to show.
        QTest::qWait(HeroBannerPanel::slideDurationMs + 50);
        QCOMPARE(panel->currentIndex(), 1);
        page->show();

        // No banners: the panel and its timer go.
        home()->banner.clear();
        emit home()->changed();
        QTRY_VERIFY(!page->rebuildPending());
        // The panel is deleted through the event loop, hence the polling. Only then can the clock
        // be asked whether a timer is left.
        QTRY_VERIFY(!panel);
        QCOMPARE(clock.activeTimerCount(), 0);
    }

    void bannerPicturesAndDragging()
    {
        ThemedShellFixture f;
        // Only this path gets an answer with a picture. The second banner points to a path with
        // none registered, and the third holds the word null, which must count as having no
        // picture.
        f.backend.on("GET", QStringLiteral("/media/b.png"), FakeResponse::text(png(400, 180, 0xFF2E7D6B), 200, "image/png"));
        Banner picture;
        picture.image = f.backend.url(QStringLiteral("/media/b.png"));
        Banner missing;
        missing.image = f.backend.url(QStringLiteral("/media/missing.png"));
        Banner blank;
        blank.image = QStringLiteral("null");
        home()->banner = { picture, missing, blank };
        DashboardCalls calls;
        DesktopDashboardPage *page = openPage(f, calls);
        HeroBannerPanel *panel = page->bannerPanel();
        QTRY_VERIFY(panel->showsPicture(0));
        // The two checks that follow expect nothing to appear, so there is nothing to poll for.
        // The pause gives a wrong picture time to arrive first.
        QTest::qWait(100);
        QVERIFY(!panel->showsPicture(1));
        QVERIFY(!panel->showsPicture(2));

        // A drag by more than a sixth of the width turns one page; the timer is left alone.
        const int starts = panel->timerStarts();
        // Starting at three quarters of the width and moving left by a third ends at five
        // twelfths, inside the panel and well past the sixth needed to turn the page.
        const QPoint start(panel->width() * 3 / 4, panel->height() / 2);
        QTest::mousePress(panel, Qt::LeftButton, {}, start);
        // The event is built by hand to state the buttons exactly: none changed with this move,
        // while the left one is still held. That makes it a drag and not a plain hover.
        QMouseEvent move(QEvent::MouseMove, QPointF(start.x() - panel->width() / 3, start.y()),
            panel->mapToGlobal(QPointF(start.x() - panel->width() / 3, start.y())), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(panel, &move);
        QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(start.x() - panel->width() / 3, start.y()));
        QTRY_COMPARE(panel->pagePosition(), 1.0);
        QCOMPARE(panel->currentIndex(), 1);
        QCOMPARE(panel->accessibleName(), QStringLiteral("Banner 2 of 3"));
        QCOMPARE(panel->timerStarts(), starts);
    }

    void manyBannersDecodeOnlyTheSlidesNearTheShownOne()
    {
        FakeClock clock;
        clock.install();
        ThemedShellFixture f;
        f.backend.answerEveryRequest(FakeResponse::text(png(400, 180, 0xFF2E7D6B), 200, "image/png"));
        QList<Banner> many;
        // Each banner has its own address, so every slide that loads shows up as a separate
        // request and no shared picture hides it.
        for (int i = 0; i < 2000; ++i) {
            Banner banner;
            banner.image = f.backend.url(QStringLiteral("/media/banner%1.png").arg(i));
            many << banner;
        }
        const auto bannersAsked = [&f] {
            int asked = 0;
            for (const RecordedRequest &request : f.backend.requests())
                asked += request.path.startsWith(QLatin1String("/media/banner"));
            return asked;
        };
        KitImageLoader &loader = KitImageLoader::instance();
        // The loader is a single instance shared by the whole run, so only the difference from
        // this starting count says anything about this panel.
        const int decodes = loader.decodesStarted();
        HeroBannerPanel panel(many);
        panel.resize(800, 360);
        panel.show();
        QTRY_VERIFY(panel.showsPicture(0) && panel.showsPicture(1));
        // The shown slide and the next one are made. The last of the 2000, which is the neighbour
        // when going backwards, is not.
        QCOMPARE(panel.madeSlides(), 2);

        // Sliding on asks for the next neighbour only.
        clock.advance(HeroBannerPanel::slideIntervalMs);
        QTRY_COMPARE(panel.pagePosition(), 1.0);
        QTRY_VERIFY(panel.showsPicture(2));
        QCOMPARE(panel.madeSlides(), 3);
        // Decoding must have finished before the totals are compared. Slides 0, 1 and 2 then
        // account for exactly three requests and three decodes.
        QTRY_COMPARE(loader.pendingDecodes(), 0);
        QCOMPARE(bannersAsked(), 3);
        QCOMPARE(loader.decodesStarted() - decodes, 3);
        QCOMPARE(panel.accessibleName(), QStringLiteral("Banner 2 of 2000"));
    }

    void aChangeRebuildsOnlyTheSectionsThatShowIt()
    {
        ThemedShellFixture f;
        fillBelievable(f.backend);
        DashboardCalls calls;
        DesktopDashboardPage *page = openPage(f, calls);
        QTRY_VERIFY(!page->rebuildPending());
        // QPointers record which rails exist now. A null pointer later means that the rail was
        // replaced, even if a new one with the same title stands in its place.
        const QList<QPointer<PackageRail>> rails = [page] {
            QList<QPointer<PackageRail>> list;
            for (PackageRail *rail : page->findChildren<PackageRail *>())
                list << rail;
            return list;
        }();
        QCOMPARE(rails.size(), 3);
        QPointer<DesktopStatTile> tile = page->findChild<DesktopStatTile *>();
        QPointer<WelcomeHero> hero = page->findChild<WelcomeHero *>();

        // A burst of replies is one rebuild, done after the burst.
        const int before = page->rebuildCount();
        emit purchases()->changed();
        emit purchases()->changed();
        // The count must not move while the signals are being emitted. Both only mark the page as
        // pending, and the single rebuild comes once the event loop runs.
        QCOMPARE(page->rebuildCount(), before);
        QTRY_VERIFY(!page->rebuildPending());
        QCOMPARE(page->rebuildCount(), before + 1);
        // Replaced sections are deleted a little after the rebuild. Without this pause the old
        // hero and tile could still exist and the checks below would fail.
        QTest::qWait(20);
        // The purchases show in the hero, the tiles and the learning card, not in the rails.
        QVERIFY(!hero);
        QVERIFY(!tile);
        for (const auto &rail : rails)
            QVERIFY(rail);

        // The earlier pointer is null by now, so the new tile is taken as the reference. A change
        // to the feed must leave it alone and replace the rails.
        tile = page->findChild<DesktopStatTile *>();
        emit home()->changed();
        QTRY_VERIFY(!page->rebuildPending());
        QTest::qWait(20);
        QVERIFY(tile);
        for (const auto &rail : rails)
            QVERIFY(!rail);
        QCOMPARE(railTitles(page).size(), 3);

        // Rails swapped one at a time still end as the feed has them, fewer or more.
        const auto batches = home()->testBatchPackage;
        home()->testBatchPackage.clear();
        emit home()->changed();
        QTRY_VERIFY(!page->rebuildPending());
        QTest::qWait(20);
        QCOMPARE(railTitles(page), QStringList({ "Popular test series", "Top video courses" }));
        // Kept to show that the scrolled content really grows when the third rail returns, and
        // that the rail is not merely present in the widget tree.
        const int shortHeight = page->scrollArea()->widget()->height();
        home()->testBatchPackage = batches;
        emit home()->changed();
        QTRY_VERIFY(!page->rebuildPending());
        QTest::qWait(20);
        QCOMPARE(railTitles(page), QStringList({ "Popular test series", "Top video courses", "Test batches" }));
        QVERIFY(page->scrollArea()->widget()->height() > shortHeight);
    }

    // The feed is in before the page is made, as after a sign-in: the top of the page comes first and
    // the rails join after it, in order, each named for a screen reader with its shown cards.
    void railsJoinAfterTheTopAndStayNamed()
    {
        ThemedShellFixture f;
        fillBelievable(f.backend);
        DashboardCalls calls;
        auto *page = new DesktopDashboardPage(calls.callbacks());
        // Checked before the event loop has run, so these lines see exactly what the constructor
        // builds: the hero is there, the rails are still to come, and the page reports itself as
        // pending.
        QVERIFY(page->findChild<WelcomeHero *>());
        QVERIFY(page->findChildren<PackageRail *>().isEmpty());
        QVERIFY(page->rebuildPending());
        f.show(page, QStringLiteral("/Dashboard"));
        QTRY_VERIFY(!page->rebuildPending());
        QTest::qWait(20);
        const QStringList titles { "Popular test series", "Top video courses", "Test batches" };
        QCOMPARE(railTitles(page), titles);
        const QList<PackageRail *> rails = page->findChildren<PackageRail *>();
        for (int i = 0; i < rails.size(); ++i) {
            QAccessibleInterface *rail = QAccessible::queryAccessibleInterface(rails[i]);
            QVERIFY(rail && rails[i]->isVisible());
            QCOMPARE(rail->text(QAccessible::Name), titles[i]);
            int shown = 0;
            // Hidden cards are passed over, so the number that remains can be compared with what
            // the grid says it shows. Each card needs a name and a parent, or a screen reader
            // could neither announce it nor place it in the page.
            for (auto *card : rails[i]->findChildren<ShellPage::PackageCard *>()) {
                if (!card->isVisible())
                    continue;
                ++shown;
                QAccessibleInterface *named = QAccessible::queryAccessibleInterface(card);
                QVERIFY(named && !named->text(QAccessible::Name).isEmpty());
                QVERIFY(named->parent());
            }
            QCOMPARE(shown, rails[i]->grid()->shownCount());
        }

        // A change of layout mode rebuilds the whole page: the rails join again below the position kept.
        QScrollBar *bar = page->scrollArea()->verticalScrollBar();
        // A scroll bar limits its value to its range, so the range must have grown past 600 before
        // the position is set. Otherwise a smaller value would be stored and the comparison at the
        // end would fail.
        QTRY_VERIFY(bar->maximum() > 600);
        bar->setValue(600);
        f.root->resize(1039, 720);
        QTRY_VERIFY(!page->isWideLayout());
        QTRY_VERIFY(!page->rebuildPending());
        QTest::qWait(20);
        QCOMPARE(railTitles(page), titles);
        QCOMPARE(bar->value(), 600);
    }

    void rebuildKeepsTheScrollPosition()
    {
        ThemedShellFixture f;
        fillBelievable(f.backend);
        DashboardCalls calls;
        DesktopDashboardPage *page = openPage(f, calls);
        QScrollBar *bar = page->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 200);
        bar->setValue(200);
        // Here the layout mode stays the same and only the feed sections are replaced. The count
        // shows that exactly one rebuild ran before the position is compared.
        const int before = page->rebuildCount();
        emit home()->changed();
        QVERIFY(page->rebuildPending());
        QTRY_COMPARE(page->rebuildCount(), before + 1);
        QVERIFY(!page->rebuildPending());
        QTest::qWait(20);
        QCOMPARE(bar->value(), 200);
    }
};

KESTOVAR_TEST(DashboardTest)

#include "dashboard_test.moc"
