// The phone notification list: date reading, labels and looks as tables, and the page against the
// fake backend.

#include "home_support.h"

#include "app/controller/cmscontroller.h"
#include "app/screen/notification/notification_page.h"
#include "platform/state/controller_registry.h"
#include "test_registry.h"

#include <QTest>

namespace {

// Builds one entry of the list reply. An id of 0 or less leaves out "id", and an absent actionId
// leaves out "action_id", so the page meets a missing key and not a zero or null. Every entry
// starts unread, so a fresh page of n entries should read "n unread". The kind and date are passed
// on unchecked, which lets a test hand in an empty kind or a date such as "x".
Json item(qint64 id, const char *title, const char *kind, const char *when, std::optional<qint64> actionId = {})
{
    Json json { { "title", title }, { "short_desc", "<p style=\"color:#ff0000\">Body</p>" }, { "date_time", when },
        { "action_type", kind }, { "is_read", false } };
    if (id > 0)
        json["id"] = id;
    if (actionId)
        json["action_id"] = *actionId;
    return json;
}

// Only null or not null matters in next_page_url here: the text "page-next" is no usable address,
// and the tests recognise the follow-up request by page=2 in its query.
Json pageOf(const Json &items, bool more)
{
    return envelope(200, Json { { "data", items }, { "next_page_url", more ? Json("page-next") : Json(nullptr) } });
}

} // namespace

// Slots with a _data twin run once per table row and call NotificationRules directly. The page
// tests each make their own PhoneShellFixture and set the backend's answers before showing the
// page, because showing it is what asks for the list.
class NotificationPageTest : public QObject
{
    Q_OBJECT
private slots:
    // An invalid QDateTime in the time column means that parse must return nothing for that text.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("time");
        const QDateTime at(QDate(2024, 3, 5), QTime(14, 7));
        QTest::newRow("space") << "2024-03-05 14:07:00" << at;
        QTest::newRow("T") << "2024-03-05T14:07:00" << at;
        QTest::newRow("day first") << " 05/03/2024 14:07 " << at;
        QTest::newRow("day first, no time") << "5-3-2024" << QDateTime(QDate(2024, 3, 5), QTime(0, 0));
        // In the day-first form, surplus months and days carry over: month 13 of 2024 becomes
        // January 2025, and in the next row day 32 of January becomes 1 February.
        QTest::newRow("month rolls over") << "31-13-2024" << QDateTime(QDate(2025, 1, 31), QTime(0, 0));
        QTest::newRow("day rolls over") << "32-1-2024 9:05" << QDateTime(QDate(2024, 2, 1), QTime(9, 5));
        // The expected time is converted to local time, so the row holds in whatever zone the test
        // machine runs.
        QTest::newRow("zoned in local time")
            << "2024-03-05T14:07:00Z" << QDateTime(QDate(2024, 3, 5), QTime(14, 7), Qt::UTC).toLocalTime();
        // Slashes are read only with the day first, as in the "day first" row above.
        QTest::newRow("year first with slashes") << "2024/03/05" << QDateTime();
        QTest::newRow("no seconds") << "2024-03-05 14:07" << at;
        QTest::newRow("day alone") << "2024-03-05" << QDateTime(QDate(2024, 3, 5), QTime(0, 0));
        // The year-first form does not carry over as the day-first one does: 30 February is
        // refused, not turned into 1 March.
        QTest::newRow("no such day") << "2024-02-30 10:00:00" << QDateTime();
        // Hour 24 is midnight at the end of that day, so both the time and the day that dayOf
        // gives belong to 6 March.
        QTest::newRow("end of day") << "2024-03-05 24:00:00" << QDateTime(QDate(2024, 3, 6), QTime(0, 0));
        QTest::newRow("empty") << "  " << QDateTime();
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, time);
        const std::optional<QDateTime> parsed = NotificationRules::parse(text);
        // Whether there is a result is compared first; the times are compared only when parse
        // returned one.
        QCOMPARE(parsed.has_value(), time.isValid());
        if (parsed)
            QCOMPARE(parsed->toMSecsSinceEpoch(), time.toMSecsSinceEpoch());
        // The grouping reads the day alone, by a shorter way for the usual form: the same day.
        QCOMPARE(NotificationRules::dayOf(text), parsed ? std::optional<QDate>(parsed->date()) : std::nullopt);
    }

    void labels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("time");
        // Today is 5 January 2026 on the test clock.
        QTest::newRow("today, midnight hour") << "2026-01-05 00:05:00" << "Today" << "12:05 AM";
        QTest::newRow("future") << "2026-02-01 12:30:00" << "Today" << "1 Feb, 12:30 PM";
        // The day is left out of the time label only for today: 4 January keeps its date although
        // the group already says "Yesterday".
        QTest::newRow("yesterday") << "2026-01-04 13:07:00" << "Yesterday" << "4 Jan, 1:07 PM";
        QTest::newRow("two days") << "2026-01-03 09:00:00" << "This week" << "3 Jan, 9:00 AM";
        // The border of "This week" lies between six and seven days back: from 5 January, 30
        // December is six days away and 29 December seven.
        QTest::newRow("six days") << "2025-12-30 23:59:00" << "This week" << "30 Dec, 11:59 PM";
        QTest::newRow("seven days") << "2025-12-29 10:00:00" << "Earlier" << "29 Dec, 10:00 AM";
        // A date that can't be read goes to "Earlier", and its text is shown as it came.
        QTest::newRow("unreadable") << "2024/03/05" << "Earlier" << "2024/03/05";
    }
    void labels()
    {
        QFETCH(QString, text);
        QFETCH(QString, group);
        QFETCH(QString, time);
        // Today is handed in, so this slot needs no fixture or fake clock; the table's groups are
        // only right for this date.
        const QDate today(2026, 1, 5);
        QCOMPARE(NotificationRules::groupLabel(NotificationRules::parse(text), today), group);
        QCOMPARE(NotificationRules::timeLabel(text, today), time);
        // No text at all gives an empty label, unlike unreadable text, which is shown.
        QCOMPARE(NotificationRules::timeLabel(std::nullopt, today), QString());
    }

    void kinds_data()
    {
        QTest::addColumn<QString>("kind");
        // The enums travel as int, which QTest can store and print without further registration.
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("accent");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("glyph");
        // The mixed case is deliberate: the kind has to match whatever its letter case, as the
        // page tests send "test_series".
        QTest::newRow("series") << "Test_Series" << int(IconName::taskAlt) << "#7c3aed" << "Open test series" << int(HomeGlyph::none);
        QTest::newRow("batch") << "test_batch" << int(IconName::taskAlt) << "#7c3aed" << "Open test batch" << int(HomeGlyph::none);
        QTest::newRow("chat") << "chat" << int(IconName::forum) << "#0369a1" << "Open chat" << int(HomeGlyph::none);
        QTest::newRow("community") << "community" << int(IconName::campaign) << "#d97706" << "Open community" << int(HomeGlyph::none);
        // Each row names either an icon or a glyph and sets the other to none.
        QTest::newRow("app update") << "app_update" << int(IconName::none) << "#e11d48" << "Open link" << int(HomeGlyph::localOffer);
        QTest::newRow("my courses") << "my_courses" << int(IconName::school) << "#2e3b8d" << "Open My Courses" << int(HomeGlyph::none);
        QTest::newRow("video course") << "video_course" << int(IconName::school) << "#2e3b8d" << "View video courses" << int(HomeGlyph::none);
        // An unknown kind gets the fallback look, with an empty action text.
        QTest::newRow("other") << "announcement" << int(IconName::none) << "#2e3b8d" << "" << int(HomeGlyph::notificationsActive);
    }
    void kinds()
    {
        QFETCH(QString, kind);
        QFETCH(int, icon);
        QFETCH(QString, accent);
        QFETCH(QString, action);
        QFETCH(int, glyph);
        const NotificationRules::KindLook look = NotificationRules::lookFor(kind);
        QCOMPARE(int(look.icon), icon);
        QCOMPARE(int(look.glyph), glyph);
        // Whichever of the two sources a kind uses, kitIcon has to yield something to draw.
        QVERIFY(!look.kitIcon().isNull());
        QCOMPARE(look.accent.name(), accent);
        QCOMPARE(look.action, action);
        QCOMPARE(NotificationRules::lookFor(std::nullopt).action, QString());
    }

    void coloursOnlyInStyles()
    {
        // Both colour properties go, whatever their letter case, while font-weight stays. The two
        // spaces left in the result are those that stood before each removed property. "color:
        // blue;" survives because it is text between the tags and not part of a style.
        QCOMPARE(NotificationRules::stripColours(
                     QStringLiteral("<span style=\"font-weight:700; Color: red; background-color:#fff\">Set color: blue; now</span>")),
            QStringLiteral("<span style=\"font-weight:700;  \">Set color: blue; now</span>"));
    }

    void groupsAndTap()
    {
        PhoneShellFixture f;
        // "Later today" comes after "Old" in the reply but belongs to the first group, so the page
        // must show two headings and not three.
        f.backend.onJson("GET", QStringLiteral("/api/notification-get"),
            pageOf(Json::array({ item(1, "Series out", "test_series", "2026-01-05 08:00:00", 5),
                       item(2, "Old", "chat", "2025-11-01 10:00:00"), item(3, "Later today", "", "2026-01-05 10:00:00"),
                       item(0, "No id", "test_series", "2026-01-05 11:00:00", 6) }),
                false));
        f.backend.onJson("POST", QStringLiteral("/api/notification-open"), envelope(200, Json::object()));
        auto *page = new NotificationPage;
        f.show(page, QStringLiteral("NotificationPage"));
        QTRY_VERIFY(findByText(page, QStringLiteral("4 unread")));
        // Groups stand in the order of their first member; later members are drawn up. The rows in
        // view come over a few turns.
        const auto headings = [page] {
            QStringList shown;
            for (QWidget *w : page->findChildren<QWidget *>(QStringLiteral("notificationGroup")))
                if (w->isVisible())
                    shown << w->accessibleName();
            return shown;
        };
        QTRY_COMPARE(headings(), (QStringList { QStringLiteral("TODAY"), QStringLiteral("EARLIER") }));

        // A tap with an id marks it read and routes it.
        clickWidget(findByText(page, QStringLiteral("Series out")));
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("TestSeriesDetails"));
        f.nav->back();
        // Opening "Series out" takes the count from 4 to 3.
        QTRY_VERIFY(findByText(page, QStringLiteral("3 unread")));
        // Without an id it stays unread and still routes.
        clickWidget(findByText(page, QStringLiteral("No id")));
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("TestSeriesDetails"));
        f.nav->back();
        // The count is expected not to change, so a retrying check would pass at once; the wait
        // gives a wrong decrement time to appear.
        QTest::qWait(20);
        QVERIFY(findByText(page, QStringLiteral("3 unread")));
    }

    void markAllRead_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snack");
        QTest::newRow("confirmed") << 200 << "All marked as read";
        QTest::newRow("refused") << 500 << "Unable to sync read status now";
    }
    void markAllRead()
    {
        QFETCH(int, status);
        QFETCH(QString, snack);
        PhoneShellFixture f;
        f.backend.onJson("GET", QStringLiteral("/api/notification-get"),
            pageOf(Json::array({ item(1, "One", "chat", "2026-01-05 08:00:00"), item(2, "Two", "", "x") }), false));
        // The status goes into the envelope as well as onto the response itself, so both agree on
        // the refusal.
        f.backend.onJson("POST", QStringLiteral("/api/notification-mark-all-read"), envelope(status, Json::object()), status);
        auto *page = new NotificationPage;
        f.show(page, QStringLiteral("NotificationPage"));
        QTRY_VERIFY(findByText(page, QStringLiteral("2 unread")));
        clickWidget(findByText(page, QStringLiteral("Mark all read")));
        QVERIFY(f.waitForNotice(snack));
        // This holds for the refused row too: the entries are shown as read even when the backend
        // says no, and only the notice differs.
        QTRY_VERIFY(findByText(page, QStringLiteral("All caught up")));
        QVERIFY(findByText(page, QStringLiteral("Mark all read")));
    }

    void oneNextPageInFlight()
    {
        PhoneShellFixture f;
        Json first = Json::array();
        for (int i = 1; i <= 10; ++i)
            first.push_back(item(i, "Item", "", "2026-01-05 08:00:00"));
        f.backend.onHandler("GET", QStringLiteral("/api/notification-get"), [&](const RecordedRequest &r) {
            const bool second = r.query.contains(QLatin1String("page=2"));
            FakeResponse response = FakeResponse::json(
                second ? pageOf(Json::array({ item(11, "Eleventh", "", "2026-01-04 08:00:00") }), false)
                       : pageOf(first, true));
            // Holding the second page keeps its request in flight until releaseHeld, so the state
            // in between can be checked.
            response.hold = second;
            return response;
        });
        auto *page = new NotificationPage;
        f.show(page, QStringLiteral("NotificationPage"));
        QTRY_VERIFY(findByText(page, QStringLiteral("10 unread")));
        page->_onScrolled(0);
        // The second call follows with no event loop turn in between, so it comes while the first
        // request is still unanswered and must not start another.
        page->_onScrolled(0);
        QTRY_COMPARE(f.backend.heldCount(), 1);
        QVERIFY(page->nextPageInFlight());
        f.backend.releaseHeld();
        QTRY_VERIFY(findByText(page, QStringLiteral("11 unread")));
        auto *cms = ControllerRegistry::instance().find<CmsController>();
        // The page number moves on once the second page is in, and its null next_page_url ends the
        // paging.
        QCOMPARE(cms->page, 2);
        QVERIFY(!cms->hasMoreNotifications);
        // The requests are counted again at the end, as a second one could have arrived after the
        // held count was checked.
        int asked = 0;
        for (const RecordedRequest &r : f.backend.requestsTo(QStringLiteral("/api/notification-get")))
            asked += r.query.contains(QLatin1String("page=2")) ? 1 : 0;
        QCOMPARE(asked, 1);
    }

    // A reply that is not JSON is a failure with Retry, not "No notifications yet".
    void unreadableReplyShowsRetry()
    {
        PhoneShellFixture f;
        // The status is 200, so the failure can be told only from the body.
        f.backend.on("GET", QStringLiteral("/api/notification-get"),
            FakeResponse::text("<html>Bad gateway</html>", 200, "text/html"));
        auto *page = new NotificationPage;
        f.show(page, QStringLiteral("NotificationPage"));
        QTRY_VERIFY(findByText(page, QStringLiteral("Could not load notifications")));
        QVERIFY(!findByText(page, QStringLiteral("No notifications yet")));
        // This answer takes the place of the HTML one, so that Retry succeeds.
        f.backend.onJson("GET", QStringLiteral("/api/notification-get"),
            pageOf(Json::array({ item(1, "Back again", "", "2026-01-05 08:00:00") }), false));
        clickWidget(findByText(page, QStringLiteral("Retry")));
        QTRY_VERIFY(findByText(page, QStringLiteral("Back again")));
    }

    void failedPageIsAskedAgain()
    {
        PhoneShellFixture f;
        f.backend.onHandler("GET", QStringLiteral("/api/notification-get"), [](const RecordedRequest &r) {
            if (r.query.contains(QLatin1String("page=2")))
                return FakeResponse::json(envelope(500, nullptr, QStringLiteral("down")), 500);
            return FakeResponse::json(pageOf(Json::array({ item(1, "One", "", "2026-01-05 08:00:00") }), true));
        });
        auto *page = new NotificationPage;
        f.show(page, QStringLiteral("NotificationPage"));
        QTRY_VERIFY(findByText(page, QStringLiteral("1 unread")));
        page->_onScrolled(0);
        QTRY_VERIFY(!page->nextPageInFlight());
        // A failed page leaves the number at 1. Had it moved to 2, as after a success, the next
        // request would skip the page that never arrived.
        QCOMPARE(ControllerRegistry::instance().find<CmsController>()->page, 1);
    }
};

// The moc include has to follow the class, because a Q_OBJECT class declared in a source file
// needs its meta-object code compiled in that same file.
KESTOVAR_TEST(NotificationPageTest)
#include "notification_page_test.moc"
