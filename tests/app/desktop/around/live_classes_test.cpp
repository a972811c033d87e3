/*
 * Checks the live classes panel: how it reads and orders entries, words their times, folds a long
 * list and joins a class. The time wording is tested directly on a static method, while the other
 * tests load the panel from a fake backend and read its visible strips and buttons. For joining,
 * the external opener is replaced by a function that records addresses, so no browser is started.
 * That replacement is global and is removed at the end of the test.
 */
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/live_classes/desktop_live_classes.h"
#include "platform/launcher/external_opener.h"

#include <QPushButton>
#include <QTest>

namespace {

// A null start is sent as JSON null, not left out. The duration is fixed at 45, so a 60 in an
// expected text is the panel's own default.
Json liveClass(const Json &id, const char *title, const Json &startsAt, bool live = false, bool canJoin = false)
{
    return Json { { "id", id }, { "title", title }, { "starts_at", startsAt }, { "duration_minutes", 45 },
        { "is_live_now", live }, { "can_join", canJoin } };
}

// The package type and the id 118 are compared later with the body of the panel's request.
DesktopLiveClassesPanel *openPanel(ShellFixture &f)
{
    auto *panel = new DesktopLiveClassesPanel(QMargins(0, 16, 0, 0), QStringLiteral("video_course"), 118);
    f.show(panel, QStringLiteral("live"));
    return panel;
}

// Keeps the order findChildren returns, so comparing the lists also checks the order of the
// strips. Hidden strips are left out.
QStringList stripTexts(QWidget *panel)
{
    QStringList texts;
    for (QWidget *text : panel->findChildren<QWidget *>(QStringLiteral("liveClassText"))) {
        if (text->isVisible())
            texts << text->accessibleName();
    }
    return texts;
}

// The pointers are good only as long as the panel keeps these buttons, so callers fetch them again
// after a change of state.
QList<QPushButton *> joinButtons(QWidget *panel)
{
    QList<QPushButton *> buttons;
    for (QPushButton *button : panel->findChildren<QPushButton *>(QStringLiteral("liveClassJoin"))) {
        if (button->isVisible())
            buttons << button;
    }
    return buttons;
}

} // namespace

class LiveClassesTest : public QObject
{
    Q_OBJECT
private slots:
    // An empty start or duration cell means that the key is missing from the item, not that its
    // value is empty text.
    void when_data()
    {
        QTest::addColumn<QString>("startsAt"); // empty: absent
        QTest::addColumn<QString>("duration"); // empty: absent
        QTest::addColumn<QString>("text");
        QTest::newRow("afternoon") << "2026-03-05T16:05:00"
                                   << "90"
                                   << "5 Mar, 4:05 PM · 90 min";
        // The date and time may be parted by a space instead of a T, and hour 0 is shown as 12 AM.
        QTest::newRow("midnight, space") << "2026-12-01 00:00:00"
                                         << "30"
                                         << "1 Dec, 12:00 AM · 30 min";
        QTest::newRow("noon") << "2026-07-09T12:30:00"
                              << "60"
                              << "9 Jul, 12:30 PM · 60 min";
        QTest::newRow("no duration") << "2026-01-20T09:07:00"
                                     << ""
                                     << "20 Jan, 9:07 AM · 60 min";
        // The inner quotes belong to the JSON, so this duration is the string "75" and still
        // counts as 75 minutes.
        QTest::newRow("duration as text") << "2026-01-20T23:59:00"
                                          << "\"75\""
                                          << "20 Jan, 11:59 PM · 75 min";
        // A duration that is no whole number is not rounded; it falls back to 60, like a missing
        // one.
        QTest::newRow("not a number") << "2026-01-20T09:00:00"
                                      << "1.5"
                                      << "20 Jan, 9:00 AM · 60 min";
        // Without a usable start the duration is dropped too: the 90 does not appear in the text.
        QTest::newRow("no start") << ""
                                  << "90"
                                  << "Time to be announced";
        QTest::newRow("unparsable start") << "next week"
                                          << "90"
                                          << "Time to be announced";
    }
    void when()
    {
        QFETCH(QString, startsAt);
        QFETCH(QString, duration);
        Json item { { "id", 1 } };
        if (!startsAt.isEmpty())
            item["starts_at"] = toStdString(startsAt);
        // Parsing the cell as JSON lets each row choose the type as well as the value, a number
        // for 90 and a string for "75" in quotes.
        if (!duration.isEmpty())
            item["duration_minutes"] = Json::parse(toStdString(duration));
        QTEST(DesktopLiveClassesPanel::_when(_LiveClass::fromJson(item)), "text");
    }

    // Nine entries go in and six classes come out: the ids 12.5 and -3 and the bare string are
    // dropped, while the id "12" given as text is accepted.
    void readsOrdersAndShowsTwo()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("t"));
        const Json list = Json::array({ liveClass(5, "Later", "2026-03-09T10:00:00", false, true),
            liveClass("12", "  Undated  ", nullptr), liveClass(7, "Sooner", "2026-03-05 08:00:00"),
            liveClass(8, "Text flags", "2026-03-04T08:00:00", false, false), liveClass(9, "Live now", nullptr, true),
            liveClass(12.5, "Bad id", nullptr, true), liveClass(-3, "Negative", nullptr, true), Json("skip"),
            Json {
                { "id", 10 }, { "starts_at", "2026-03-05T07:00:00" }, { "is_live_now", "true" }, { "can_join", 1 } } });
        f.backend.onJson("POST", "/api/live-classes", envelope(200, list));
        auto *panel = openPanel(f);
        QTRY_VERIFY(!panel->isLoading());
        const QList<RecordedRequest> sent = f.backend.requestsTo(QStringLiteral("/api/live-classes"));
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent[0].json() == (Json { { "package_type", "video_course" }, { "package_id", 118 } }));
        QCOMPARE(panel->classes().size(), 6);

        // Folded, the panel shows the first two in its order: live classes first, then by start. A
        // live class without a start shows just its duration.
        QTRY_COMPARE(stripTexts(panel),
            (QStringList { QStringLiteral("Live now: Live now  ·  45 min"),
                QStringLiteral("Live class: Text flags  ·  4 Mar, 8:00 AM · 45 min") }));
        // Only the live class has a button here, because "Later", the joinable one, is still
        // folded away.
        QCOMPARE(joinButtons(panel).size(), 1);
        auto *toggle = qobject_cast<QPushButton *>(findByText(panel, QStringLiteral("Show all 6 live classes")));
        QVERIFY(toggle);
        clickWidget(toggle);
        // Starts are compared as times, not as text: 7:00 is written with a T and 8:00 with a
        // space, and a text sort would put the space first. The undated class comes last, its
        // title trimmed, and a missing title becomes "Live class".
        QTRY_COMPARE(stripTexts(panel),
            (QStringList { QStringLiteral("Live now: Live now  ·  45 min"),
                QStringLiteral("Live class: Text flags  ·  4 Mar, 8:00 AM · 45 min"),
                QStringLiteral("Live class: Live class  ·  5 Mar, 7:00 AM · 60 min"),
                QStringLiteral("Live class: Sooner  ·  5 Mar, 8:00 AM · 45 min"),
                QStringLiteral("Live class: Later  ·  9 Mar, 10:00 AM · 45 min"),
                QStringLiteral("Live class: Undated  ·  Time to be announced") }));
        // The live one and the joinable one have a Join button; text flags and 1 count as false.
        QCOMPARE(joinButtons(panel).size(), 2);
        QVERIFY(findByText(panel, QStringLiteral("Show fewer live classes")));
    }

    // Two is the limit: with 2 classes there is no toggle, with 3 there are two strips and a
    // toggle naming all 3.
    void showAllOnlyAboveTwo_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("toggle"); // empty: none
        QTest::newRow("none") << 0 << "";
        QTest::newRow("two") << 2 << "";
        QTest::newRow("three") << 3 << "Show all 3 live classes";
    }
    void showAllOnlyAboveTwo()
    {
        QFETCH(int, count);
        QFETCH(QString, toggle);
        ShellFixture f;
        f.storeToken(QStringLiteral("t"));
        Json list = Json::array();
        for (int index = 1; index <= count; ++index)
            list.push_back(liveClass(index, "Class", "2026-03-05T16:05:00"));
        f.backend.onJson("POST", "/api/live-classes", envelope(200, list));
        auto *panel = openPanel(f);
        QTRY_VERIFY(!panel->isLoading());
        QTRY_COMPARE(stripTexts(panel).size(), std::min(count, 2));
        QCOMPARE(panel->findChild<QPushButton *>(QStringLiteral("liveClassesShowAll")) != nullptr, !toggle.isEmpty());
        if (!toggle.isEmpty())
            QVERIFY(findByText(panel, toggle));
        // An empty panel must take no room at all, not even the top margin of 16 it was built
        // with.
        if (count == 0)
            QCOMPARE(panel->sizeHint().height(), 0);
    }

    // Bodies are raw text because the rows differ in how the status is written: 200 and "200" are
    // accepted, 200.0 is not.
    void join_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("opened"); // empty: nothing opened
        QTest::addColumn<QString>("said"); // empty: nothing said
        QTest::newRow("accepted") << QByteArray("{\"status_code\":200,\"data\":{\"join_url\":\"https://meet.test/a\"}}")
                                  << "https://meet.test/a"
                                  << "";
        QTest::newRow("status as text") << QByteArray(
            "{\"status_code\":\"200\",\"data\":{\"join_url\":\"https://meet.test/b\"}}")
                                        << "https://meet.test/b"
                                        << "";
        QTest::newRow("accepted, no address")
            << QByteArray("{\"status_code\":200,\"message\":\"Starts soon\",\"data\":{}}") << ""
            << "Starts soon";
        // The address is present but must not be opened, since the status in the body refuses the
        // join.
        QTest::newRow("refused") << QByteArray(
            "{\"status_code\":403,\"message\":\"Not yet open\",\"data\":{\"join_url\":\"https://meet.test/c\"}}")
                                 << ""
                                 << "Not yet open";
        QTest::newRow("refused, no message") << QByteArray("{\"status_code\":403,\"data\":null}") << ""
                                             << "You cannot join this class right now.";
        QTest::newRow("status 200.0") << QByteArray(
            "{\"status_code\":200.0,\"data\":{\"join_url\":\"https://meet.test/d\"}}")
                                      << ""
                                      << "You cannot join this class right now.";
        // The space in the host makes the address invalid, so an accepted join ends with a notice
        // and nothing is opened.
        QTest::newRow("address does not parse")
            << QByteArray("{\"status_code\":200,\"data\":{\"join_url\":\"https://meet test/%zz\"}}") << ""
            << "Could not reach the server. Check your internet connection.";
    }
    void join()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, opened);
        QFETCH(QString, said);
        ShellFixture f;
        f.storeToken(QStringLiteral("t"));
        QList<QUrl> urls;
        // The function keeps a reference to the local list, so it must be removed before the test
        // returns. Returning true reports each address as opened.
        ExternalOpener::setLauncher([&](const QUrl &url) {
            urls << url;
            return true;
        });
        f.backend.onJson("POST", "/api/live-classes",
            envelope(200,
                Json::array({ liveClass(31, "Live", nullptr, true), liveClass(32, "Open", nullptr, false, true) })));
        // The HTTP status is 200 in every row, so only the status_code inside the body tells
        // accepted from refused.
        FakeResponse reply = FakeResponse::text(body, 200, "application/json");
        reply.hold = true;
        f.backend.on("POST", QStringLiteral("/api/live-classes/31/join"), reply);
        auto *panel = openPanel(f);
        QTRY_COMPARE(joinButtons(panel).size(), 2);
        // The first button belongs to class 31, because the live class is ordered before the
        // joinable one, and only its join path has a reply.
        clickWidget(joinButtons(panel).first());
        QTRY_COMPARE(f.backend.heldCount(), 1);
        QCOMPARE(panel->joiningClassId(), std::optional<qint64>(31));
        // The buttons are waited for and fetched again, since the panel may build new ones when
        // joining starts.
        QTRY_COMPARE(joinButtons(panel).size(), 2);
        QList<QPushButton *> buttons = joinButtons(panel);
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons[0]->text(), QStringLiteral("Opening..."));
        QCOMPARE(buttons[1]->text(), QStringLiteral("Join class"));
        // One join at a time: the other class is blocked too, though its text stays "Join class".
        QVERIFY(!buttons[0]->isEnabled() && !buttons[1]->isEnabled());
        f.backend.releaseHeld();
        QTRY_VERIFY(!panel->joiningClassId());
        // Address and notice are compared without waiting, so both must be settled by the time the
        // joining id is cleared.
        QCOMPARE(urls.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(urls.first(), QUrl(opened));
        QCOMPARE(f.notice(), said);
        if (!said.isEmpty())
            QCOMPARE(f.noticeTitle(), QStringLiteral("Live class"));
        // Whatever the outcome, the buttons must become usable again so the student can retry.
        QTRY_VERIFY(!joinButtons(panel).isEmpty() && joinButtons(panel).first()->isEnabled());
        ExternalOpener::setLauncher({});
    }
};

KESTOVAR_TEST(LiveClassesTest)

#include "live_classes_test.moc"
