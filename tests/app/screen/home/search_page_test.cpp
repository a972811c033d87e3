// The phone search page: its history and price rules, and typing against the fake backend.

#include "home_support.h"

#include "app/controller/homecontroller/searchcontroller.h"
#include "app/screen/search/search_page.h"
#include "platform/state/controller_registry.h"
#include "test_registry.h"

#include <QLineEdit>
#include <QTest>

namespace {

// One hit per section: the test series inside the envelope, the video course under a key beside
// it. The video title carries the term ("net" gives "net course"), which lets a test see whose
// reply is on the page.
Json hitsFor(const QString &term)
{
    const Json video = Json { { "id", 3 }, { "title", (term + QStringLiteral(" course")).toStdString() },
        { "offer_price", "1,499" }, { "total_assign_video", 12 } };
    Json reply = envelope(200, Json::array({ Json { { "id", 9 }, { "title", "Mock series" }, { "price", "0" } } }));
    reply["video_course"] = Json::array({ video });
    return reply;
}

// Sends a key press per character, so the page sees each step of the typing; setting the text in
// one go would be a single change. toLatin1 limits it to Latin-1 text.
void type(QLineEdit *field, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(field, c.toLatin1());
}

} // namespace

// The first two tests are tables over plain functions. The other two type into a SearchPage whose
// requests the fake backend answers, and tell replies apart by the term in the video title.
class SearchPageTest : public QObject
{
    Q_OBJECT
private slots:
    void history_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("newest first") << QStringList { "net" } << "neet" << QStringList { "neet", "net" };
        QTest::newRow("trimmed") << QStringList {} << "  SSC " << QStringList { "SSC" };
        QTest::newRow("blank ignored") << QStringList { "a" } << "   " << QStringList { "a" };
        // A repeated term isn't stored twice: it leaves its middle place and goes to the front,
        // while a and b keep their order.
        QTest::newRow("moves to front") << QStringList { "a", "SSC", "b" } << "SSC" << QStringList { "SSC", "a", "b" };
        QTest::newRow("case kept") << QStringList { "SSC" } << "ssc" << QStringList { "ssc", "SSC" };
        // Ten is the limit: the new term makes eleven, so the oldest, 10, falls off the end.
        QTest::newRow("ten kept")
            << QStringList { "1", "2", "3", "4", "5", "6", "7", "8", "9", "10" } << "new"
            << QStringList { "new", "1", "2", "3", "4", "5", "6", "7", "8", "9" };
    }
    void history()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, term);
        QFETCH(QStringList, after);
        QCOMPARE(SearchHistory::withTerm(before, term), after);
        // Each row's result has at least one term, so first() is valid. In the "case kept" row,
        // removing ssc must leave SSC, so removal minds case just as adding does.
        QCOMPARE(SearchHistory::withoutTerm(after, after.first()), after.mid(1));
    }

    void priceText_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("offer");
        QTest::addColumn<int>("purchased"); // -1 absent
        QTest::addColumn<QString>("text");
        QTest::newRow("enrolled") << "100" << "50" << 1 << "Enrolled";
        QTest::newRow("offer with comma") << "2,000" << "1,499" << -1 << "₹1,499";
        QTest::newRow("both zero") << "0" << "0" << 0 << "Free";
        QTest::newRow("offer unreadable") << "500" << "soon" << -1 << "₹500";
        // An offer of zero is a price, not a missing offer: it wins over 500, where the unreadable
        // offer above falls back to it.
        QTest::newRow("offer zero wins") << "500" << "0" << -1 << "Free";
        QTest::newRow("neither") << "" << "" << -1 << "Free";
    }
    void priceText()
    {
        QFETCH(QString, price);
        QFETCH(QString, offer);
        QFETCH(int, purchased);
        QFETCH(QString, text);
        // The table's int column carries an optional flag: -1 becomes no value, 0 false and 1
        // true.
        const std::optional<bool> flag = purchased < 0 ? std::nullopt : std::optional<bool>(purchased == 1);
        QCOMPARE(searchPriceText(price.isEmpty() ? std::nullopt : std::optional<QString>(price),
                     offer.isEmpty() ? std::nullopt : std::optional<QString>(offer), flag),
            text);
        QCOMPARE(searchResultCaption(1), QStringLiteral("1 result"));
        QCOMPARE(searchResultCaption(4), QStringLiteral("4 results"));
    }

    void typingSearchesFromThirdCharacter()
    {
        PhoneShellFixture f;
        f.backend.onHandler("POST", QStringLiteral("/api/test-series-list-filter"), [](const RecordedRequest &r) {
            return FakeResponse::json(hitsFor(QString::fromStdString(r.json().value("search", std::string()))));
        });
        auto *page = new SearchPage;
        f.show(page, QStringLiteral("SearchPage"));
        QVERIFY(findByText(page, QStringLiteral("Search for courses")));
        page->field()->setFocus();
        type(page->field(), QStringLiteral("ne"));
        QTest::qWait(20);
        // The short wait before this gives a request time to arrive; without it, the empty list
        // would prove little.
        QVERIFY(f.backend.requestsTo(QStringLiteral("/api/test-series-list-filter")).isEmpty());
        type(page->field(), QStringLiteral("t"));
        QTRY_VERIFY(findByText(page, QStringLiteral("Video courses")));
        QVERIFY(findByText(page, QStringLiteral("1 result")));
        QVERIFY(findByText(page, QStringLiteral("Test series")));
        // The two letters typed on the way were not searched, so they left no entry of their own.
        QCOMPARE(page->history(), QStringList { QStringLiteral("net") });
        type(page->field(), QStringLiteral("s"));
        QTRY_VERIFY(findByText(page, QStringLiteral("nets course")));
        QCOMPARE(page->history(), (QStringList { QStringLiteral("nets"), QStringLiteral("net") }));
        QCOMPARE(SearchHistory::read(), page->history());

        // The clear button brings back the recent terms and the starting card.
        clickWidget(shownChild(page, QStringLiteral("searchClear")));
        QTRY_VERIFY(shownChild(page, QStringLiteral("recentSearches")));
        QVERIFY(findByText(page, QStringLiteral("Search for courses")));
        // "Clear all" removes the key.
        clickWidget(findByText(page, QStringLiteral("Clear all")));
        QTRY_VERIFY(!shownChild(page, QStringLiteral("recentSearches")));
        QVERIFY(!f.prefs->contains(SearchHistory::key));
    }

    void staleReplyDropped()
    {
        PhoneShellFixture f;
        f.backend.onHandler("POST", QStringLiteral("/api/test-series-list-filter"), [](const RecordedRequest &r) {
            const QString term = QString::fromStdString(r.json().value("search", std::string()));
            FakeResponse response = FakeResponse::json(hitsFor(term));
            // Typing abcd passes through abc, which is long enough to be searched, so two requests
            // go out and the earlier one's reply is held back.
            response.hold = term == QLatin1String("abc");
            return response;
        });
        auto *page = new SearchPage;
        f.show(page, QStringLiteral("SearchPage"));
        page->field()->setFocus();
        type(page->field(), QStringLiteral("abcd"));
        QTRY_VERIFY(findByText(page, QStringLiteral("abcd course")));
        // Shows that the abc request was really sent and is still waiting; otherwise the release
        // below would test nothing.
        QTRY_COMPARE(f.backend.heldCount(), 1);
        f.backend.releaseHeld();
        // Time for the late reply to be handled, so that a wrong redraw would be there for the two
        // checks after it to see.
        QTest::qWait(100);
        QVERIFY(findByText(page, QStringLiteral("abcd course")));
        QVERIFY(!findByText(page, QStringLiteral("abc course")));
    }
};

KESTOVAR_TEST(SearchPageTest)
#include "search_page_test.moc"
