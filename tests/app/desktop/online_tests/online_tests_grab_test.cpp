/*
 * Drives the desktop test detail and attempt screens against a fake backend, saves pictures of
 * them and checks their layout at several window sizes in both themes. Each test builds its own
 * fixture, dresses the root window, routes the replies, and only then opens a screen and steps it
 * through its own methods. The attempt's countdown runs on the fixture's fake clock, while
 * pictures and layout settle in real time, so both kinds of waiting are mixed here. The first test
 * is skipped without a grab folder; the other two still check the layout and just save no
 * pictures.
 */
#include "desktop_grab_scope.h"
#include "online_tests_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/kit/desktop_detail_hero.h"
#include "app/desktop/online_tests/desktop_attempt_widgets.h"
#include "app/desktop/online_tests/desktop_test_attempt_screen.h"
#include "app/desktop/online_tests/desktop_test_detail_screen.h"
#include "app/theme/lms_theme.h"
#include "layout_checks.h"

#include <QScrollArea>
#include <QTest>

namespace {

// A bought series of five tests (one done, one protected, one not open yet, one untimed) with its
// leaderboard and pictures.
void routeDetail(OnlineTestsFixture &f)
{
    // The two pictures are routed first because the replies and questions built later point at
    // these paths on the same fake backend.
    f.backend.on("GET", QStringLiteral("/storage/cover.png"),
        FakeResponse::text(
            gradientPng(QSize(480, 270), QColor(0x31, 0x32, 0x8F), QColor(0xF8, 0xD8, 0x2F)), 200, "image/png"));
    f.backend.on("GET", QStringLiteral("/storage/figure.png"),
        FakeResponse::text(
            gradientPng(QSize(300, 160), QColor(0xEE, 0xF0, 0xFB), QColor(0x31, 0x32, 0x8F)), 200, "image/png"));
    Json tests = Json::array();
    const char *titles[] = { "Full Mock Test 1", "Protected Weekend Mock", "Sectional Test: Reasoning",
        "Grand Mock Test (All India)", "Untimed Practice Set" };
    for (int i = 0; i < 5; ++i) {
        // The row number picks the special case: 1 asks for a password, 2 is attended and has no
        // negative mark, 3 is not started, and 4 has time 0. The other times follow 10 + 5 * i, so
        // 10, 15, 20 and 25. The description carries its tags as entities, so it has to be
        // unescaped before it can be read as HTML.
        Json test { { "id", 70 + i }, { "title", titles[i] }, { "no_of_question", 10 }, { "marks", 10 },
            { "time", i == 4 ? 0 : 10 + 5 * i }, { "negative_mark", i == 2 ? "0" : "0.25" }, { "is_start", i != 3 },
            { "attend", i == 2 }, { "password_required", i == 1 },
            { "short_desc",
                "&lt;p&gt;A full-length mock. Read each question carefully.&lt;/p&gt;&lt;ul&gt;&lt;li&gt;10 "
                "questions&lt;/li&gt;&lt;li&gt;A quarter mark off for a wrong answer&lt;/li&gt;&lt;/ul&gt;" } };
        // Just the test that is not open yet gets a start time; the others leave the field out
        // altogether.
        if (i == 3)
            test["start_date_time"] = "10:00 am, 5 Jan 2027";
        tests.push_back(test);
    }
    f.backend.onJson("POST", QStringLiteral("/api/test-package-detail-get"),
        envelope(200,
            Json { { "package_detail",
                       Json { { "title", "SBI PO Mock Test Series 2026" }, { "category_name", "Banking" },
                           { "purchase_or_not", true },
                           { "image", f.backend.url(QStringLiteral("storage/cover.png")).toStdString() } } },
                { "test_series", tests } },
            QStringLiteral("ok")));
    Json rows = Json::array();
    const char *names[] = { "Karthik Subramanian", "Meena Lakshmi", "Arun Prakash", "Asha Raman", "Divya Ramesh" };
    // Row 3 takes user id 42, the student the fixture signs in, and its rank 3 + 1 = 4 agrees with
    // my_rank below. Change one and the other must follow. Scores fall by half a mark from 9.5 to
    // 7.5.
    for (int i = 0; i < 5; ++i)
        rows.push_back(Json { { "rank", i + 1 }, { "user_id", i == 3 ? 42 : 900 + i }, { "name", names[i] },
            { "total_score", 9.5 - i * 0.5 } });
    f.backend.onJson("POST", QStringLiteral("/api/leaderboard/test-series"),
        envelope(200, Json { { "leaderboard", rows }, { "my_rank", 4 } }));
}

// What the student cannot read at the size shown, with where: empty when all is well.
QString findings(const QString &where, const QStringList &cut, const QStringList &outside)
{
    // An empty result is what the callers test for, so one non-empty list is enough to make a
    // message. Both headings are then printed, even when one of them has nothing after it.
    if (cut.isEmpty() && outside.isEmpty())
        return QString();
    return where + QStringLiteral(" cut: ") + cut.join(QStringLiteral("; ")) + QStringLiteral(" outside: ")
        + outside.join(QStringLiteral("; "));
}

} // namespace

// Pictures of the test detail and attempt screens for a look by eye: set KESTOVAR_GRAB_DIR.
class OnlineTestsGrabTest : public QObject
{
    Q_OBJECT
private slots:
    void grabScreens()
    {
        const QString folder = grabFolder();
        if (folder.isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        OnlineTestsFixture f;
        // Declared after the fixture so that it is destroyed first, while the root widget it was
        // given still exists.
        DesktopGrabScope dressed(f.root.get());
        routeDetail(f);
        auto *detail = new DesktopTestDetailScreen(401);
        f.show(detail, QStringLiteral("/DesktopTestDetailScreen"));
        // Loading and pictures finish separately: the reply arrives first and names the cover,
        // which is then fetched on its own. Waiting for just the first could save a hero without
        // its picture.
        QTRY_VERIFY(!detail->_loading);
        QTRY_VERIFY(desktopHeroPicturesShown(detail));
        QTest::qWait(600);
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/test_detail_1280x720.png")));

        Json questions = OnlineTestsFixture::questions(
            24, { QStringLiteral("Quantitative Aptitude"), QStringLiteral("Reasoning") });
        // Only the first question carries the figure, which is why the attempt goes back to index
        // 0 before its picture is taken.
        questions[0]["question_english"] = ("<p>In the figure below, what is the value of x?</p><p><img src=\""
            + f.backend.url(QStringLiteral("storage/figure.png")).toStdString() + "\"></p>");
        f.routeQuestions(questions);
        // Ten minutes are 600 seconds; the clock steps below are worked out from that number and
        // must change with it.
        TestSeries test = OnlineTestsFixture::test(70, 10);
        test.title = QStringLiteral("Full Mock Test 1");
        DesktopTestAttemptScreen *attempt = f.openAttempt(test);
        // These steps leave the palette with different kinds of squares: index 0 answered, index 3
        // answered and marked for review, index 5 marked without an answer.
        attempt->_selectAnswer(QStringLiteral("b"));
        attempt->_goTo(3);
        attempt->_selectAnswer(QStringLiteral("c"));
        attempt->_toggleReview();
        attempt->_goTo(5);
        attempt->_toggleReview();
        attempt->_goTo(0);
        f.advanceSeconds(7);
        QTest::qWait(600);
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/test_attempt_1280x720.png")));
        attempt->_setLanguage(QStringLiteral("tamil"));
        // 600 - 7 - 200 = 393 seconds, so with the 7 already passed exactly 200 seconds of the
        // test remain in the Tamil picture.
        f.advanceSeconds(600 - 7 - 200);
        QTest::qWait(300);
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/test_attempt_tamil_1280x720.png")));
        // The refusal has to be routed before the last 200 seconds run out, since 7 + 393 + 200 =
        // 600 ends the attempt and its answers are then sent. The submit message awaited below
        // comes from this reply.
        f.backend.onJson("POST", QStringLiteral("/api/student-attend-test-series-store-data"),
            Json { { "status_code", 500 }, { "message", "The server is busy." } });
        f.advanceSeconds(200);
        QTRY_VERIFY(attempt->run()->_submitMessage.has_value());
        QTest::qWait(300);
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/test_attempt_timeup_1280x720.png")));
    }

    // The series at the least window, the one the program opens and a large screen, in both themes: the
    // hero is as tall as its content (the tests start on the first screen), its caption and every
    // other text read whole.
    void detailAtEveryWindowSize()
    {
        const QString folder = grabFolder();
        OnlineTestsFixture f;
        DesktopGrabScope dressed(f.root.get());
        routeDetail(f);
        auto *detail = new DesktopTestDetailScreen(401);
        f.show(detail, QStringLiteral("/DesktopTestDetailScreen"));
        QTRY_VERIFY(!detail->_loading);
        // One screen lives through all the passes, so resizing and changing the theme of an open
        // page are tested too, not just a fresh page at each size.
        for (const bool dark : { false, true }) {
            LmsTheme::applyTo(f.root.get(), dark ? LmsTheme::dark() : LmsTheme::light());
            for (const QSize &size : LayoutChecks::desktopWindowSizes()) {
                f.root->resize(size);
                // The hero is made again for the new size: found once the page has settled.
                QVERIFY(LayoutChecks::settle(f.root.get()));
                const QString where = (dark ? QStringLiteral("dark ") : QStringLiteral("light "))
                    + LayoutChecks::sizeName(size);
                auto *hero = detail->findChild<DesktopDetailHero *>(QStringLiteral("testDetailHero"));
                QVERIFY(hero);
                // Its cover and backdrop load again with it: pictures wait for them.
                QTRY_VERIFY(desktopHeroPicturesShown(detail));
                // Equality catches both faults: a hero that is too short cuts its content, and one
                // that is too tall pushes the list down.
                QCOMPARE(hero->height(), hero->heightForWidth(hero->width()));
                auto *list = detail->findChild<QWidget *>(QStringLiteral("testDetailList"));
                QVERIFY(list);
                QScrollArea *scroll = nullptr;
                // Climbs from the hero to the nearest scroll area above it and stops at the first
                // match. With none on the way the pointer stays null and the check below fails
                // instead of crashing.
                for (QWidget *up = hero->parentWidget(); up && !scroll; up = up->parentWidget())
                    scroll = qobject_cast<QScrollArea *>(up);
                QVERIFY(scroll);
                // The list starts on the first screen and its panel fills what the screen shows.
                QVERIFY2(list->mapTo(scroll->viewport(), QPoint()).y() < scroll->viewport()->height() - 120,
                    qPrintable(where));
                // The hero and list are held against the scroll area's content widget, not its
                // viewport, so a part that merely needs scrolling to is not reported.
                const QString found = findings(where, LayoutChecks::cutTexts(detail),
                    LayoutChecks::partsOutside(scroll->widget(), { hero, list }));
                QVERIFY2(found.isEmpty(), qPrintable(found));
                // Theme and size are both in the file name, so no pass overwrites the picture of
                // another.
                if (!folder.isEmpty())
                    QVERIFY(f.root->grab().save(folder + QStringLiteral("/test_detail_sizes_")
                        + (dark ? QStringLiteral("dark_") : QStringLiteral("light_")) + LayoutChecks::sizeName(size)
                        + QStringLiteral(".png")));
            }
        }
    }

    // The attempt at the three sizes, in both themes: six squares to a row inside the palette column,
    // nothing of the attempt cut.
    void attemptAtEveryWindowSize()
    {
        const QString folder = grabFolder();
        OnlineTestsFixture f;
        DesktopGrabScope dressed(f.root.get());
        // A hundred questions give a palette of many rows; the count is checked again below
        // through the number of squares.
        f.routeQuestions(OnlineTestsFixture::questions(
            100, { QStringLiteral("Quantitative Aptitude"), QStringLiteral("Reasoning") }));
        TestSeries test = OnlineTestsFixture::test(70, 10);
        test.title = QStringLiteral("Full Mock Test 1");
        DesktopTestAttemptScreen *attempt = f.openAttempt(test);
        attempt->_selectAnswer(QStringLiteral("b"));
        attempt->_goTo(5);
        attempt->_toggleReview();
        for (const bool dark : { false, true }) {
            LmsTheme::applyTo(f.root.get(), dark ? LmsTheme::dark() : LmsTheme::light());
            for (const QSize &size : LayoutChecks::desktopWindowSizes()) {
                f.root->resize(size);
                QVERIFY(LayoutChecks::settle(f.root.get()));
                const QString where = (dark ? QStringLiteral("dark ") : QStringLiteral("light "))
                    + LayoutChecks::sizeName(size);
                auto *grid = attempt->findChild<DesktopAttemptParts::PaletteGrid *>(QStringLiteral("paletteGrid"));
                QVERIFY(grid);
                auto *palette = attempt->findChild<QWidget *>(QStringLiteral("attemptPalette"));
                const QList<DesktopAttemptParts::PaletteBox *> &boxes = grid->boxes();
                QCOMPARE(boxes.size(), 100);
                // Six to a row: the sixth square shares the first one's row, the seventh starts the next.
                QCOMPARE(boxes.at(5)->y(), boxes.at(0)->y());
                QVERIFY(boxes.at(6)->y() > boxes.at(0)->y());
                QList<QWidget *> squares;
                // Twelve squares are two full rows of six, enough to show a row that runs past
                // either side of the grid.
                for (int i = 0; i < 12; ++i)
                    squares << boxes.at(i);
                QStringList outside = LayoutChecks::partsOutside(grid, squares);
                // The second check looks one level further out: the widget two parents above the
                // grid must itself lie within the palette column. Wrapping the grid in another
                // layer would change which widget this reaches.
                outside << LayoutChecks::partsOutside(palette, { grid->parentWidget()->parentWidget() });
                const QString found = findings(where, LayoutChecks::cutTexts(attempt), outside);
                QVERIFY2(found.isEmpty(), qPrintable(found));
                if (!folder.isEmpty())
                    QVERIFY(f.root->grab().save(folder + QStringLiteral("/test_attempt_sizes_")
                        + (dark ? QStringLiteral("dark_") : QStringLiteral("light_")) + LayoutChecks::sizeName(size)
                        + QStringLiteral(".png")));
            }
        }
    }
};

// The moc include after it is needed because the Q_OBJECT class is defined in this .cpp and not in
// a header.
KESTOVAR_TEST(OnlineTestsGrabTest)
#include "online_tests_grab_test.moc"
