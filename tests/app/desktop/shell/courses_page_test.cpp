/*
 * Tests the courses page and the texts of its cards. Many of the page tests follow one path: fill
 * a PurchaseHistory, attach it to the fake backend, load page 1 into the shared
 * PurchaseVideoController, build DesktopCoursesPage, then press its buttons and read back tabs,
 * cards, page number and requests. Others write to the controller's list and emit changed()
 * themselves. Loading and card making go on in the event loop, so the tests wait for isFetching()
 * to end, for a held request or for a card count before they compare.
 */
#include "courses_support.h"
#include "shell_fixture.h"
#include "themed_shell_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/restapi/replies/load_replies.h"
#include "app/controller/purchase_video_controller.h"
#include "app/desktop/kit/desktop_choosers.h"
#include "app/desktop/kit/desktop_tiles.h"
#include "app/desktop/shell/courses/desktop_courses_page.h"
#include "app/widget/kit/label.h"
#include "platform/state/controller_registry.h"

#include <QAccessible>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using CoursesFixtures::Purchase;
using CoursesFixtures::PurchaseHistory;
using DesktopCourses::DesktopPurchaseCard;
using DesktopCourses::LoadMoreButton;
using DesktopCourses::PurchaseCardTexts;

namespace {

// Looked up on each call, not kept in a variable, as each page test builds a fixture of its own.
PurchaseVideoController *purchases()
{
    return ControllerRegistry::instance().find<PurchaseVideoController>();
}

// Loads page 1 into the controller the way the shell's start-up does.
void loadFirstPage()
{
    // A task that ends without a value counts as failed. QVERIFY returns from this helper only:
    // the test is marked as failed, but its caller runs on.
    QVERIFY(runTask(purchases()->fetchPurchaseEbookList(1, true)).value_or(false));
}

// Leaves totals, progress and expiry unset. Such a video course counts as not started and its
// button says "Start".
Purchase purchase(qint64 id, const QString &type, const QString &title)
{
    Purchase row;
    row.id = id;
    row.type = type;
    row.title = title;
    return row;
}

// Visibility is asked relative to the page, so a card that is merely scrolled out of view still
// counts while a hidden one does not. The order is that of the widget tree; madeCards() gives the
// grid's own order.
QList<DesktopPurchaseCard *> shownCards(const QWidget *page)
{
    QList<DesktopPurchaseCard *> cards;
    for (DesktopPurchaseCard *card : page->findChildren<DesktopPurchaseCard *>()) {
        if (card->isVisibleTo(page))
            cards << card;
    }
    return cards;
}

QStringList cardTitles(const QWidget *page)
{
    QStringList titles;
    for (DesktopPurchaseCard *card : shownCards(page))
        titles << card->texts().title;
    return titles;
}

// The cards the page's grid made, in list order.
QList<DesktopPurchaseCard *> madeCards(const DesktopCoursesPage *page)
{
    QList<DesktopPurchaseCard *> cards;
    // Without a grid the list is empty rather than an error, so a test can poll this while the
    // page is still being built.
    if (page->grid()) {
        // A tile of another class would appear in the result as a null pointer, since qobject_cast
        // gives null for it.
        for (QWidget *tile : page->grid()->tiles())
            cards << qobject_cast<DesktopPurchaseCard *>(tile);
    }
    return cards;
}

// Lets the grid make the cards around the view, a few per turn of the event loop.
void settle()
{
    // A fixed number of turns, for checks that something did not happen or did not grow: there is
    // no condition to wait for. A turn with nothing pending returns at once, so the loop is short
    // when the grid is done.
    for (int turn = 0; turn < 50; ++turn)
        QCoreApplication::processEvents();
}

// Hidden tabs are passed over, and null means that the page shows none.
DesktopTabs *tabsOf(const QWidget *page)
{
    for (DesktopTabs *tabs : page->findChildren<DesktopTabs *>()) {
        if (tabs->isVisibleTo(page))
            return tabs;
    }
    return nullptr;
}

// Each tab as "label count", as a screen reader announces it.
QStringList tabNames(const QWidget *page)
{
    QStringList names;
    if (DesktopTabs *tabs = tabsOf(page)) {
        for (int i = 0; i < tabs->count(); ++i)
            names << tabs->tab(i)->accessibleName();
    }
    return names;
}

// Null when no such button is shown, which is how the tests see that the list has ended. Call it
// again after a load instead of keeping the pointer, as the page may have replaced or hidden the
// button.
LoadMoreButton *loadMore(const QWidget *page)
{
    for (LoadMoreButton *button : page->findChildren<LoadMoreButton *>()) {
        if (button->isVisibleTo(page))
            return button;
    }
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test, and cardTexts and expiryTag once for each row of their
// _data slot. The page tests share no fixture, so any of them can run alone.
class CoursesPageTest : public QObject
{
    Q_OBJECT
private slots:
    void cardTexts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("total"); // -1 for none
        QTest::addColumn<int>("done"); // -1 for none
        QTest::addColumn<double>("progress"); // -1 for none
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("progressDone"); // empty: no progress row
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("badge");

        // Nothing is left (5 - 5 = 0), so the status is "Completed". A progress of exactly 1.0 is
        // read as the fraction, giving 100%, not as one percent.
        QTest::newRow("all done") << "Video Package" << 5 << 5 << 1.0 << "Completed"
                                  << "Continue"
                                  << "5 of 5 done"
                                  << "100%"
                                  << "Video course";
        // 10 - 9 = 1 takes the singular "test", and 90.0 is already a percentage. Only this kind
        // counts in tests; the others count in items.
        QTest::newRow("one test left") << "Test Package" << 10 << 9 << 90.0 << "1 test to go"
                                       << "Open tests"
                                       << "9 of 10 done"
                                       << "90%"
                                       << "Test series";
        // The button of a test series says "Open tests" even with nothing done, where other kinds
        // would say "Start".
        QTest::newRow("tests left, none done") << "Test Package" << 4 << 0 << 0.0 << "4 tests to go"
                                               << "Open tests"
                                               << "0 of 4 done"
                                               << "0%"
                                               << "Test series";
        // The percentage comes from progress, not from the counts: 3 of 12 would be 25%, yet 45%
        // is shown.
        QTest::newRow("percentage") << "Video Package" << 12 << 3 << 45.0 << "9 items to go"
                                    << "Continue"
                                    << "3 of 12 done"
                                    << "45%"
                                    << "Video course";
        // 0.45 is read as a fraction and shown as 45%. The button goes by the done count, so it
        // stays at "Start" for 0 done although there is some progress.
        QTest::newRow("fraction") << "Test Batch" << 1 << 0 << 0.45 << "1 item to go"
                                  << "Start"
                                  << "0 of 1 done"
                                  << "45%"
                                  << "Test batch";
        // 3 - 4 is below zero and must read as "Completed", never as a negative number to go.
        // 0.995 makes 99.5, which is rounded up to 100%.
        QTest::newRow("more done than total") << "Test Batch" << 3 << 4 << 0.995 << "Completed"
                                              << "Continue"
                                              << "4 of 3 done"
                                              << "100%"
                                              << "Test batch";
        // With the counts missing, the row says "Not started" instead of "0 of 0 done".
        QTest::newRow("no totals, no progress") << "Video Package" << -1 << -1 << -1.0 << "Not started yet"
                                                << "Start"
                                                << "Not started"
                                                << "0%"
                                                << "Video course";
        // An e-book shows no progress row even when the server sends totals and progress for it.
        QTest::newRow("ebook") << "Ebook" << 8 << 2 << 25.0 << "Read on this PC"
                               << "Read"
                               << ""
                               << ""
                               << "Ebook";
        // A done count without a total: the button already says "Continue", but status and
        // progress row need the total and stay at not started. An unknown kind gets the plain
        // "Course" badge.
        QTest::newRow("other kind") << "Live Class" << -1 << 2 << -1.0 << "Not started yet"
                                    << "Continue"
                                    << "Not started"
                                    << "0%"
                                    << "Course";
        // Kinds are matched by exact case: "ebook" is an unknown kind, so it gets the "Course"
        // badge and a progress row.
        QTest::newRow("kind in other case") << "ebook" << 2 << 0 << -1.0 << "2 items to go"
                                            << "Start"
                                            << "0 of 2 done"
                                            << "0%"
                                            << "Course";
    }

    void cardTexts()
    {
        QFETCH(QString, type);
        QFETCH(int, total);
        QFETCH(int, done);
        QFETCH(double, progress);
        PurchasesModel model;
        model.purchase_type = type;
        // An unset field is not the same as zero: 0 done of 4 reads "0 of 4 done", while missing
        // totals read "Not started". So the -1 of the table must not reach the model.
        if (total >= 0)
            model.total_items = total;
        if (done >= 0)
            model.completed_items = done;
        if (progress >= 0)
            model.progress = progress;
        const PurchaseCardTexts texts = PurchaseCardTexts::of(model);
        QTEST(texts.status, "status");
        QTEST(texts.button, "button");
        QTEST(texts.badge, "badge");
        QFETCH(QString, progressDone);
        // An empty expected text stands for a card without a progress row; its percentage is then
        // not compared.
        QCOMPARE(texts.showsProgress, !progressDone.isEmpty());
        if (texts.showsProgress) {
            QCOMPARE(texts.progressDone, progressDone);
            QTEST(texts.progressPercent, "percent");
        }
        // Only the e-book's button is the outlined one.
        QCOMPARE(texts.primaryButton, type != QLatin1String("Ebook"));
        // The model has no title in any row, so this checks the fallback text.
        QCOMPARE(texts.title, QStringLiteral("Course"));
    }

    void expiryTag_data()
    {
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<QString>("tag");
        QTest::newRow("date") << "2025-03-05"
                              << "Valid till 5 Mar 2025";
        // Spaces around the value and the time of day are both dropped.
        QTest::newRow("padded with time") << "  2025-12-31 23:59:59 "
                                          << "Valid till 31 Dec 2025";
        QTest::newRow("utc stamp") << "2026-01-09T10:00:00.000000Z"
                                   << "Valid till 9 Jan 2026";
        // The day is taken in UTC: 02:00 at +05:30 is 20:30 on 4 March.
        QTest::newRow("offset moves the day") << "2025-03-05T02:00:00+05:30"
                                              << "Valid till 4 Mar 2025";
        // Eight digits without separators are read as year, month and day.
        QTest::newRow("compact") << "20250705"
                                 << "Valid till 5 Jul 2025";
        QTest::newRow("words") << "lifetime"
                               << "";
        // February has no 30th. A date that does not exist gives no tag and is not moved on into
        // March.
        QTest::newRow("day out of range") << "2025-02-30"
                                          << "";
        // Only year-first dates are read, so day and month cannot be mixed up.
        QTest::newRow("day first") << "05-03-2025"
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void expiryTag()
    {
        QFETCH(QString, expiry);
        // The month names must not follow the system's language.
        const QLocale before;
        // German shortens December to "Dez", so the rows that expect "Dec" fail if the tag follows
        // the default locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString tag = DesktopCourses::expiryTag(expiry);
        // Put back before the comparison: a failing QTEST returns at once and would leave German
        // set for the tests that follow.
        QLocale::setDefault(before);
        QTEST(tag, "tag");
        // A missing expiry gives an empty tag just like an empty one.
        QCOMPARE(DesktopCourses::expiryTag(std::nullopt), QString());
    }

    void tabsShowOnlyKindsPresentAndFallBackToAll()
    {
        ThemedShellFixture f;
        f.routePriming();
        PurchaseHistory history;
        history.pages[1] = { purchase(1, "Video Package", "Banking Foundation"), purchase(2, "Ebook", "Quant Notes"),
            purchase(3, "Video Package", "Reasoning Live"), purchase(4, "Mentoring", "Mentor Hour") };
        history.attach(f.backend);
        loadFirstPage();
        auto *page = new DesktopCoursesPage([](const PurchasesModel &) {});
        f.show(page, QStringLiteral("/courses"));

        // The unknown kind counts under All only.
        QCOMPARE(tabNames(page), QStringList({ "All 4", "Video Courses 2", "Ebooks 1" }));
        QCOMPARE(tabsOf(page)->selectedIndex(), 0);
        QCOMPARE(
            cardTitles(page), QStringList({ "Banking Foundation", "Quant Notes", "Reasoning Live", "Mentor Hour" }));

        // Tabs stand as All, Video Courses, Ebooks here, so index 2 is the e-book tab.
        clickWidget(tabsOf(page)->tab(2));
        QCOMPARE(page->selectedKind(), QStringLiteral("Ebook"));
        QCOMPARE(cardTitles(page), QStringList({ "Quant Notes" }));
        QCOMPARE(tabsOf(page)->selectedIndex(), 2);

        // A refresh without e-books takes the page back to All in the same pass.
        history.pages[1]
            = { purchase(1, "Video Package", "Banking Foundation"), purchase(5, "Test Package", "Mock Series") };
        // Pressed while the Ebook tab is selected. If the page kept that kind, it would filter the
        // new list down to nothing, without a tab to show why.
        clickWidget(findByText(page, QStringLiteral("Refresh")));
        QTRY_VERIFY(!page->isFetching());
        QCOMPARE(page->selectedKind(), QStringLiteral("All"));
        QCOMPARE(tabNames(page), QStringList({ "All 2", "Video Courses 1", "Test Series 1" }));
        QCOMPARE(tabsOf(page)->selectedIndex(), 0);
        QCOMPARE(cardTitles(page), QStringList({ "Banking Foundation", "Mock Series" }));
    }

    void nothingBoughtShowsTheEmptyState()
    {
        ThemedShellFixture f;
        f.routePriming();
        // Built before the first page arrives: the spinner, not the empty state.
        auto *page = new DesktopCoursesPage([](const PurchasesModel &) {});
        // Nothing has been loaded yet. An empty list alone must not be taken for "nothing bought"
        // until a first answer is in.
        f.show(page, QStringLiteral("/courses"));
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("coursesSpinner")));
        QVERIFY(!findByText(page, QStringLiteral("No courses yet")));

        // No PurchaseHistory is attached here, so page 1 arrives without purchases and the spinner
        // gives way to the empty state.
        loadFirstPage();
        QTRY_VERIFY(findByText(page, QStringLiteral("No courses yet")));
        QVERIFY(findByText(page,
            QStringLiteral(
                "Courses, test series and ebooks you buy in the Kestovar mobile app appear here automatically.")));
        QCOMPARE(tabNames(page), QStringList({ "All 0" }));
        QVERIFY(!loadMore(page));
        // The page may delete the spinner or just hide it; both are accepted.
        const QWidget *spinner = page->findChild<QWidget *>(QStringLiteral("coursesSpinner"));
        QVERIFY(!spinner || !spinner->isVisibleTo(page));
    }

    void loadMoreAsksOnePageAtATime()
    {
        ThemedShellFixture f;
        f.routePriming();
        PurchaseHistory history;
        history.pages[1] = { purchase(1, "Video Package", "First"), purchase(2, "Test Package", "Second") };
        history.pages[2] = { purchase(3, "Test Batch", "Third") };
        // Holding page 2 keeps the page in its loading state, so the checks in between do not race
        // against the answer.
        history.held << 2;
        history.attach(f.backend);
        loadFirstPage();
        auto *page = new DesktopCoursesPage([](const PurchasesModel &) {});
        f.show(page, QStringLiteral("/courses"));

        LoadMoreButton *button = loadMore(page);
        QVERIFY(button);
        QCOMPARE(button->label(), QStringLiteral("Load more purchases"));
        QVERIFY(button->isEnabled());
        clickWidget(button);
        QVERIFY(f.backend.waitForRequests(1));
        QTRY_COMPARE(f.backend.heldCount(), 1);
        // Fetched again, as the page may have swapped the widget when loading began.
        button = loadMore(page);
        QCOMPARE(button->accessibleName(), QStringLiteral("Loading..."));
        QVERIFY(!button->isEnabled());
        QVERIFY(findByText(page, QStringLiteral("Loading...")));
        QVERIFY(findByText(page, QStringLiteral("Refresh"))->isEnabled() == false);

        // Neither a second press nor a second call sends another request.
        clickWidget(button);
        // Goes past the disabled button and straight to the method, which has to refuse a second
        // load by itself.
        page->_loadMore(purchases());
        // A request that must not come cannot be waited for, so the test gives it 50 ms to show
        // up.
        QTest::qWait(50);
        QCOMPARE(PurchaseHistory::requestedPages(f.backend), QList<int>({ 1, 2 }));
        // The number moves on only when the page has arrived. Raised at the press, it would skip a
        // page after a failure.
        QCOMPARE(purchases()->page, 1);

        f.backend.releaseHeld();
        QTRY_VERIFY(!page->isFetching());
        QCOMPARE(purchases()->page, 2);
        QCOMPARE(cardTitles(page), QStringList({ "First", "Second", "Third" }));
        QCOMPARE(loadMore(page)->label(), QStringLiteral("Load more purchases"));
        QVERIFY(loadMore(page)->isEnabled());
    }

    // A further page adds its cards after the ones shown: those stay the same widgets, and the scroll
    // position and the focus stay where the student left them, also when the page brings a new kind.
    void furtherPageAddsCardsInPlace()
    {
        ShellFixture f;
        f.routePriming();
        PurchaseHistory history;
        // Twelve cards make the list taller than the view, which the scroll check below depends
        // on.
        for (int i = 1; i <= 12; ++i)
            history.pages[1] << purchase(i, "Video Package", QStringLiteral("Course %1").arg(i));
        history.pages[2] = { purchase(13, "Ebook", "Notes") };
        history.attach(f.backend);
        loadFirstPage();
        auto *page = new DesktopCoursesPage([](const PurchasesModel &) {});
        f.show(page, QStringLiteral("/courses"));
        QTRY_COMPARE(shownCards(page).size(), 12);
        const QList<DesktopPurchaseCard *> before = shownCards(page);
        QCOMPARE(before.size(), 12);
        QScrollBar *bar = page->findChild<QScrollArea *>(QStringLiteral("coursesScroll"))->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // Halfway down, a jump in either direction would show; at an end the scroll bar's limits
        // could hide it.
        bar->setValue(bar->maximum() / 2);
        const int scrolled = bar->value();
        before[5]->button()->setFocus();
        // Asks the window for its focus widget rather than the application, which has none while
        // the window is inactive.
        QVERIFY(page->window()->focusWidget() == before[5]->button());

        clickWidget(loadMore(page));
        QTRY_VERIFY(!page->isFetching());
        // Cards just out of view are made in the following turns of the event loop.
        QTRY_COMPARE(shownCards(page).size(), 13);
        const QList<DesktopPurchaseCard *> after = shownCards(page);
        QCOMPARE(after.size(), 13);
        // Compares pointers, so cards that were remade with the same texts would fail here.
        QVERIFY(after.mid(0, 12) == before);
        QCOMPARE(after.last()->texts().title, QStringLiteral("Notes"));
        QCOMPARE(tabNames(page), QStringList({ "All 13", "Video Courses 12", "Ebooks 1" }));
        QCOMPARE(bar->value(), scrolled);
        QVERIFY(page->window()->focusWidget() == before[5]->button());
    }

    // A long history makes the cards of the rows in view only: the tab counts every purchase, the last
    // card is made once scrolled to and opens its purchase, and a further page leaves the scroll
    // position, the focus and the cards shown as they were.
    void longHistoryMakesOnlyTheCardsInView()
    {
        ShellFixture f;
        f.routePriming();
        PurchaseVideoController *controller = purchases();
        const auto history = [](int from, int count) {
            QList<PurchasesModel> list;
            for (int i = from; i < from + count; ++i) {
                PurchasesModel item;
                item.purchase_type = QStringLiteral("Video Package");
                item.title = QStringLiteral("Course %1").arg(i + 1);
                item.test_video_id = i + 1;
                list << item;
            }
            return list;
        };
        // Sets the state of a finished load by hand: 600 purchases through the backend would take
        // many pages.
        controller->isLoading = false;
        controller->hasMore = true;
        controller->purchaseList = history(0, 600);
        QList<qint64> opened;
        auto *page = new DesktopCoursesPage(
            [&opened](const PurchasesModel &item) { opened << item.test_video_id.value_or(0); });
        f.show(page, QStringLiteral("/courses"));
        QCOMPARE(tabNames(page), QStringList({ "All 600", "Video Courses 600" }));
        QTRY_VERIFY(!madeCards(page).isEmpty());
        settle();
        // The limit is loose on purpose of the window's size: it tells a few rows from all 600,
        // and the message gives the count that was made.
        QVERIFY2(madeCards(page).size() < 60, qPrintable(QString::number(madeCards(page).size())));
        // Every card that was made is also shown, so none is kept hidden in reserve.
        QCOMPARE(shownCards(page).size(), madeCards(page).size());
        QCOMPARE(madeCards(page).first()->texts().title, QStringLiteral("Course 1"));

        QScrollBar *bar = page->findChild<QScrollArea *>(QStringLiteral("coursesScroll"))->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        // The made cards are in list order, so the last one belongs to the end of the list once
        // its row is in view.
        QTRY_COMPARE(madeCards(page).last()->texts().title, QStringLiteral("Course 600"));
        settle();
        QVERIFY(madeCards(page).size() < 60);
        DesktopPurchaseCard *last = madeCards(page).last();
        QCOMPARE(last->accessibleName(), QStringLiteral("Course 600"));
        // The id must be 600, which shows that a card made late is tied to its own purchase and
        // not to its place among the made cards.
        clickWidget(last->button());
        QCOMPARE(opened, QList<qint64>({ 600 }));

        last->button()->setFocus();
        const int scrolled = bar->value();
        const QList<DesktopPurchaseCard *> before = madeCards(page);
        controller->purchaseList.append(history(600, 50));
        emit controller->changed();
        // 600 + 50: the tab counts the list, not the cards, so it is right before the new cards
        // exist.
        QTRY_COMPARE(tabNames(page).first(), QStringLiteral("All 650"));
        settle();
        QCOMPARE(bar->value(), scrolled);
        QVERIFY(page->window()->focusWidget() == last->button());
        // Only the front part is compared, as cards of the new rows may have been made after it.
        QCOMPARE(madeCards(page).mid(0, before.size()), before);
    }

    void failedPageKeepsThePageNumber()
    {
        ThemedShellFixture f;
        f.routePriming();
        PurchaseHistory history;
        history.pages[1] = { purchase(1, "Video Package", "First") };
        history.pages[2] = { purchase(2, "Video Package", "Second") };
        history.failing << 2;
        history.attach(f.backend);
        loadFirstPage();
        auto *page = new DesktopCoursesPage([](const PurchasesModel &) {});
        f.show(page, QStringLiteral("/courses"));

        clickWidget(loadMore(page));
        QTRY_VERIFY(!page->isFetching());
        QVERIFY(f.waitForNotice(QStringLiteral("Server busy, try again")));
        // Still 1 after the failure, so the next press asks for page 2 again and nothing is
        // skipped.
        QCOMPARE(purchases()->page, 1);
        QCOMPARE(cardTitles(page), QStringList({ "First" }));
        // A failure must leave the button usable, or the student could not try again.
        QVERIFY(loadMore(page) && loadMore(page)->isEnabled());

        // The next press asks for the same page again.
        history.failing.clear();
        clickWidget(loadMore(page));
        QTRY_VERIFY(!page->isFetching());
        // The repeated 2 is the second press. It reaches the server again and is not answered from
        // the failed attempt.
        QCOMPARE(PurchaseHistory::requestedPages(f.backend), QList<int>({ 1, 2, 2 }));
        QCOMPARE(purchases()->page, 2);
        QCOMPARE(cardTitles(page), QStringList({ "First", "Second" }));
    }

    void emptyNextPageRemovesTheButton()
    {
        ThemedShellFixture f;
        f.routePriming();
        PurchaseHistory history;
        // There is no page 2 in the history, so the request for it brings no rows. The end of the
        // list is known only then, which is why the button is still there after page 1.
        history.pages[1] = { purchase(1, "Ebook", "Only") };
        history.attach(f.backend);
        loadFirstPage();
        auto *page = new DesktopCoursesPage([](const PurchasesModel &) {});
        f.show(page, QStringLiteral("/courses"));

        clickWidget(loadMore(page));
        QTRY_VERIFY(!page->isFetching());
        QVERIFY(!loadMore(page));
        QVERIFY(!findByText(page, QStringLiteral("Load more purchases")));
        QCOMPARE(cardTitles(page), QStringList({ "Only" }));
    }

    // A change of the list touches only the cards whose purchase changed: the others stay the same
    // widgets, and a shorter list drops cards at its end only.
    void aChangedPurchaseRemakesOnlyItsCard()
    {
        ShellFixture f;
        f.routePriming();
        PurchaseVideoController *controller = purchases();
        controller->isLoading = false;
        controller->hasMore = false;
        controller->purchaseList.clear();
        for (int i = 0; i < 8; ++i) {
            PurchasesModel item;
            item.purchase_type = QStringLiteral("Video Package");
            item.title = QStringLiteral("Course %1").arg(i + 1);
            item.test_video_id = i + 1;
            controller->purchaseList << item;
        }
        auto *page = new DesktopCoursesPage([](const PurchasesModel &) {});
        f.show(page, QStringLiteral("/courses"));
        QTRY_COMPARE(madeCards(page).size(), 8);
        const QList<DesktopPurchaseCard *> before = madeCards(page);

        // Two changes under one signal: the third purchase gets a new title and the eighth goes
        // away.
        controller->purchaseList[2].title = QStringLiteral("Course 3, revised");
        controller->purchaseList.removeLast();
        emit controller->changed();
        settle();
        const QList<DesktopPurchaseCard *> after = madeCards(page);
        QCOMPARE(after.size(), 7);
        // The old pointers are only compared, never followed, as the cards behind some of them are
        // gone by now.
        for (int i = 0; i < 7; ++i) {
            if (i == 2)
                QVERIFY(after[i] != before[i]);
            else
                QVERIFY(after[i] == before[i]);
        }
        QCOMPARE(after[2]->texts().title, QStringLiteral("Course 3, revised"));
        QCOMPARE(tabNames(page).first(), QStringLiteral("All 7"));
    }

    void refreshKeepsCardsUntilPageOneArrives()
    {
        ThemedShellFixture f;
        f.routePriming();
        PurchaseHistory history;
        history.pages[1] = { purchase(1, "Video Package", "First") };
        history.pages[2] = { purchase(2, "Video Package", "Second") };
        history.attach(f.backend);
        loadFirstPage();
        auto *page = new DesktopCoursesPage([](const PurchasesModel &) {});
        f.show(page, QStringLiteral("/courses"));
        // Page 2 is loaded first, so the refresh has to take both the cards and the page number
        // back to page 1.
        clickWidget(loadMore(page));
        QTRY_VERIFY(!page->isFetching());
        QCOMPARE(purchases()->page, 2);

        history.pages[1] = { purchase(7, "Video Package", "Renamed") };
        // Holding page 1 leaves time to look at the page between the press and the answer.
        history.held << 1;
        clickWidget(findByText(page, QStringLiteral("Refresh")));
        // Page 1 again, past the response cache that answered it a moment ago.
        QTRY_COMPARE(f.backend.heldCount(), 1);
        QCOMPARE(cardTitles(page), QStringList({ "First", "Second" }));
        f.backend.releaseHeld();
        QTRY_VERIFY(!page->isFetching());
        // The new page 1 replaces the whole list: "Second", which came with page 2, goes too.
        QCOMPARE(cardTitles(page), QStringList({ "Renamed" }));
        QCOMPARE(purchases()->page, 1);
        QCOMPARE(PurchaseHistory::requestedPages(f.backend), QList<int>({ 1, 2, 1 }));
    }

    void failedRefreshSaysSoAndKeepsTheCards()
    {
        ThemedShellFixture f;
        f.routePriming();
        PurchaseHistory history;
        history.pages[1] = { purchase(1, "Video Package", "First") };
        history.attach(f.backend);
        loadFirstPage();
        auto *page = new DesktopCoursesPage([](const PurchasesModel &) {});
        f.show(page, QStringLiteral("/courses"));

        // Page 1 has a stored copy now; the refresh must not pass it off as fresh.
        history.failing << 1;
        // The notice shows that the failure was reported, and the cards that the old list is kept
        // rather than cleared.
        clickWidget(findByText(page, QStringLiteral("Refresh")));
        QTRY_VERIFY(!page->isFetching());
        QVERIFY(f.waitForNotice(QStringLiteral("Server busy, try again")));
        QCOMPARE(cardTitles(page), QStringList({ "First" }));
    }

    // The cards' resting shadows come from one underlay for the whole grid, not one per card, and are
    // drawn: just under a card the page is darker than further down the gap between the rows.
    void cardShadowsComeFromTheGrid()
    {
        ThemedShellFixture f;
        f.routePriming();
        PurchaseHistory history;
        for (int i = 1; i <= 12; ++i)
            history.pages[1] << purchase(i, "Video Package", QStringLiteral("Course %1").arg(i));
        history.attach(f.backend);
        loadFirstPage();
        auto *page = new DesktopCoursesPage([](const PurchasesModel &) {});
        f.show(page, QStringLiteral("/courses"));
        QTRY_COMPARE(shownCards(page).size(), 12);
        QTest::qWait(50);
        int underlays = 0;
        // The class is looked up by name, so the test needs no header for it.
        for (const QWidget *child : page->findChildren<QWidget *>())
            underlays += child->inherits("KitShadowUnderlay") ? 1 : 0;
        QVERIFY2(underlays <= 2, qPrintable(QStringLiteral("%1 underlays for 12 cards").arg(underlays)));

        const QImage image = page->grab().toImage();
        const QWidget *card = shownCards(page).first();
        // Two points in the middle of the card's width, at its height plus 1 and plus 10: the
        // first lies in the shadow, the second further down the gap.
        const QPoint below = card->mapTo(page, QPoint(card->width() / 2, card->height() + 1));
        const QPoint gap = card->mapTo(page, QPoint(card->width() / 2, card->height() + 10));
        // Reading a pixel outside the image gives no usable colour, so the lower point is checked
        // first; the upper one lies between it and the card.
        QVERIFY(image.rect().contains(gap));
        // A lower grey value is darker. The two are compared with each other, so the test does not
        // depend on the exact colours of the theme.
        QVERIFY2(qGray(image.pixel(below)) < qGray(image.pixel(gap)),
            qPrintable(QStringLiteral("%1 below the card, %2 in the gap")
                           .arg(qGray(image.pixel(below)))
                           .arg(qGray(image.pixel(gap)))));
    }

    void cardAndButtonOpenThePurchase()
    {
        ThemedShellFixture f;
        f.routePriming();
        PurchaseHistory history;
        Purchase series = purchase(41, "Test Package", "Mock Series");
        series.total = 10;
        series.completed = 9;
        series.progress = 90.0;
        history.pages[1] = { purchase(3, "Video Package", "Banking"), series };
        history.attach(f.backend);
        loadFirstPage();
        QList<qint64> opened;
        // Records each opened purchase in order, so a press that fires twice or not at all shows
        // in the list. A missing id would appear as 0.
        auto *page = new DesktopCoursesPage(
            [&opened](const PurchasesModel &item) { opened << item.test_video_id.value_or(0); });
        f.show(page, QStringLiteral("/courses"));

        const QList<DesktopPurchaseCard *> cards = shownCards(page);
        QCOMPARE(cards.size(), 2);
        // The card draws its texts: a reader is told them by the card's box.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(cards[1]->face());
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Mock Series"));
        // Joined from the card's badge, done count, percentage and status: 10 - 9 leaves "1 test
        // to go".
        QCOMPARE(face->text(QAccessible::Description),
            QStringLiteral("Test series, 9 of 10 done, 90%, 1 test to go"));
        const QPoint title = cards[1]->titleRect().center();
        // The title's place is given in the card's coordinates, but the click goes to the face, so
        // the point is mapped into it first.
        QTest::mouseClick(cards[1]->face(), Qt::LeftButton, {}, cards[1]->face()->mapFrom(cards[1], title));
        QCOMPARE(opened, QList<qint64>({ 41 }));
        QCOMPARE(cards[1]->button()->text(), QStringLiteral("Open tests"));
        clickWidget(cards[1]->button());
        clickWidget(cards[0]->button());
        // 41 came from the face and again from its button, 3 from the other card's button: one
        // entry for each press.
        QCOMPARE(opened, QList<qint64>({ 41, 41, 3 }));
        // The button is drawn by the card's kit, yet a reader hears a push button and the keyboard
        // reaches and presses it.
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(cards[0]->button());
        QVERIFY(button);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Start"));
        QVERIFY(button->actionInterface());
        QVERIFY(cards[0]->button()->focusPolicy() & Qt::TabFocus);
        cards[0]->button()->setFocus(Qt::TabFocusReason);
        QVERIFY(page->window()->focusWidget() == cards[0]->button());
        // Space has to press the focused button just as a click does, which adds the second 3.
        QTest::keyClick(cards[0]->button(), Qt::Key_Space);
        QCOMPARE(opened, QList<qint64>({ 41, 41, 3, 3 }));
    }
};

KESTOVAR_TEST(CoursesPageTest)

#include "courses_page_test.moc"
