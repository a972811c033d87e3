// The package leaderboard: its record, the row metrics and how the view loads by kind.

#include "api_test_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/leaderboard/leaderboard_screen.h"

#include <QTest>

namespace {

// JSON written with backticks, for readable literals.
QByteArray quoted(const char *json)
{
    // Byte 96 is the backtick and byte 34 the double quote. Every backtick is swapped, so a JSON
    // value cannot itself contain one when it is written through this helper.
    return QByteArray(json).replace(char(96), char(34));
}

PackageLeaderboard board(const QByteArray &json)
{
    return PackageLeaderboard::fromJson(Json::parse(json.toStdString()));
}

} // namespace

// The first two tests call the screen's static helpers on parsed JSON and need neither a view nor
// a backend. The later ones each build their own ApiFixture and then a LeaderboardScreen, which
// starts its load without being shown or asked.
class LeaderboardTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs rowMetrics() once for each row here. Values are streamed in column order and
    // must have exactly the column's type; a bare literal is stored as a QString.
    void rowMetrics_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("course");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("podium");
        // The row carries no total of its own, so the 10 comes from the surrounding object: 4 of
        // 10 gives 40%.
        QTest::newRow("course total from the object")
            << (quoted("{`total_videos`:10,`leaderboard`:[{`completed_videos`:4}]}")) << true << "40%"
            << "4/10 lessons completed"
            << "4 lessons";
        // 12 of 10 would be 120%. The percentage stops at 100%, while the subtitle keeps the raw
        // 12/10.
        QTest::newRow("course over full")
            << (quoted("{`leaderboard`:[{`completed_videos`:12,`total_videos`:10}]}")) << true << "100%"
            << "12/10 lessons completed"
            << "12 lessons";
        // With no total in the row or in the object the total is 0, and the share must come out as
        // 0% instead of dividing by zero.
        QTest::newRow("course without totals") << (quoted("{`leaderboard`:[{`completed_videos`:3}]}")) << true << "0%"
                                               << "3/0 lessons completed"
                                               << "3 lessons";
        // 1 of 8 is 12.5%, which rounds up to 13%. The podium text has no singular form, hence "1
        // lessons".
        QTest::newRow("course half rounds up")
            << (quoted("{`leaderboard`:[{`completed_videos`:1,`total_videos`:8}]}")) << true << "13%"
            << "1/8 lessons completed"
            << "1 lessons";
        // The accuracy arrives here as JSON text, not as a number, and must still be read. 0xB7 is
        // the middle dot between the two parts.
        QTest::newRow("test score with fraction")
            << QByteArray(
                   quoted("{`leaderboard`:[{`total_score`:45.5,`tests_attempted`:3,`total_tests`:5,`accuracy`:`80`}]}"))
            << false << "45.5" << QString("3/5 tests %1 80% accuracy").arg(QChar(0xB7)) << "45.5 marks";
        // A score sent as 45.0 keeps its decimal, whereas the missing score in the next row shows
        // as a plain 0.
        QTest::newRow("test score 45.0 kept") << (quoted("{`leaderboard`:[{`total_score`:45.0}]}")) << false << "45.0"
                                              << QString("0/0 tests %1 0% accuracy").arg(QChar(0xB7)) << "45.0 marks";
        QTest::newRow("test without score") << (quoted("{`leaderboard`:[{}]}")) << false << "0"
                                            << QString("0/0 tests %1 0% accuracy").arg(QChar(0xB7)) << "0 marks";
    }
    void rowMetrics()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, course);
        QFETCH(QString, right);
        QFETCH(QString, tile);
        QFETCH(QString, podium);
        const PackageLeaderboard b = PackageLeaderboard::fromJson(Json::parse(json.toStdString()));
        QCOMPARE(b.leaderboard.size(), 1);
        // The reference points into b, so b has to stay alive for the comparisons below.
        const PackageLeaderboardRow &row = b.leaderboard[0];
        // The first two helpers also take the whole board, because a course total may stand there
        // and not in the row. The podium metric shows no total and needs the row alone.
        QCOMPARE(LeaderboardScreen::_rightValue(course, row, b), right);
        QCOMPARE(LeaderboardScreen::_tileSubtitle(course, row, b), tile);
        QCOMPARE(LeaderboardScreen::_podiumMetric(course, row), podium);
    }

    // Here the rows are text where a list is expected. They must read as an empty list without
    // losing my_rank next to them, and a rank left out of my_rank reads as 0.
    void ownRankSubtitleAndInitials()
    {
        const PackageLeaderboard b = board(quoted(
            "{`my_rank`:{`total_score`:7,`tests_attempted`:1,`total_tests`:4,`accuracy`:50.5},`leaderboard`:`x`}"));
        QVERIFY(b.leaderboard.isEmpty());
        QVERIFY(b.my_rank);
        QCOMPARE(b.my_rank->rank, qint64(0));
        // This line joins its parts with the bullet 0x2022, not with the middle dot 0xB7 that the
        // tiles use.
        QCOMPARE(LeaderboardScreen::_subtitle(false, *b.my_rank, b),
            QString("7 marks %1 1/4 tests %1 50.5% accuracy").arg(QChar(0x2022)));
        // Leading blanks are skipped before the first letter is taken and put in upper case. An
        // absent or empty name falls back to S.
        QCOMPARE(LeaderboardScreen::_initial(QStringLiteral("  priya")), QStringLiteral("P"));
        QCOMPARE(LeaderboardScreen::_initial(std::nullopt), QStringLiteral("S"));
        QCOMPARE(LeaderboardScreen::_initial(QString()), QStringLiteral("S"));
    }

    // The kind picks the endpoint; the view shows the podium for three rows and counts them.
    void loadsByKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("path");
        QTest::newRow("course") << "course"
                                << "/api/leaderboard/course";
        // The comparison is case-sensitive: "Course" does not count as "course" and goes to the
        // test series endpoint.
        QTest::newRow("capital C is a test series") << "Course"
                                                    << "/api/leaderboard/test-series";
        QTest::newRow("test") << "test"
                              << "/api/leaderboard/test-series";
    }
    void loadsByKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, path);
        ApiFixture f;
        // The sign-in and the canned reply must both be in place before the view exists, since the
        // view loads on its own and sends the token with its request.
        f.signIn();
        // The ranks start at 5, so the podium has to go by position in the list and not by rank 1
        // to 3. The second row has no name and the third an empty one.
        const Json rows = Json::array({ Json { { "rank", 5 }, { "name", "Asha" } }, Json { { "rank", 6 } },
            Json { { "rank", 7 }, { "name", "" } } });
        const Json data = Json { { "leaderboard", rows }, { "total_participants", 40 }, { "total_tests", 6 } };
        f.backend.onJson("POST", path, Json { { "status_code", 200 }, { "data", data } });
        LeaderboardScreen view(31, QStringLiteral("Series"), kind);
        QTRY_VERIFY(!view.isLoading());
        const auto sent = f.backend.requestsTo(path);
        // Exactly one request may go out; a second load would fail here even if the view looked
        // right.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].body, (quoted("{`package_id`:31}")));
        QCOMPARE(sent[0].header("authorization"), QByteArray("Bearer tok-1"));
        QVERIFY(view.findChild<QWidget *>(QStringLiteral("podium")));
        const QStringList texts = visibleTexts(&view);
        // The count is that of the rows received, 3, and not the 40 from total_participants.
        QVERIFY(texts.contains(QStringLiteral("3 ranked")));
        // The rows on the podium are listed as tiles as well, so three rows give three tiles.
        QCOMPARE(view.findChildren<QWidget *>(QStringLiteral("leaderTile")).size(), 3);
    }

    // Without signIn() there is no token: loading must still end, no request may leave, and the
    // view falls back to its course wording.
    void withoutTokenShowsTheEmptyStates()
    {
        ApiFixture f;
        LeaderboardScreen view(31, QStringLiteral("Course"), QStringLiteral("course"));
        QTRY_VERIFY(!view.isLoading());
        QVERIFY(f.backend.requests().isEmpty());
        view.show();
        const QStringList texts = visibleTexts(&view);
        QVERIFY(texts.contains(QStringLiteral("Your rank appears here")));
        QVERIFY(texts.contains(QStringLiteral("Complete all videos to enter this leaderboard.")));
        QVERIFY(texts.contains(QStringLiteral("No course finishers yet")));
        QVERIFY(texts.contains(QStringLiteral("Course Champions")));
    }

    // A list under "data" is accepted as a board without rows. The entry inside it is not taken
    // for a ranking row, and data() is still set.
    void dataAsAListHasNoRows()
    {
        ApiFixture f;
        f.signIn();
        f.backend.onJson("POST", "/api/leaderboard/test-series",
            Json { { "status_code", 200 }, { "data", Json::array({ Json { { "rank", 1 } } }) } });
        LeaderboardScreen view(31, QStringLiteral("Series"), QStringLiteral("test"));
        QTRY_VERIFY(!view.isLoading());
        view.show();
        QVERIFY(view.data() && view.data()->leaderboard.isEmpty());
        QVERIFY(visibleTexts(&view).contains(QStringLiteral("No test ranks yet")));
    }
};

// The class with Q_OBJECT lives in this .cpp, so its moc file has to be included here, after the
// class, for the meta-object code to be built.
KESTOVAR_TEST(LeaderboardTest)
#include "leaderboard_test.moc"
