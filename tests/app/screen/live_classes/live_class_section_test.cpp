// The live-class section against the recording fake: what it asks for, the states it shows, and the
// join flow (refusals, the web client in the app for meeting links, the browser for any other link).

#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/screen/live_classes/live_class_section.h"
#include "app/screen/live_classes/live_class_web_view.h"
#include "app/widget/load_failed_state.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

namespace {

// The same path registers the answers and counts the requests, so both always speak of one
// endpoint.
const QString kList = QStringLiteral("/api/live-classes");

// Each row shares the meeting id, duration and start time, which is why the tests can count texts
// such as "45 min" and "ID 8123" across cards. Only the id, title, status and the two flags vary.
Json row(qint64 id, const char *title, bool canJoin, bool liveNow = false, const char *status = "scheduled")
{
    return Json { { "id", id }, { "title", title }, { "status", status }, { "is_live_now", liveNow },
        { "can_join", canJoin }, { "meeting_id", "8123" }, { "duration_minutes", 45 },
        { "starts_at", "2025-03-07T18:05:00" } };
}

// A later call replaces the earlier answer for the same path, which the retry test relies on.
void answerList(ShellFixture &f, const Json &data)
{
    f.backend.onJson("POST", kList, envelope(200, data, QStringLiteral("ok")));
}

// Call this after the backend's answers are registered, because the section asks for its list by
// itself. The size is set first so that the layout is that of a phone. Package 118 stands for any
// valid id; 0 means none.
LiveClassSection *open(ShellFixture &f, qint64 packageId = 118)
{
    f.root->resize(375, 812);
    auto *section = new LiveClassSection(QStringLiteral("video_course"), packageId);
    f.show(section, QStringLiteral("LiveClassSection"));
    return section;
}

// Gives null while the cards are not there yet, so it can be polled with QTRY_VERIFY. The buttons
// are looked up anew on each call, so a test holds no pointer to a button across a change of the
// cards.
QAbstractButton *joinButton(LiveClassSection *section, int index)
{
    const auto buttons = section->findChildren<QAbstractButton *>(QStringLiteral("liveClassJoin"));
    return index < buttons.size() ? buttons.at(index) : nullptr;
}

// Replaces the whole profile, so fields not set here go back to their defaults. The controller
// found is used without a check: it has to be registered, so create the ShellFixture first.
void setStudent(const QString &name, const QString &mobile)
{
    Profile profile;
    profile.name = name;
    profile.mobile = mobile;
    ControllerRegistry::instance().find<UserController>()->userProfile.update(
        [&profile](std::optional<Profile> &current) { current = profile; });
}

} // namespace

// Each test builds its own ShellFixture, registers the replies, opens the section and then drives
// it through real clicks. Results are read from three sides: the section's state, the texts on
// screen and the requests the fake backend recorded. Replies arrive through the event loop, hence
// the QTRY checks after each open and click.
class LiveClassSectionTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function and each data row, also after a failure, so
    // nothing process-wide leaks into the next one.
    void cleanup()
    {
        // The launcher set in otherLinks() holds a reference to a local list, so it must not stay
        // installed once that test has returned.
        ExternalOpener::setLauncher({});
        qunsetenv("KESTOVAR_MEETING_DOMAIN");
    }

    // A long schedule makes the cards near the view only; the last is made when scrolled to.
    void aLongScheduleMakesOnlyTheCardsInView()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        Json rows = Json::array();
        for (int i = 1; i <= 200; ++i)
            rows.push_back(row(i, ("Class " + std::to_string(i)).c_str(), true));
        answerList(f, rows);
        LiveClassSection *section = open(f);
        // All 200 rows are held as items at once; only the widgets for them are made on demand.
        QTRY_COMPARE(section->items().size(), 200);
        QTest::qWait(100); // the slices around the view
        // Searches again on each call, because the number of cards changes while the list is
        // scrolled.
        const auto cards = [section] { return section->findChildren<QWidget *>(QStringLiteral("liveClassCard")); };
        QVERIFY2(cards().size() < 40, qPrintable(QString::number(cards().size())));
        auto *list = section->findChild<QScrollArea *>(QStringLiteral("liveClassList"));
        QVERIFY(list);
        // The maximum is read afresh in each round, so the view keeps following the end if the
        // range changes while cards are being made. The short wait lets the event loop make them.
        for (int i = 0; i < 40; ++i) {
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            QTest::qWait(20);
        }
        // Cards are told apart by their accessible name, which is the class title. Being present
        // under the section is enough; the card need not be visible.
        const auto lastMade = [&cards] {
            const QList<QWidget *> made = cards();
            return std::any_of(made.cbegin(), made.cend(),
                [](const QWidget *card) { return card->accessibleName() == QLatin1String("Class 200"); });
        };
        QTRY_VERIFY(lastMade());
        // Jumping to the end must not build the cards passed on the way: of 200 rows fewer than 80
        // may have one.
        QVERIFY(cards().size() < 80);
    }

    void withoutPackageNothingIsAsked()
    {
        ShellFixture f;
        LiveClassSection *section = open(f, 0);
        // Checked straight after opening with no waiting: without a package the section never
        // enters the loading state.
        QVERIFY(!section->loading());
        QVERIFY(findByText(section, QStringLiteral("No live classes scheduled")));
        // Gives a request sent late the time to show up; without the wait the empty list below
        // would prove little.
        QTest::qWait(100);
        QVERIFY(f.backend.requestsTo(kList).isEmpty());
    }

    // The request names the package; rows that are not objects are skipped; each state reads as it should.
    void listsEveryState()
    {
        ShellFixture f;
        Json rows = Json::array();
        rows.push_back(row(1, "Doubt clearing", true, true));
        // Five entries go out and four items are expected back, so one bad entry costs only itself
        // and not the whole list.
        rows.push_back("not a class");
        rows.push_back(row(2, "Fractions", true, false, "live"));
        // The capital letter matters: this row is not live, so its card shows the plain status
        // label "Live" and "Join Class".
        rows.push_back(row(3, "Reasoning", false, false, "Live"));
        Json undated = row(4, "Toppers", false, false, "completed");
        // Without a date, and with no timezone text either, the card falls back to "Schedule will
        // be updated".
        undated.erase("starts_at");
        undated.erase("meeting_id");
        rows.push_back(undated);
        answerList(f, rows);
        LiveClassSection *section = open(f);
        QTRY_VERIFY(!section->loading());
        const auto asked = f.backend.requestsTo(kList);
        QCOMPARE(asked.size(), 1);
        // Compared as a whole object, so an extra key or a package id sent as text would fail as
        // well.
        QVERIFY(asked.first().json() == (Json { { "package_type", "video_course" }, { "package_id", 118 } }));
        QCOMPARE(section->items().size(), 4);
        const QStringList texts = visibleTexts(section);
        // The two are row 1, live by its flag, and row 2, live by its status. The same two carry
        // "Join Live Class"; rows 3 and 4 carry "Join Class".
        QCOMPARE(texts.count(QStringLiteral("Live now")), 2);
        QCOMPARE(texts.count(QStringLiteral("Join Live Class")), 2);
        QCOMPARE(texts.count(QStringLiteral("Join Class")), 2);
        QVERIFY(texts.contains(QStringLiteral("Live")));
        QVERIFY(texts.contains(QStringLiteral("Completed")));
        QVERIFY(texts.contains(QStringLiteral("07-03-2025, 6:05 PM")));
        QVERIFY(texts.contains(QStringLiteral("Schedule will be updated")));
        QCOMPARE(texts.count(QStringLiteral("45 min")), 4);
        // Three and not four, because the undated row also lost its meeting id and then shows no
        // ID text.
        QCOMPARE(texts.count(QStringLiteral("ID 8123")), 3);
    }

    // A server error is a failed load, not "No live classes scheduled" (read as empty it would report
    // the failure as success): the phone's failure panel, whose Retry asks again.
    void serverErrorIsTheErrorCard()
    {
        ShellFixture f;
        f.backend.onJson("POST", kList, envelope(500, nullptr, QStringLiteral("Server error")), 500);
        LiveClassSection *section = open(f);
        QTRY_VERIFY(!section->loading());
        QVERIFY(section->errorText());
        QVERIFY(section->findChild<LoadFailedState *>());
        QVERIFY(findByText(section, QStringLiteral("Could not load the live classes")));
        QVERIFY(!findByText(section, QStringLiteral("No live classes scheduled")));
        // The new answer has to be in place before the click, or Retry would get the 500 again.
        answerList(f, Json::array({ row(1, "Doubt clearing", true) }));
        clickWidget(findByText(section, QStringLiteral("Retry")));
        QTRY_COMPARE(section->items().size(), 1);
        // Exactly two: the first load and the Retry. A section that repeated failed loads by
        // itself would send more.
        QCOMPARE(f.backend.requestsTo(kList).size(), 2);
    }

    void notJoinableSendsNothing()
    {
        ShellFixture f;
        Json slate = row(3, "Reasoning", false);
        // The text "true" replaces the boolean, so this also checks through the whole section that
        // only a real true allows joining.
        slate["can_join"] = "true";
        answerList(f, Json::array({ slate }));
        LiveClassSection *section = open(f);
        QTRY_VERIFY(joinButton(section, 0));
        // The button stays enabled for a class that cannot be joined, because the click is what
        // brings up the notice telling the student to purchase.
        QVERIFY(joinButton(section, 0)->isEnabled());
        clickWidget(joinButton(section, 0));
        QVERIFY(f.waitForNotice(QStringLiteral("Please purchase this package to join the live class.")));
        QVERIFY(!section->joiningId());
        QTest::qWait(100);
        // The total equals the number of list requests, so no request of another kind was sent,
        // the join included.
        QCOMPARE(f.backend.requests().size(), f.backend.requestsTo(kList).size());
    }

    // The first row expects the server's own message word for word, the second the section's
    // fallback when there is none.
    void refusedJoinSaysWhy_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("403 with its message") << 403 << "This class is not open for joining." << "This class is not open for joining.";
        QTest::newRow("without a message") << 422 << QString() << "Unable to join now.";
    }
    void refusedJoinSaysWhy()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        ShellFixture f;
        answerList(f, Json::array({ row(7, "Doubt clearing", true, true) }));
        // The transport fills in a message for some HTTP statuses: the refusal without one comes in a 200 reply.
        Json refusal { { "status", false }, { "status_code", status }, { "data", nullptr } };
        // The key is left out altogether instead of being sent as an empty text.
        if (!message.isEmpty())
            refusal["message"] = message.toStdString();
        f.backend.onJson("POST", QStringLiteral("/api/live-classes/7/join"), refusal, message.isEmpty() ? 200 : status);
        LiveClassSection *section = open(f);
        QTRY_VERIFY(joinButton(section, 0));
        clickWidget(joinButton(section, 0));
        QVERIFY(f.waitForNotice(shown));
        // The refusal must also end the joining state, or the card would stay on "Opening" and
        // could not be tried again.
        QTRY_VERIFY(!section->joiningId());
        QCOMPARE(joinButton(section, 0)->text(), QStringLiteral("Join Live Class"));
    }

    // A meeting link opens its web-client address in the app with the student's name; the card says
    // "Opening" until the student leaves it.
    void meetingLinkOpensInApp()
    {
        // Makes the loopback host count as a meeting link over plain http. It is set before the
        // join, when the link is judged, and cleanup() removes it.
        qputenv("KESTOVAR_MEETING_DOMAIN", "zoom.localhost");
        ShellFixture f;
        // The spaces show that the name is trimmed. The mobile number is there to show that a
        // name, when present, wins over it.
        setStudent(QStringLiteral("  Asha K "), QStringLiteral("98"));
        answerList(f, Json::array({ row(7, "Doubt clearing", true, true) }));
        // The link names meeting 555 and the reply's own id is blank, so the 8123 expected in the
        // address below can only come from the list row. The null passcode leaves the link's
        // pwd=abc in place.
        f.backend.onJson("POST", QStringLiteral("/api/live-classes/7/join"),
            envelope(200,
                Json { { "join_url", "http://zoom.localhost:8787/j/555?pwd=abc" }, { "meeting_id", "  " },
                    { "meeting_passcode", nullptr } },
                QStringLiteral("Joining")));
        LiveClassSection *section = open(f);
        QTRY_VERIFY(joinButton(section, 0));
        clickWidget(joinButton(section, 0));
        QTRY_VERIFY(qobject_cast<LiveClassWebView *>(f.nav->currentPage()));
        auto *client = qobject_cast<LiveClassWebView *>(f.nav->currentPage());
        QCOMPARE(client->title, QStringLiteral("Doubt clearing"));
        QCOMPARE(client->studentName, QStringLiteral("Asha K"));
        // The reply's blank meeting id gives way to the class's own.
        QCOMPARE(client->address,
            QStringLiteral("http://zoom.localhost:8787/wc/8123/join?pwd=abc&uname=Asha+K&un=QXNoYSBL&prefer=1"));
        // The id stays set while the client page is open, not just until the reply arrives, and
        // this keeps the button disabled against a second join.
        QCOMPARE(section->joiningId(), std::optional<qint64>(7));
        QCOMPARE(joinButton(section, 0)->text(), QStringLiteral("Opening"));
        QVERIFY(!joinButton(section, 0)->isEnabled());
        // Leaving the client page is what ends the join: the id is cleared and the button gets its
        // text back.
        f.nav->back();
        QTRY_VERIFY(!section->joiningId());
        QCOMPARE(joinButton(section, 0)->text(), QStringLiteral("Join Live Class"));
        QVERIFY(joinButton(section, 0)->isEnabled());
    }

    // Any other link goes to the browser as it is (web addresses only); without a usable link, a message.
    void otherLinks_data()
    {
        // An empty opened column means that nothing may be launched, and an empty shown column
        // that no notice is looked for.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("shown");
        QTest::newRow("look-alike host") << "https://zoom.us.example.com/j/555" << "https://zoom.us.example.com/j/555" << "";
        // The host is right but the scheme is not, so the link goes to the browser unchanged
        // rather than to the client in the app.
        QTest::newRow("meeting domain over http") << "http://zoom.us/j/555" << "http://zoom.us/j/555" << "";
        // A link with another scheme is not passed to the system, so a reply cannot start some
        // other program through it.
        QTest::newRow("not a web address") << "zoommtg://zoom.us/join?confno=555" << ""
                                           << "Live class link is not available.";
        QTest::newRow("empty") << "" << "" << "Live class link is not available.";
        QTest::newRow("does not parse") << "http://[bad" << "" << "Live class link is not available.";
    }
    void otherLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        QFETCH(QString, shown);
        ShellFixture f;
        QList<QUrl> launched;
        // Records the address instead of starting a browser, and returns true to report a
        // successful launch. The list is captured by reference and filled while the join runs.
        ExternalOpener::setLauncher([&launched](const QUrl &url) {
            launched.append(url);
            return true;
        });
        answerList(f, Json::array({ row(7, "Doubt clearing", true, true) }));
        f.backend.onJson("POST", QStringLiteral("/api/live-classes/7/join"),
            envelope(200, Json { { "join_url", link.toStdString() }, { "meeting_id", "555" } }, QStringLiteral("ok")));
        LiveClassSection *section = open(f);
        QTRY_VERIFY(joinButton(section, 0));
        clickWidget(joinButton(section, 0));
        QTRY_VERIFY(!section->joiningId());
        if (!shown.isEmpty())
            QVERIFY(f.waitForNotice(shown));
        // Checks both directions: a usable link is launched exactly once and an unusable one not
        // at all.
        QCOMPARE(launched.size(), opened.isEmpty() ? 0 : 1);
        // The fully encoded form is compared, so a change in the escaping of the link would show.
        if (!opened.isEmpty())
            QCOMPARE(launched.first().toString(QUrl::FullyEncoded), opened);
        // Whichever way the link went, the app must not have opened the meeting client for it.
        QVERIFY(!qobject_cast<LiveClassWebView *>(f.nav->currentPage()));
    }

    // The order is the trimmed name, then the trimmed mobile number, then a fixed text. Blank
    // counts as missing at each step; the first check covers the time before a profile has been
    // set.
    void studentName()
    {
        ShellFixture f;
        QCOMPARE(LiveClassSection::_studentName(), QStringLiteral("Kestovar Student"));
        setStudent(QStringLiteral("  "), QStringLiteral(" 9876543210 "));
        QCOMPARE(LiveClassSection::_studentName(), QStringLiteral("9876543210"));
        setStudent(QString(), QString());
        QCOMPARE(LiveClassSection::_studentName(), QStringLiteral("Kestovar Student"));
    }

    // Inside a scrolling parent the section shows its own Refresh button above the cards.
    void unboundedHasRefreshButton()
    {
        ShellFixture f;
        answerList(f, Json::array({ row(1, "Doubt clearing", true) }));
        // Built here and not through open(), which uses the default fit and a fixed package type.
        auto *section = new LiveClassSection(QStringLiteral("test_series"), 31, LiveClassSection::Fit::unbounded);
        f.show(section, QStringLiteral("LiveClassSection"));
        QTRY_COMPARE(section->items().size(), 1);
        QVERIFY(section->findChild<QWidget *>(QStringLiteral("liveClassRefresh")));
        // Shows that the package type given to the constructor reaches the request, where the
        // other tests only send video_course.
        QCOMPARE(f.backend.requestsTo(kList).first().json().value("package_type", ""), "test_series");
    }
};

KESTOVAR_TEST(LiveClassSectionTest)
#include "live_class_section_test.moc"
