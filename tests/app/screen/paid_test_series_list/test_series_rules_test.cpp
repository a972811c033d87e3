// The rules of a series' tests: the card table, the attempt rule, search and filter, the statistics
// block and the free-package rule of the paid catalogue.

#include "test_registry.h"

#include "app/models/paidtestmodel/paidalltestmodel.h"
#include "app/screen/paid_test_series_list/test_series_rules.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <QTest>

using namespace TestSeriesRules;

namespace {

// Both are in the form the start time is read in, and far enough from today that the result does
// not hinge on the day the tests run.
const char *kPast = "9:00 am, 1 Sep 2020";
const char *kFuture = "9:00 am, 1 Sep 2099";

// Builds a test through the same fromJson the app uses. An id of 1 is filled in when the caller
// gives none, so rows can list just the fields that matter; the copy is needed because the
// argument is const.
TestSeries make(const Json &json)
{
    Json record = json;
    if (!record.contains("id"))
        record["id"] = 1;
    return TestSeries::fromJson(record);
}

// A list with predictable scores out of 10. The first attemptedOnlyAfter tests stay unattempted
// and have no marks: scored(11, 2) leaves ids 1 and 2 open and scores ids 3 to 11.
QList<TestSeries> scored(int count, int attemptedOnlyAfter = 0)
{
    QList<TestSeries> list;
    for (int i = 0; i < count; ++i) {
        Json t { { "id", i + 1 }, { "title", "Mock" }, { "marks", 10 }, { "start_date_time", kPast } };
        if (i >= attemptedOnlyAfter) {
            t["attend"] = true;
            // The marks equal the place in the list, capped at the full 10: the third test has 3
            // of 10, and the tenth and eleventh both have 10.
            t["my_marks"] = i + 1 > 10 ? 10 : i + 1;
        }
        list.append(make(t));
    }
    return list;
}

} // namespace

// Covers the series rules as plain functions, without a screen. Tests are built from JSON, so the
// reading of odd server values (numbers sent as text, blanks, absent fields) is checked together
// with the rule that uses them.
class TestSeriesRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void cardTable_data()
    {
        QTest::addColumn<QByteArray>("test");
        QTest::addColumn<bool>("bought");
        QTest::addColumn<bool>("freeScreen");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("viewResult");
        // The test travels as JSON text, because a QByteArray column needs no registration with
        // Qt's meta-type system, which a Json column would. cardTable() parses it back.
        const auto row = [](const char *name, const Json &t, bool bought, bool freeScreen, const char *state,
                             const QString &status, const char *action, const char *tag, bool viewResult) {
            QTest::newRow(name) << QByteArray::fromStdString(t.dump()) << bought << freeScreen << QString::fromLatin1(state)
                                << status << QString::fromUtf8(action) << QString::fromLatin1(tag) << viewResult;
        };
        row("not bought", Json { { "start_date_time", kPast } }, false, false, "TestCardState.locked",
            "Purchase to unlock", "Locked", "LOCKED", false);
        // A free preview opens without a purchase, and only its button differs: "Start free"
        // before buying, "Start" after. The tag is FREE in both rows.
        row("free preview not bought", Json { { "start_date_time", kPast }, { "is_free_preview", true } }, false, false,
            "TestCardState.ready", "Unlimited attempts", "Start free", "FREE", false);
        row("free preview bought", Json { { "start_date_time", kPast }, { "is_free_preview", true } }, true, false,
            "TestCardState.ready", "Unlimited attempts", "Start", "FREE", false);
        // Without a start text the test counts as not started, and the status ends after "Opens "
        // because the text is put in as it came. An unreadable text such as "tomorrow" is treated
        // alike and shown unchanged.
        row("no start text", Json::object(), true, false, "TestCardState.upcoming", "Opens ", "Upcoming", "", false);
        row("unreadable start", Json { { "start_date_time", "tomorrow" } }, true, false, "TestCardState.upcoming",
            "Opens tomorrow", "Upcoming", "", false);
        row("future start", Json { { "start_date_time", kFuture } }, true, false, "TestCardState.upcoming",
            QStringLiteral("Opens ") + kFuture, "Upcoming", "", false);
        // 2 allowed minus 1 used leaves 1. The limit comes as text and the count as a number. The
        // main button is "Retake", so the result needs the second button, hence true at the end.
        row("attempts left",
            Json { { "start_date_time", kPast }, { "attend", true }, { "max_attend_time", "2" }, { "user_attend_time", 1 } },
            true, false, "TestCardState.attempted", "1 of 2 attempts left", "Retake", "", true);
        // With 2 of 2 used the main button itself becomes "View result", so the second one is off.
        row("used up",
            Json { { "start_date_time", kPast }, { "attend", true }, { "max_attend_time", "2" }, { "user_attend_time", 2 },
                { "my_attempted_at", "5 Mar 2026" } },
            true, false, "TestCardState.attempted", QStringLiteral("Attempted · 5 Mar 2026"), "View result", "", false);
        // No date, no separator: the status is the bare word and not "Attempted · ".
        row("used up without a date",
            Json { { "start_date_time", kPast }, { "attend", true }, { "max_attend_time", "1" }, { "user_attend_time", 1 } },
            true, false, "TestCardState.attempted", "Attempted", "View result", "", false);
        // The password hint takes the place of the attempts text, and "Unlock" that of "Start".
        row("password", Json { { "start_date_time", kPast }, { "password_required", true } }, true, false,
            "TestCardState.ready", "Password from your faculty", "Unlock", "Password", false);
        // Once attempted, the card goes back to the attempts text and "Retake"; the Password tag
        // stays.
        row("password once attempted",
            Json { { "start_date_time", kPast }, { "password_required", true }, { "attend", true } }, true, false,
            "TestCardState.attempted", "Unlimited attempts", "Retake", "Password", true);
        // A limit of 0 on a test not yet attended does not turn the button into "View result", as
        // there is no result to view. The used-up rows above all have "attend" set.
        row("limit 0 never attempted", Json { { "start_date_time", kPast }, { "max_attend_time", "0" } }, true, false,
            "TestCardState.ready", "0 of 0 attempts left", "Start", "", false);
        // On the free screen an unbought package is not locked: the state depends on the start
        // time alone here.
        row("free screen not started", Json::object(), false, true, "TestCardState.upcoming", "Opens ", "Upcoming",
            "FREE", false);
        // There is room for one tag, and Password goes before FREE.
        row("free screen password", Json { { "start_date_time", kPast }, { "password_required", true } }, false, true,
            "TestCardState.ready", "Password from your faculty", "Unlock", "Password", false);
        // Everything is free on this screen, so the button says "Start" where the paid screen says
        // "Start free".
        row("free screen preview not bought", Json { { "start_date_time", kPast }, { "is_free_preview", true } }, false,
            true, "TestCardState.ready", "Unlimited attempts", "Start", "FREE", false);
        row("free screen used up",
            Json { { "start_date_time", kPast }, { "attend", true }, { "max_attend_time", "1" }, { "user_attend_time", 1 } },
            false, true, "TestCardState.attempted", "Attempted", "View result", "FREE", false);
    }
    void cardTable()
    {
        QFETCH(QByteArray, test);
        QFETCH(bool, bought);
        QFETCH(bool, freeScreen);
        const CardLook look = cardLook(make(*parseJson(test)), bought, freeScreen ? Screen::free : Screen::paid);
        // QTEST compares with the named column of the current row, so these columns need no
        // QFETCH. The state is compared as text, which makes a failure name the state.
        QTEST(toString(look.state), "state");
        QTEST(look.statusText, "status");
        QTEST(look.actionLabel, "action");
        QTEST(look.tag, "tag");
        QTEST(look.viewResultAction, "viewResult");
    }

    void attempts_data()
    {
        QTest::addColumn<QByteArray>("test");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("label");
        QTest::newRow("missing") << QByteArray("{}") << true << "Unlimited attempts";
        QTest::newRow("blank") << QByteArray("{\"max_attend_time\":\"  \"}") << true << "Unlimited attempts";
        // Case and outer blanks are ignored, and the 9 attempts used do not count against an
        // unlimited test.
        QTest::newRow("unlimited in capitals with blanks")
            << QByteArray("{\"max_attend_time\":\" UnLimited \",\"user_attend_time\":9}") << true << "Unlimited attempts";
        QTest::newRow("3 with 1 used") << QByteArray("{\"max_attend_time\":\"3\",\"user_attend_time\":1}") << true
                                       << "2 of 3 attempts left";
        // 3 - 5 would be -2; the label stops at 0.
        QTest::newRow("3 with 5 used") << QByteArray("{\"max_attend_time\":\"3\",\"user_attend_time\":5}") << false
                                       << "0 of 3 attempts left";
        QTest::newRow("0") << QByteArray("{\"max_attend_time\":\"0\"}") << false << "0 of 0 attempts left";
        // A limit that is no number reads as 0 and refuses the attempt. Only an absent, blank or
        // "unlimited" limit is open.
        QTest::newRow("not a number") << QByteArray("{\"max_attend_time\":\"many\"}") << false << "0 of 0 attempts left";
    }
    void attempts()
    {
        QFETCH(QByteArray, test);
        const TestSeries t = make(*parseJson(test));
        QTEST(canAttempt(t), "allowed");
        QTEST(attemptsLabel(t), "label");
    }

    void metaAndTime()
    {
        // A test without a time runs for the default, and its card says so.
        QCOMPARE(shortMeta(make({ { "no_of_question", 25 }, { "marks", 50 } })), QStringLiteral("25 Q · 50 marks · 120 min"));
        // A time of 0 is a real value and means no limit, unlike an absent time, which becomes 120
        // minutes.
        QCOMPARE(timeText(make({ { "time", 0 } })), QStringLiteral("No time limit"));
        QCOMPARE(shortMeta(make(Json::object())), QStringLiteral("0 Q · 0 marks · 120 min"));
        QCOMPARE(twoDigits(7), QStringLiteral("07"));
        QCOMPARE(twoDigits(12), QStringLiteral("12"));
        // Marks alone make no score; the test must be attended as well.
        QVERIFY(!scoreOf(make({ { "my_marks", 4 } })));
        // Full marks of 0 would make the fraction a division by zero. The score still exists, and
        // its fraction is 0.
        const auto score = scoreOf(make({ { "my_marks", 4 }, { "attend", true }, { "marks", 0 } }));
        QVERIFY(score);
        QCOMPARE(score->fraction(), 0.0);
    }

    void searchAndFilter()
    {
        // Ids 2 and 4 have no "attend" field and id 3 has false; the filters must treat these
        // alike.
        const QList<TestSeries> tests { make({ { "id", 1 }, { "title", "Mock 1" }, { "attend", true } }),
            make({ { "id", 2 }, { "title", "Mock 10" } }), make({ { "id", 3 }, { "title", "Quiz" }, { "attend", false } }),
            make({ { "id", 4 }, { "title", "mock 11" } }) };
        const auto ids = [](const QList<TestSeries> &list) {
            QList<qint64> out;
            for (const TestSeries &t : list)
                out.append(t.id.value_or(0));
            return out;
        };
        // The search text is trimmed and matched anywhere in the title without regard to case:
        // "mock 1" is also part of "Mock 10" and "mock 11".
        QCOMPARE(ids(filterTests(tests, QStringLiteral("  MOCK 1 "), 0)), QList<qint64>({ 1, 2, 4 }));
        QCOMPARE(ids(filterTests(tests, QString(), 1)), QList<qint64>({ 1 }));
        QCOMPARE(ids(filterTests(tests, QString(), 2)), QList<qint64>({ 2, 3, 4 }));
        // The notified test comes first when it passes; the rest keep their order.
        QCOMPARE(ids(filterTests(tests, QString(), 0, 3)), QList<qint64>({ 3, 1, 2, 4 }));
        // Test 3 is notified but titled "Quiz", so the search drops it. Being notified moves a
        // test to the front; it does not bring it past the filter.
        QCOMPARE(ids(filterTests(tests, QStringLiteral("mock"), 0, 3)), QList<qint64>({ 1, 2, 4 }));
    }

    void statisticsWithoutScores()
    {
        const QList<TestSeries> tests { make({ { "id", 1 }, { "attend", true }, { "start_date_time", kPast } }),
            make({ { "id", 2 }, { "start_date_time", kFuture } }), make({ { "id", 3 } }),
            make({ { "id", 4 }, { "start_date_time", kPast }, { "title", "Next" } }) };
        // The arguments are the tests, the chosen filter (0 for all) and whether the package is
        // bought. With no marks in the list, the second and third tile count tests instead of
        // scores.
        const Overview o = overview(tests, 0, true);
        QCOMPARE(o.tiles.size(), 3);
        QCOMPARE(o.tiles[0].value + o.tiles[0].suffix, QStringLiteral("1/4"));
        QCOMPARE(o.tiles[1].label, QStringLiteral("Remaining"));
        // Four tests less the one attended.
        QCOMPARE(o.tiles[1].value, QStringLiteral("3"));
        QCOMPARE(o.tiles[2].label, QStringLiteral("Upcoming"));
        QCOMPARE(o.tiles[2].value, QStringLiteral("2")); // missing start text counts as not started
        // The value is a place in the list counted from 0, not an id: place 3 holds id 4. The
        // others are passed over because one is attended, one lies in the future and one has no
        // start text.
        QCOMPARE(o.nextUp, std::optional<int>(3));
        // A package not bought offers no next test unless it is a free preview.
        QVERIFY(!overview(tests, 0, false).nextUp);
        QVERIFY(overview({}, 0, true).tiles.isEmpty());
    }

    void statisticsWithScores()
    {
        QList<TestSeries> tests = scored(2);
        Overview o = overview(tests, 0, true);
        QCOMPARE(o.tiles[1].label, QStringLiteral("Average score"));
        QCOMPARE(o.tiles[1].value, QStringLiteral("15%")); // (0.1 + 0.2) / 2
        QCOMPARE(o.tiles[2].value, QStringLiteral("2"));
        // 7.25 is shown with one decimal and the tie goes up, to 7.3; the whole number 2 above has
        // no decimal.
        tests.append(make({ { "id", 9 }, { "attend", true }, { "my_marks", 7.25 }, { "marks", 10 } }));
        QCOMPARE(overview(tests, 0, true).tiles[2].value, QStringLiteral("7.3"));

        // Attempted filter: one score gives no change and no trend.
        o = overview(scored(1), 1, true);
        QCOMPARE(o.tiles[0].label, QStringLiteral("Tests done"));
        // A change needs two scores. With one, the tile shows a dash and the trend stays empty.
        QCOMPARE(o.tiles[2].value, QStringLiteral("–"));
        QVERIFY(o.trendValues.isEmpty());
        // Nine scored tests after two unattempted ones: the last six, named by their place in the list.
        o = overview(scored(11, 2), 1, true);
        // The scored tests sit at places 3 to 11, so the last six are 6 to 11. Numbering the
        // scored tests alone would have given T-04 to T-09.
        QCOMPARE(o.trendLabels, QStringList({ "T-06", "T-07", "T-08", "T-09", "T-10", "T-11" }));
        QCOMPARE(o.trendValues.size(), 6);
        // The change is taken between the last two scores in percent, and no change counts as up.
        QCOMPARE(o.tiles[2].value, QStringLiteral("↑ 0")); // 10 and 10 of 10
        QList<TestSeries> falling = scored(3);
        // The last score falls from 3 of 10 to 1 of 10, that is from 30% to 10%.
        falling.append(make({ { "id", 4 }, { "attend", true }, { "my_marks", 1 }, { "marks", 10 } }));
        QCOMPARE(overview(falling, 1, true).tiles[2].value, QStringLiteral("↓ 20"));
    }

    void freePackages_data()
    {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<bool>("free");
        // A hidden price makes the package free whatever amount is sent with it.
        QTest::newRow("price hidden") << QByteArray("{\"show_price\":0,\"offer_price\":\"1,499\"}") << true;
        // An empty offer falls back to the price. The comma has to go before the text is read as a
        // number; a failed reading would count as free, as the last row shows.
        QTest::newRow("offer empty, price with comma") << QByteArray("{\"offer_price\":\"\",\"price\":\"1,499\"}") << false;
        // "0" is a given offer, so the price of 999 is not consulted.
        QTest::newRow("offer 0") << QByteArray("{\"show_price\":1,\"offer_price\":\"0\",\"price\":\"999\"}") << true;
        QTest::newRow("no amounts") << QByteArray("{\"show_price\":1,\"price\":\"ask\"}") << true;
    }
    void freePackages()
    {
        QFETCH(QByteArray, package);
        QTEST(isFree(AllPaidTestData::fromJson(*parseJson(package))), "free");
    }
};

// As with the other test classes kept in a .cpp file, the .moc include has to follow the class it
// describes.
KESTOVAR_TEST(TestSeriesRulesTest)
#include "test_series_rules_test.moc"
