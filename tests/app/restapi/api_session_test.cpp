/*
 * Tests how ApiClient reacts to a reply that says the session has ended. Such a reply is first
 * confirmed by a request to the profile endpoint with the same token. If that also reports an
 * ended session, stored data is cleared, a dialog is shown and the splash replaces the screens;
 * otherwise the caller gets a REQUEST_FAILED reply and the sign-in stays. The fixture signs in and
 * makes the notification endpoint answer 401, and the tests vary the profile reply, the token, the
 * timing and the host. The host and the guard are reached through static ApiClient calls, so the
 * fixture resets them after each test.
 */
#include "app/desktop/auth/desktop_session_dialog.h"
#include "app/restapi/api_client.h"
#include "app/restapi/api_url.h"
#include "app/restapi/navigator_session_end_host.h"
#include "app/restapi/replies/reply_rules.h"
#include "app/restapi/session_end_host.h"
#include "platform/async/completer.h"
#include "platform/json/json_values.h"
#include "platform/navigation/navigator.h"
#include "restapi_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Stands in for the navigator and the dialog host; the dialog stays open until close() is called.
class RecordingSessionHost : public SessionEndHost
{
public:
    bool screenShowing = true;
    QStringList dialogs; // "title|message"
    int splashCount = 0;
    // Links showSessionDialog(), which waits on it, to close(), which completes it.
    Completer<bool> closed;

    bool isScreenShowing() const override { return screenShowing; }
    QCoro::Task<> showSessionDialog(QString title, QString message) override
    {
        dialogs << title + QLatin1Char('|') + message;
        auto waiting = closed.future();
        co_await std::move(waiting);
    }
    // Only counts the calls, so a test can tell that the splash came once, and not before the
    // dialog closed.
    void replaceAllWithSplash() override { ++splashCount; }
    void close() { closed.complete(true); }
};

// The data field matters: it lets the tests see that fields beyond the four rewritten ones survive
// in a REQUEST_FAILED reply.
const Json kReplaced = Json::parse(R"({"status":false,"status_code":401,"error_code":"DEVICE_SESSION_REPLACED",
    "message":"Signed in elsewhere","data":{"k":1}})");

// Lets a test start a request and go on while it runs; *out stays empty until the reply arrives.
// The target must outlive the task, since only its address is kept.
QCoro::Task<> storeResult(QCoro::Task<ApiEnvelope> task, std::optional<ApiEnvelope> *out)
{
    *out = co_await std::move(task);
}

// Starts each test signed in with tok-1, with one stored preference, and with a notification
// endpoint that reports a replaced session. The profile reply is left to each test, because it
// decides whether the end is confirmed.
struct SessionFixture : RestFixture {
    RecordingSessionHost host;
    SessionFixture()
    {
        ApiClient::setSessionEndHost(&host);
        signIn(QStringLiteral("tok-1"));
        preferences->setString(QStringLiteral("currentUser"), QStringLiteral("{}"));
        backend.onJson("POST", "/api/notification-get", kReplaced, 401);
    }
    ~SessionFixture()
    {
        // Lets a dialog that is still open finish first, because the guard's hold time only starts
        // once the dialog has closed.
        host.close();
        clock.advance(ApiClient::kSessionGuardHold); // release the guard for the next test
        QTest::qWait(10);
        // Comes last: host is a member of this fixture and is destroyed right after, so ApiClient
        // must not keep its address.
        ApiClient::setSessionEndHost(nullptr);
    }
    ApiEnvelope request(const QString &token = QStringLiteral("tok-1"))
    {
        ApiHeaders headers;
        // A null QString sends no headers at all, while the text "null" is a real value and sends
        // "Bearer null".
        if (!token.isNull())
            headers = { { "Authorization", "Bearer " + token }, { "Content-Type", "application/json" } };
        return runTask(ApiClient::postData(ApiUrl::endpoint(ApiPath::notificationGet), headers), 10000).value();
    }
    // Counts the confirming requests, which shows whether ApiClient tried to confirm an ended
    // session.
    int profileRequests() const
    {
        return static_cast<int>(backend.requestsTo(QStringLiteral("/api/profile-get")).size());
    }
};

// Builds the expected unconfirmed reply from a copy of the original: four fields are overwritten
// and the rest stay, so kReplaced keeps its data of {"k":1}.
Json requestFailed(Json reply)
{
    reply["status"] = false;
    reply["status_code"] = 503;
    reply["error_code"] = "REQUEST_FAILED";
    reply["message"] = "Unable to load this page. Please try again.";
    return reply;
}

} // namespace

// Tests that send requests build their own SessionFixture, so stored tokens, replies and counts
// start fresh each time.
class ApiSessionTest : public QObject
{
    Q_OBJECT
private slots:
    void terminalPayloads_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("terminal");
        // The code is trimmed and compared without regard to case, so "  session_expired " counts
        // as SESSION_EXPIRED.
        QTest::newRow("lower case with spaces") << QByteArray(R"({"error_code":"  session_expired "})") << true;
        QTest::newRow("errorCode only") << QByteArray(R"({"errorCode":"ACCOUNT_DELETED"})") << true;
        QTest::newRow("error_code null falls to errorCode")
            << QByteArray(R"({"error_code":null,"errorCode":"ACCOUNT_SUSPENDED"})") << true;
        // A non-null error_code decides alone, even when errorCode holds a session-ending code.
        QTest::newRow("error_code wins") << QByteArray(R"({"error_code":"OTHER","errorCode":"ACCOUNT_DELETED"})")
                                         << false;
        QTest::newRow("other code") << QByteArray(R"({"error_code":"REQUEST_FAILED"})") << false;
        // Only an object can end the session; the same code inside a list is ignored.
        QTest::newRow("list") << QByteArray(R"([{"error_code":"SESSION_EXPIRED"}])") << false;
    }
    void terminalPayloads()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, terminal);
        QCOMPARE(ApiClient::isTerminalSessionPayload(Json::parse(value.toStdString())), terminal);
    }

    // The two arguments are not treated alike: the first is trimmed before comparing, so " t "
    // matches "t", but the second is taken as it is, so " t" does not match. Blank, missing and
    // "null" tokens in either letter case never match, even when both sides are equal.
    void currentRequestToken()
    {
        QVERIFY(ApiClient::isCurrentRequestToken(QStringLiteral(" t "), QStringLiteral("t")));
        QVERIFY(!ApiClient::isCurrentRequestToken(QStringLiteral("null"), QStringLiteral("null")));
        QVERIFY(!ApiClient::isCurrentRequestToken(QStringLiteral("NULL"), QStringLiteral("NULL")));
        QVERIFY(!ApiClient::isCurrentRequestToken(QStringLiteral("  "), QStringLiteral("")));
        QVERIFY(!ApiClient::isCurrentRequestToken(std::nullopt, QStringLiteral("t")));
        QVERIFY(!ApiClient::isCurrentRequestToken(QStringLiteral("t"), std::nullopt));
        QVERIFY(!ApiClient::isCurrentRequestToken(QStringLiteral("t"), QStringLiteral(" t")));
    }

    // The title follows error_code alone, and the message is trimmed, with a default text when it
    // is missing or empty.
    void dialogTexts_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("replaced") << QByteArray(R"({"error_code":"device_session_replaced","message":" Hi "})")
                                  << "Signed in on another device"
                                  << "Hi";
        QTest::newRow("deleted") << QByteArray(R"({"error_code":"ACCOUNT_DELETED"})") << "Account unavailable"
                                 << "Please sign in again to continue.";
        QTest::newRow("suspended") << QByteArray(R"({"error_code":"ACCOUNT_SUSPENDED","message":""})")
                                   << "Account access restricted"
                                   << "Please sign in again to continue.";
        // Unlike the session-ending check, the title lookup ignores case but does not trim, so a
        // leading space leads to the default title.
        QTest::newRow("untrimmed code") << QByteArray(R"({"error_code":" ACCOUNT_DELETED"})") << "Session expired"
                                        << "Please sign in again to continue.";
        QTest::newRow("errorCode not consulted")
            << QByteArray(R"({"errorCode":"ACCOUNT_DELETED"})") << "Session expired"
            << "Please sign in again to continue.";
    }
    void dialogTexts()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, title);
        QFETCH(QString, message);
        const Json value = Json::parse(reply.toStdString());
        QCOMPARE(ApiClient::_sessionTitle(value), title);
        QCOMPARE(ApiClient::_sessionMessage(value), message);
    }

    // Follows a confirmed end from the reply through the cleared storage, the dialog and the
    // splash to the release of the guard.
    void confirmedEndResetsTheApp()
    {
        SessionFixture f;
        const Json confirming = Json::parse(
            R"({"status":false,"status_code":401,"error_code":"DEVICE_SESSION_REPLACED","message":"You signed in on a new laptop"})");
        f.backend.onJson("POST", "/api/profile-get", confirming, 401);
        const ApiEnvelope envelope = f.request();
        QCOMPARE(envelope.dump(), confirming.dump()); // the confirming reply, unchanged

        const RecordedRequest check = f.backend.requestsTo(QStringLiteral("/api/profile-get")).first();
        // The whole list is compared, so this also proves that the Content-Type of the first
        // request is not passed on to the confirming one.
        const QList<QPair<QByteArray, QByteArray>> headers
            = { { "accept", "application/json" }, { "authorization", "Bearer tok-1" } };
        QCOMPARE(check.appHeaders(), headers);
        QVERIFY(check.body.isEmpty());

        // The reply can reach the caller before the dialog opens, hence the retrying compare.
        QTRY_COMPARE(f.host.dialogs.size(), 1);
        QCOMPARE(f.host.dialogs.first(), QStringLiteral("Signed in on another device|You signed in on a new laptop"));
        // Storage is already empty while the dialog is still open, so the reset does not depend on
        // the user closing it.
        QVERIFY(f.secureStore.entries.isEmpty());
        QVERIFY(f.preferences->keys().isEmpty());
        QVERIFY(ApiClient::isHandlingTerminalSession());
        QCOMPARE(f.host.splashCount, 0);
        f.host.close();
        QTRY_COMPARE(f.host.splashCount, 1);
        // The guard holds for 5 s after the dialog closed.
        f.clock.advance(ApiClient::kSessionGuardHold - std::chrono::milliseconds(1));
        // One millisecond short of the hold time the guard is still set; the next one releases it.
        QVERIFY(ApiClient::isHandlingTerminalSession());
        f.clock.advance(1);
        QVERIFY(!ApiClient::isHandlingTerminalSession());
    }

    // Four requests that must not end the session, of which only the first leads to a confirming
    // request.
    void unconfirmedEndsAreRequestFailed()
    {
        SessionFixture f;
        // A normal profile does not confirm.
        f.backend.onJson("POST", "/api/profile-get", Json::parse(R"({"status":true,"status_code":200,"data":{}})"));
        QCOMPARE(f.request().dump(), requestFailed(kReplaced).dump());
        QCOMPARE(f.profileRequests(), 1);
        // Without an Authorization header, or with "null" as token, nothing is confirmed at all.
        QCOMPARE(f.request(QString()).dump(), requestFailed(kReplaced).dump());
        QCOMPARE(f.request(QStringLiteral("null")).dump(), requestFailed(kReplaced).dump());
        // A token that is not the stored one.
        QCOMPARE(f.request(QStringLiteral("old-token")).dump(), requestFailed(kReplaced).dump());
        // Still 1 after three more requests: a missing, "null" or outdated token is turned down
        // before the profile endpoint is asked.
        QCOMPARE(f.profileRequests(), 1);
        QCOMPARE(f.host.dialogs.size(), 0);
        QCOMPARE(f.secureStore.entries.value(QStringLiteral("currentToken")), QStringLiteral("tok-1"));
        QVERIFY(f.preferences->contains(QStringLiteral("currentUser")));
    }

    void confirmationTimesOutAfter8s()
    {
        SessionFixture f;
        FakeResponse held = FakeResponse::json(kReplaced, 401);
        // The backend keeps this reply back until releaseHeld(), so the confirmation stays pending
        // while the clock moves.
        held.hold = true;
        f.backend.on("POST", "/api/profile-get", held);
        std::optional<ApiEnvelope> result;
        auto task = storeResult(
            ApiClient::postData(ApiUrl::endpoint(ApiPath::notificationGet), { { "Authorization", "Bearer tok-1" } }),
            &result);
        // The confirming request must have arrived before the clock moves; otherwise the time
        // could pass before the timeout is running.
        QTRY_COMPARE(f.backend.heldCount(), 1);
        f.clock.advance(ApiClient::kSessionConfirmTimeout);
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->dump(), requestFailed(kReplaced).dump());
        // The late reply would have confirmed the end, but the caller has its answer already, so
        // it must neither open a dialog nor clear the token.
        f.backend.releaseHeld();
        QTest::qWait(50);
        QCOMPARE(f.host.dialogs.size(), 0);
        QCOMPARE(f.secureStore.entries.size(), 1);
    }

    // The held reply confirms the end of tok-1, but by then tok-2 is stored. The token has to be
    // compared again after the confirmation, or the reset would wipe the new sign-in.
    void newSignInDuringConfirmationPreventsReset()
    {
        SessionFixture f;
        FakeResponse held = FakeResponse::json(kReplaced, 401);
        held.hold = true;
        f.backend.on("POST", "/api/profile-get", held);
        std::optional<ApiEnvelope> result;
        auto task = storeResult(
            ApiClient::postData(ApiUrl::endpoint(ApiPath::notificationGet), { { "Authorization", "Bearer tok-1" } }),
            &result);
        QTRY_COMPARE(f.backend.heldCount(), 1);
        f.signIn(QStringLiteral("tok-2"));
        f.backend.releaseHeld();
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->dump(), requestFailed(kReplaced).dump());
        QCOMPARE(f.host.dialogs.size(), 0);
        QCOMPARE(f.secureStore.entries.value(QStringLiteral("currentToken")), QStringLiteral("tok-2"));
    }

    void threeConcurrentEndsShowOneDialog()
    {
        SessionFixture f;
        FakeResponse held = FakeResponse::json(kReplaced, 401);
        held.hold = true;
        f.backend.on("POST", "/api/profile-get", held);
        // A fixed array keeps each element's address valid while the tasks write to it.
        std::optional<ApiEnvelope> results[3];
        std::vector<QCoro::Task<>> tasks;
        for (auto &result : results) {
            tasks.push_back(storeResult(ApiClient::postData(ApiUrl::endpoint(ApiPath::notificationGet),
                                            { { "Authorization", "Bearer tok-1" } }),
                &result));
        }
        // Each request asks for its own confirmation, so all three are pending before any reply is
        // released.
        QTRY_COMPARE(f.backend.heldCount(), 3);
        f.backend.releaseHeld();
        // The first confirmed reply runs the reset; replies resolved after the token was cleared
        // answer REQUEST_FAILED.
        int confirmed = 0;
        for (auto &result : results) {
            QTRY_VERIFY(result.has_value());
            const auto code = ApiEnvelopes::statusCode(*result);
            // How many replies come back as 401 depends on which resumes before the token is
            // cleared, so both outcomes are accepted, with at least one 401 required below.
            QVERIFY(code == 401 || (code == 503 && (*result)["error_code"] == "REQUEST_FAILED"));
            confirmed += code == 401;
        }
        QVERIFY(confirmed >= 1);
        QTest::qWait(50);
        // The wait gives a second dialog time to appear; one is expected however many replies were
        // confirmed.
        QCOMPARE(f.host.dialogs.size(), 1);
        f.host.close();
        QTRY_COMPARE(f.host.splashCount, 1);
        // Now that the token is gone, a further session-ending reply is only REQUEST_FAILED.
        QCOMPARE(ApiEnvelopes::statusCode(f.request()), 503);
    }

    // With no screen to show a dialog on, the reset still clears storage and goes straight to the
    // splash, without waiting for close().
    void noScreenMeansNoDialog()
    {
        SessionFixture f;
        f.host.screenShowing = false;
        f.backend.onJson("POST", "/api/profile-get", kReplaced, 401);
        QCOMPARE(ApiEnvelopes::statusCode(f.request()), 401);
        QTRY_COMPARE(f.host.splashCount, 1);
        QCOMPARE(f.host.dialogs.size(), 0);
        QVERIFY(f.secureStore.entries.isEmpty());
        QVERIFY(f.preferences->keys().isEmpty());
    }

    // Uses the real navigator host and desktop dialog instead of the recording host, to check the
    // texts on screen and the routes afterwards.
    void dialogOnTheNavigatorThenSplash()
    {
        SessionFixture f;
        QWidget root;
        root.resize(800, 600);
        Navigator navigator(&root);
        navigator.push(new QLabel(QStringLiteral("Courses page")), QStringLiteral("/courses"));
        root.show();
        NavigatorSessionEndHost host(
            [] {
                auto *splash = new QLabel(QStringLiteral("Splash"));
                splash->setObjectName(QStringLiteral("splash"));
                return splash;
            },
            &desktopSessionDialog);
        ApiClient::setSessionEndHost(&host);
        // The confirming reply differs from the first one in code, message and status (403, not
        // 401). The dialog must show its texts, not those of kReplaced.
        f.backend.onJson("POST", "/api/profile-get",
            Json::parse(R"({"status":false,"error_code":"ACCOUNT_SUSPENDED","message":"Contact support"})"), 403);
        QCOMPARE(ReplyRules::messageText(f.request()), QStringLiteral("Contact support"));
        QTRY_VERIFY(findByText(&root, QStringLiteral("Account access restricted")));
        QVERIFY(findByText(&root, QStringLiteral("Contact support")));
        QVERIFY(!navigator.back()); // neither back nor an outside tap closes it
        QVERIFY(navigator.isDialogOpen());
        auto *signIn = qobject_cast<QPushButton *>(findByText(&root, QStringLiteral("Sign in")));
        QVERIFY(signIn);
        // Clicking the button closes the dialog, which lets the host go on to the splash.
        signIn->click();
        QTRY_COMPARE(navigator.currentRouteName(), QStringLiteral("/"));
        // A depth of 1 shows that the courses page was removed, not just covered by the splash.
        QCOMPARE(navigator.depth(), 1);
        QCOMPARE(navigator.currentPage()->objectName(), QStringLiteral("splash"));
        // The local host is destroyed before the fixture, whose destructor still moves the clock,
        // so ApiClient is pointed back at a host that lives long enough.
        ApiClient::setSessionEndHost(&f.host);
    }
};

KESTOVAR_TEST(ApiSessionTest)
#include "api_session_test.moc"
