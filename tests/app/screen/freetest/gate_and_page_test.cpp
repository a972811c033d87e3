// The password gate before a protected test and the page before the attempt.

#include "freetest_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/freetest/attend_test_free.h"
#include "app/screen/common/exam_rules.h"
#include "app/screen/paid_test_series_list/test_details_data_page.h"
#include "app/screen/paid_test_series_list/test_password_gate.h"
#include "app/screen/paid_test_series_list/test_series_details.h"
#include "app/screen/paid_test_series_list/test_widgets.h"
#include "platform/json/json_values.h"

#include <QLineEdit>
#include <QTest>

namespace {

// Shared by the routes and the request counts. If the two differed, the check that nothing was
// sent would pass without proving anything.
const QString kVerifyPath = QStringLiteral("/api/test-series-password-verify");

} // namespace

// Covers the way to a protected test from the inside out: first how a reply is read, then the
// password sheet, then the page before the attempt, and at last the whole road from the package to
// the player.
class GateAndPageTest : public QObject
{
    Q_OBJECT
private slots:
    void passwordReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("http");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QString>("message");
        // The plain case. The rows after it vary one thing at a time: the type of a value, the
        // status, or the shape of the body.
        QTest::newRow("verified") << QByteArray("{\"status_code\":200,\"data\":{\"verified\":true}}") << 200 << true
                                  << "Password verified";
        QTest::newRow("text 200 and number 1") << QByteArray("{\"status_code\":\"200\",\"data\":{\"verified\":1}}")
                                               << 200 << true << "Password verified";
        // There is no status_code here, and the reply still counts with HTTP 200. The value passes
        // only if spaces and letter case are ignored.
        QTest::newRow("text yes with spaces") << QByteArray("{\"data\":{\"verified\":\" YES \"}}") << 200 << true
                                              << "Password verified";
        // The body says 200 while HTTP says 500, and the password is accepted: a status_code in
        // the body outweighs the HTTP status.
        QTest::newRow("text TRUE") << QByteArray("{\"status_code\":200,\"data\":{\"verified\":\"TRUE\"}}") << 500
                                   << true << "Password verified";
        // The reverse case: a 422 in the body refuses although HTTP is 200 and verified is true.
        // The server's own message is kept.
        QTest::newRow("refused with message")
            << QByteArray("{\"status_code\":422,\"message\":\"Wrong password\",\"data\":{\"verified\":true}}") << 200
            << false << "Wrong password";
        // A good status alone is not enough. Without a verified value the password is refused, and
        // as no message came, the fixed text is used.
        QTest::newRow("verified missing") << QByteArray("{\"status_code\":200,\"data\":{}}") << 200 << false
                                          << "Invalid test password";
        // The text "0" is not empty, so a plain test for empty text would let it through.
        QTest::newRow("text 0") << QByteArray("{\"status_code\":200,\"data\":{\"verified\":\"0\"}}") << 200 << false
                                << "Invalid test password";
        QTest::newRow("text no") << QByteArray("{\"status_code\":200,\"data\":{\"verified\":\"no\"}}") << 200 << false
                                 << "Invalid test password";
        // The right key inside a list doesn't count; the outer value has to be an object. The next
        // row asks the same of data.
        QTest::newRow("a list") << QByteArray("[{\"verified\":true}]") << 200 << false << "Invalid test password";
        QTest::newRow("data not an object") << QByteArray("{\"status_code\":200,\"data\":[true]}") << 200 << false
                                            << "Invalid test password";
    }
    void passwordReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, http);
        // The parse result is dereferenced unchecked, so every body in the table has to be valid
        // JSON. Reading a reply needs no fixture, backend or sheet.
        const TestPasswordGate::Reading reading = TestPasswordGate::readReply(*parseJson(body), http);
        QTEST(reading.verified, "verified");
        QTEST(reading.message, "message");
    }

    // Counts how often the gate calls its callback along each path. The count goes from 0 to 1 for
    // the test without a password, stays there through the refused and closed attempts, and
    // reaches 2 after the verified one.
    void gateOpensOnlyWhatIsVerified()
    {
        FreeTestFixture f;
        f.show(new QWidget, QStringLiteral("/below"));
        int opened = 0;
        auto open = [&opened] { ++opened; };
        // No password: at once. Protected without an id: nothing opens, nothing is sent.
        finishOrThrow(TestPasswordGate::openIfAllowed(open, false, 0, QStringLiteral("Mock")));
        QCOMPARE(opened, 1);
        finishOrThrow(TestPasswordGate::openIfAllowed(open, true, 0, QStringLiteral("Mock")));
        QCOMPARE(opened, 1);
        QVERIFY(f.waitForNotice(QStringLiteral("Unable to verify password. Please try again.")));
        // An id of 0 can't be verified, so the user gets a notice and is never asked for a
        // password.
        QVERIFY(!f.nav->isDialogOpen());

        // Closed with the back action: nothing opens.
        TestPasswordGate::openIfAllowed(open, true, 41, QStringLiteral("Weekend Mock"));
        // This gate call isn't wrapped in finishOrThrow as the two above are: the sheet waits for
        // the user, so the test has to go on while the gate is still open.
        QTRY_VERIFY(f.root->findChild<_TestPasswordSheet *>());
        QVERIFY(findByText(f.root.get(), QStringLiteral("Weekend Mock · ask your faculty for the password")));
        f.nav->back();
        // The wait gives a wrong late call to the callback time to happen; checked at once, the
        // count would prove little.
        QTest::qWait(30);
        QCOMPARE(opened, 1);

        FakeResponse held = FakeResponse::json(
            Json { { "status_code", 200 }, { "message", "Password verified" }, { "data", { { "verified", true } } } });
        // The reply is kept back until releaseHeld, so the busy state lasts as long as the checks
        // need and doesn't depend on speed.
        held.hold = true;
        f.backend.on("POST", kVerifyPath, held);
        TestPasswordGate::openIfAllowed(open, true, 41, QStringLiteral("Weekend Mock"));
        QTRY_VERIFY(f.root->findChild<_TestPasswordSheet *>());
        auto *sheet = f.root->findChild<_TestPasswordSheet *>();
        QVERIFY(sheet->isObscured());
        QCOMPARE(sheet->field()->echoMode(), QLineEdit::Password);
        sheet->_toggleObscure();
        QCOMPARE(sheet->showButton()->text(), QStringLiteral("Hide"));
        // Three spaces count as no password: a notice appears and no request leaves. The request
        // check comes after the notice, when the key press has surely been handled.
        QTest::keyClicks(sheet->field(), QStringLiteral("   "));
        QTest::keyClick(sheet->field(), Qt::Key_Return);
        QVERIFY(f.waitForNotice(QStringLiteral("Please enter test password")));
        QVERIFY(f.backend.requestsTo(kVerifyPath).isEmpty());
        // Has spaces on both sides, while the request checked further down carries only KESTO2026,
        // so the sheet trims before it sends.
        sheet->field()->setText(QStringLiteral("  KESTO2026 "));
        QTest::keyClick(sheet->field(), Qt::Key_Return);
        // Once the backend holds one request, the verification is surely under way, and the sheet
        // can be checked for being busy.
        QTRY_COMPARE(f.backend.heldCount(), 1);
        QVERIFY(sheet->isBusy());
        // One verification at a time: the keyboard and both buttons wait.
        QTest::keyClick(sheet->field(), Qt::Key_Return);
        // Cancel is clicked while the reply is held. If it closed the sheet, the release below
        // could not bring the count to 2.
        sheet->buttons()->cancelButton()->click();
        QTest::qWait(30);
        QCOMPARE(f.backend.requestsTo(kVerifyPath).size(), 1);
        // The whole body is compared, so an extra field would fail the test as well as a wrong
        // one.
        QVERIFY(f.backend.requestsTo(kVerifyPath).first().json()
            == (Json { { "test_series_id", 41 }, { "password", "KESTO2026" } }));
        f.backend.releaseHeld();
        QTRY_COMPARE(opened, 2);
        QVERIFY(!f.nav->isDialogOpen());
    }

    // Builds one page with values at their limits and one with ordinary values, compares the texts
    // they show, then starts the test from the second and checks what the player was given.
    void pageFactsAndStart()
    {
        FreeTestFixture f;
        f.routeQuestions(FreeTestFixture::questions(2));
        f.show(new QWidget, QStringLiteral("/below"));
        // A duration of 0 means no time limit. The negative mark "x" is no number and is shown as
        // it came, and the description and package title are only spaces, to be treated as absent.
        auto *untimed = new TestDetailsDataPage(51, 0, 2.0, QStringLiteral("x"), QStringLiteral("Untimed Set"),
            QStringLiteral("   "), 10, 20, 7, QStringLiteral("  "), QString(), 0);
        f.show(untimed, QStringLiteral("TestDetailsDataPage"));
        const QStringList texts = visibleTexts(untimed);
        // The sign before the negative mark is the character U+2212, not a hyphen, so a plain "-x"
        // would not match. A whole mark of 2.0 reads "+2", while 0.5 on the second page reads
        // "+0.50". On failure the message lists all the texts found.
        for (const QString &expected : { QStringLiteral("Test details"), QStringLiteral("10 questions"),
                 QStringLiteral("20 marks"), QStringLiteral("No time limit"), QStringLiteral("+2"),
                 QString(QChar(0x2212)) + QStringLiteral("x"), QStringLiteral("0"),
                 QStringLiteral("There is no time limit for this test. Take your time with each question."),
                 QStringLiteral("English") })
            QVERIFY2(texts.contains(expected), qPrintable(expected + QStringLiteral(" in ") + texts.join(QLatin1Char('|'))));
        // The attempts label was given empty, so its caption has to go too. The blank description
        // likewise leaves no description widget at all.
        QVERIFY(!texts.contains(QStringLiteral("attempts")));
        QVERIFY(!untimed->findChild<QWidget *>(QStringLiteral("testDescription")));

        auto *page = new TestDetailsDataPage(52, 30, 0.5, QStringLiteral("0.25"), QStringLiteral("Full Mock"),
            QStringLiteral("<p style=\"color: red; background-color: #ff0\">Read <b>carefully</b></p>"), 10, 10, 7,
            QStringLiteral("Bank Mocks"), QStringLiteral("2 of 3 left"));
        f.show(page, QStringLiteral("TestDetailsDataPage"));
        const QStringList pageTexts = visibleTexts(page);
        for (const QString &expected : { QStringLiteral("30 min"), QStringLiteral("+0.50"),
                 QString(QChar(0x2212)) + QStringLiteral("0.25"), QStringLiteral("2 of 3 left"),
                 QStringLiteral("Bank Mocks"), QStringLiteral("Read carefully") })
            QVERIFY2(pageTexts.contains(expected),
                qPrintable(expected + QStringLiteral(" in ") + pageTexts.join(QLatin1Char('|'))));
        // The count of students was not passed for this page, so its caption must not appear.
        QVERIFY(!pageTexts.contains(QStringLiteral("students attended")));
        // Traced: "color: red;" goes and leaves the space after it, then "color: #ff0" goes from
        // inside background-color and leaves "background-". The expected text pins this exact
        // result, so a change to the stripping shows up here.
        QCOMPARE(TestDetailsDataPage::descriptionHtml(
                     QStringLiteral("<p style=\"color: red; background-color: #ff0\">x</p>")),
            QStringLiteral("<p style=\" background-\">x</p>"));
        // Hindi gets index 0, while Tamil is index 1, as the next check shows.
        QCOMPARE(TestDetailsDataPage::languageIndex(QStringLiteral("Hindi")), 0);

        page->setLanguageIndex(1);
        QCOMPARE(page->language(), QStringLiteral("Tamil"));
        QTest::qWait(20);
        QVERIFY(f.clickText(QStringLiteral("Start test")));
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("AttendTestFree"));
        // The route name alone doesn't prove the type of the page. The cast gives null for another
        // type, and the check after it stops the test before the pointer is used.
        auto *player = qobject_cast<AttendTestFree *>(f.nav->currentPage());
        QVERIFY(player);
        // Each value comes from the page's constructor except the language, which was chosen on
        // the page afterwards. A swapped pair of arguments would show here, as the numbers 52, 30
        // and 7 all differ.
        const AttemptArguments &attempt = player->attempt();
        QCOMPARE(attempt.language, QStringLiteral("Tamil"));
        QCOMPARE(attempt.testId, 52);
        QCOMPARE(attempt.duration, 30);
        QCOMPARE(attempt.negativeMark, QStringLiteral("0.25"));
        QCOMPARE(attempt.perQuestionMark, 0.5);
        QCOMPARE(attempt.packageId, 7);
        QCOMPARE(attempt.title, QStringLiteral("Full Mock"));
    }

    // Walks from the package details through the access check and the password sheet to the page
    // and the player, with every reply routed before the first page is shown.
    void roadOpensAProtectedTestThroughItsGates()
    {
        FreeTestFixture f;
        // The same object is served in the package reply and later given to _openTest, so the list
        // and the opened test can't drift apart. Its id 4107 is also the second argument of
        // TestSeriesDetails.
        const Json test { { "id", 4107 }, { "title", "Protected Diagram Mock" }, { "time", 20 },
            { "per_question_mark", 2 }, { "negative_mark", "0.5" }, { "no_of_question", 6 }, { "marks", 12 },
            { "password_required", true }, { "start_date_time", "10:00 am, 1 Jan 2020" }, { "total_attend_user", 48 } };
        f.backend.onJson("POST", QStringLiteral("/api/test-package-detail-get"),
            envelope(200,
                Json { { "package_detail", { { "id", 410 }, { "title", "SSC GD Constable Mocks" }, { "purchase_or_not", true } } },
                    { "test_series", Json::array({ test }) } }));
        f.backend.onJson("POST", QStringLiteral("/api/access-form/check"), envelope(200, Json { { "can_continue", true } }));
        f.backend.onJson("POST", kVerifyPath,
            Json { { "status_code", 200 }, { "message", "Password verified" }, { "data", { { "verified", true } } } });
        f.routeQuestions(FreeTestFixture::questions(2));
        auto *details = new TestSeriesDetails(410, 4107);
        f.show(details, QStringLiteral("TestSeriesDetails"));
        QTRY_VERIFY(findByText(details, QStringLiteral("Protected Diagram Mock")));
        details->_openTest(TestSeries::fromJson(test));
        // The access check runs under the progress dialog, which keeps its time on the app clock.
        for (int i = 0; i < 100 && !f.root->findChild<_TestPasswordSheet *>(); ++i) {
            // Both kinds of time have to move: the dialog counts on the fake clock, while replies
            // arrive through the real event loop. A hundred rounds allow 10 s of fake time and at
            // least 1 s of real time, and the loop ends early when the sheet appears.
            f.clock.advance(100);
            QTest::qWait(10);
        }
        QVERIFY(f.root->findChild<_TestPasswordSheet *>());
        auto *sheet = f.root->findChild<_TestPasswordSheet *>();
        QTest::keyClicks(sheet->field(), QStringLiteral("KESTO2026"));
        QTest::keyClick(sheet->field(), Qt::Key_Return);
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("TestDetailsDataPage"));
        auto *page = qobject_cast<TestDetailsDataPage *>(f.nav->currentPage());
        QVERIFY(page);
        // The time of 20 in the test's JSON arrives as the duration, and the package title comes
        // from the package reply, not from the test.
        QCOMPARE(page->duration, 20);
        QCOMPARE(page->negativeMark, QStringLiteral("0.5"));
        QCOMPARE(page->packageTitle, QStringLiteral("SSC GD Constable Mocks"));
        // The JSON sets no limit on attempts, and the page says so in words instead of leaving the
        // label empty.
        QCOMPARE(page->attemptsLabel, QStringLiteral("Unlimited attempts"));
        QVERIFY(f.clickText(QStringLiteral("Start test")));
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("AttendTestFree"));
        // Counted at the very end, so it covers the whole road: access is asked for once, and
        // starting the test from the page doesn't ask again.
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/access-form/check")).size(), 1);
    }
};

KESTOVAR_TEST(GateAndPageTest)
#include "gate_and_page_test.moc"
