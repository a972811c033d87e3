/*
 * Runs the profile and settings controllers against a fake backend and checks what they keep, what
 * they store and what they tell the user. A route usually answers from a local value captured by
 * reference, so changing that value between two fetches scripts the server's next reply. Errors,
 * preferences and progress calls are collected by the fixture, which therefore has to exist before
 * a controller is used. For the recording policy a real engine also receives the channel calls, so
 * their number and order can be compared.
 */
#include "controller_fixture.h"

#include "app/context/app_engine.h"
#include "app/controller/cmscontroller.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/desktop/media/desktop_screen_protection.h"
#include "engine/engine.h"
#include "platform/navigation/navigator.h"
#include "test_registry.h"

#include <QTest>

namespace {

// The host side of the screen-protection channel: records each call and answers with `answer`.
struct ProtectionHost {
    // Declared ahead of the engine because the engine is given its address while being built; it
    // is also destroyed after the engine for the same reason.
    QWidget root;
    engine::Engine engine { engine::EngineProject {}, &root };
    QStringList calls;
    // Read anew on each call, so a test may change it after the host has been built.
    bool answer = true;

    ProtectionHost()
    {
        engine.messenger()->setMethodCallHandler(QString::fromLatin1(DesktopScreenProtection::channelName),
            [this](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
                calls << call.method;
                result->success(answer);
            });
        // Publishes a pointer to a member, and the handler above holds this object too, so the
        // host must stay in place for as long as it is in use.
        setAppEngine(&engine);
    }
    // The destructor's body runs before the members go, so the app has let go of the engine by the
    // time it is destroyed.
    ~ProtectionHost() { setAppEngine(nullptr); }
};

Json settings(const Json &screenRecording)
{
    return ControllerFixture::ok(
        Json { { "support_email", "help@kestovar.example" }, { "screen_recording", screenRecording } });
}

} // namespace

class AccountControllersTest : public QObject
{
    Q_OBJECT
private slots:
    // The rows fix the order of choice: a message that is not blank wins and is trimmed, then the
    // code picks a sentence, then the general sentence applies. The code may come under either
    // spelling of its key, and as a number or as numeric text.
    void profileErrorMessages_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("401, empty message")
            << QByteArray(R"({"status_code":401,"message":""})") << "Your session has expired. Please login again.";
        QTest::newRow("message wins, trimmed")
            << QByteArray(R"({"status_code":401,"message":"  Blocked  "})") << "Blocked";
        QTest::newRow("403") << QByteArray(R"({"status_code":403})")
                             << "Access is not allowed right now. Please try again later.";
        QTest::newRow("statusCode 503") << QByteArray(R"({"statusCode":503})")
                                        << "Server is not reachable. Please check your internet and try again.";
        QTest::newRow("code as text") << QByteArray(R"({"status_code":"503"})")
                                      << "Server is not reachable. Please check your internet and try again.";
        // Text that is not a number counts as no code at all, so the result equals that of an
        // empty reply.
        QTest::newRow("code not a number")
            << QByteArray(R"({"status_code":"gone"})") << "Unable to refresh profile. Please try again.";
        QTest::newRow("nothing") << QByteArray("{}") << "Unable to refresh profile. Please try again.";
    }
    void profileErrorMessages()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        QCOMPARE(UserController::_profileErrorMessage(Json::parse(reply.toStdString())), expected);
    }

    void profileLoadStoresTheStudent()
    {
        ControllerFixture f;
        Json next = ControllerFixture::ok(Json { { "id", 12 }, { "name", "Meena" }, { "father_name", "Raman" } });
        // Captures the reply by reference, so each later assignment to it changes what the next
        // request receives.
        f.route(QStringLiteral("/api/profile-get"), [&next](const Json &) { return next; });
        UserController controller;
        int profileChanges = 0;
        controller.userProfile.watch(&controller, [&] { ++profileChanges; });
        // Loading is already true before the first fetch, so a screen built early shows progress
        // and not an empty profile.
        QVERIFY(controller.isLoading);
        QVERIFY(finish(controller.fetchProfile(true)));
        QVERIFY(!controller.isLoading);
        QCOMPARE(profileChanges, 1);
        QCOMPARE(controller.userProfile.value()->name, std::optional<QString>("Meena"));
        // The reply carries no activity field, and this is the value stored for it.
        QCOMPARE(f.preferences->getString(QStringLiteral("active")), std::optional<QString>("inactive"));
        const auto stored = f.preferences->getString(QStringLiteral("currentUser"));
        QVERIFY(stored.has_value());
        // The student is also kept as JSON text, which must read back to the same name.
        QCOMPARE(Json::parse(stored->toStdString()).value("name", ""), std::string("Meena"));

        // A failed refresh keeps the student and says why.
        next = Json { { "status", false }, { "status_code", 403 }, { "message", "" } };
        QVERIFY(finish(controller.fetchProfile(true)));
        QCOMPARE(f.errors, QStringList { "Access is not allowed right now. Please try again later." });
        QCOMPARE(controller.userProfile.value()->name, std::optional<QString>("Meena"));

        // Unreadable data: the progress dialog closes and the general sentence shows.
        next = ControllerFixture::ok(Json { { "id", 12 }, { "name", 5 } });
        QVERIFY(finish(controller.fetchProfile(true)));
        // The counter runs from the start of the test, so a value of one also shows that neither
        // the good load nor the refused one closed a progress dialog.
        QCOMPARE(f.closeProgressCount, 1);
        QCOMPARE(f.errors.last(), QStringLiteral("Unable to refresh profile. Please try again."));
    }

    // Each value is JSON source text. The first row is the string "null" with its quotes, the
    // third is a real JSON null; both count as missing, as does a name made of spaces.
    void profileCompletion_data()
    {
        QTest::addColumn<QByteArray>("fatherName");
        QTest::addColumn<bool>("sentToProfile");
        QTest::newRow("null text") << QByteArray(R"("null")") << true;
        QTest::newRow("spaces") << QByteArray(R"("   ")") << true;
        QTest::newRow("missing") << QByteArray("null") << true;
        QTest::newRow("a name") << QByteArray(R"("Raman")") << false;
    }
    void profileCompletion()
    {
        QFETCH(QByteArray, fatherName);
        QFETCH(bool, sentToProfile);
        ControllerFixture f;
        QWidget host;
        host.resize(375, 812);
        Navigator navigator(&host);
        // Two routes are on the stack, so a depth of one afterwards shows that Profile replaced
        // the whole stack and was not just pushed on top.
        navigator.push(new QWidget, QStringLiteral("Home"));
        navigator.push(new QWidget, QStringLiteral("Other"));

        UserController controller;
        const Profile profile
            = Profile::fromJson(Json { { "id", 1 }, { "father_name", Json::parse(fatherName.toStdString()) } });
        controller.userProfile.update([&](std::optional<Profile> &value) { value = profile; });
        controller.checkProfileCompletion();
        // Gives the event loop time to carry out a deferred route change; for the complete profile
        // it also gives an unwanted one the chance to show up.
        QTest::qWait(20);
        if (sentToProfile) {
            QCOMPARE(navigator.depth(), 1);
            QCOMPARE(navigator.currentRouteName(), QStringLiteral("Profile"));
            QCOMPARE(f.errors, QStringList { "Please enter Father's Name to continue" });
        } else {
            QCOMPARE(navigator.depth(), 2);
            QVERIFY(f.errors.isEmpty());
        }
    }

    // Recording allowed means protection off, so "Yes" leads to "disable" and "0" leads to
    // "enable". Fetching an unchanged setting again makes no further call.
    void screenRecordingPolicyOneCallPerChange()
    {
        ControllerFixture f;
        ProtectionHost host;
        Json next = settings("Yes");
        f.route(QStringLiteral("/api/comman-setting-get"), [&next](const Json &) { return next; });
        CmsController controller;

        QVERIFY(finish(controller.fetchAppSetting(true)));
        QVERIFY(controller.screenRecordingAllowed);
        QCOMPARE(host.calls, QStringList { "disable" });
        QCOMPARE(controller.appData->supportEmail, QStringLiteral("help@kestovar.example"));

        QVERIFY(finish(controller.fetchAppSetting(true)));
        QCOMPARE(host.calls, QStringList { "disable" });

        next = settings("0");
        QVERIFY(finish(controller.fetchAppSetting(true)));
        QVERIFY(!controller.screenRecordingAllowed);
        QCOMPARE(host.calls, (QStringList { "disable", "enable" }));

        // A settings record that does not read changes nothing and still notifies.
        next = ControllerFixture::ok(Json { { "support_email", 5 }, { "screen_recording", "1" } });
        // The record would allow recording with its "1", but the numeric e-mail makes the whole
        // record unreadable. The earlier refusal therefore stands and the host hears nothing.
        int changes = 0;
        connect(&controller, &Controller::changed, [&] { ++changes; });
        QVERIFY(finish(controller.fetchAppSetting(true)));
        QCOMPARE(changes, 1);
        QVERIFY(!controller.screenRecordingAllowed);
        QCOMPARE(host.calls, (QStringList { "disable", "enable" }));
        QVERIFY(f.errors.isEmpty());
    }

    // A policy is remembered only after the host has confirmed it. Here the host answers false, so
    // the same setting fetched twice calls the channel twice and no applied policy is kept.
    void aRefusedPolicyIsTriedAgain()
    {
        ControllerFixture f;
        ProtectionHost host;
        host.answer = false; // as on Linux
        f.route(QStringLiteral("/api/comman-setting-get"), [](const Json &) { return settings("no"); });
        CmsController controller;
        QVERIFY(finish(controller.fetchAppSetting(true)));
        QVERIFY(finish(controller.fetchAppSetting(true)));
        QCOMPARE(host.calls, (QStringList { "enable", "enable" }));
        QVERIFY(!controller._appliedRecordingPolicy.has_value());
    }

    void notificationPages()
    {
        ControllerFixture f;
        f.backend.onHandler("GET", QStringLiteral("/api/notification-get"), [](const RecordedRequest &request) {
            // Takes the text after the equals sign as the page number. Ids follow from it, so page
            // 2 holds 21 and 22, and its null next link marks the end.
            const int page = request.query.section('=', 1).toInt();
            Json items = Json::array({ Json { { "id", page * 10 + 1 } }, Json { { "id", page * 10 + 2 } } });
            Json data = Json { { "data", items }, { "next_page_url", page < 2 ? Json("next") : Json(nullptr) } };
            return FakeResponse::json(ControllerFixture::ok(data));
        });
        CmsController controller;
        QVERIFY(finish(controller.getNotification(1)));
        QCOMPARE(controller.notifications.size(), 2);
        QVERIFY(controller.hasMoreNotifications);
        QVERIFY(!controller.isLoading);
        // Page 2 is appended to the list, while asking for page 1 again below starts the list
        // over: 2, then 4, then 2 entries.
        QVERIFY(finish(controller.getNotification(2)));
        QCOMPARE(controller.notifications.size(), 4);
        QCOMPARE(controller.notifications.last().id, std::optional<qint64>(22));
        QVERIFY(!controller.hasMoreNotifications);
        QVERIFY(finish(controller.getNotification(1)));
        QCOMPARE(controller.notifications.size(), 2);
    }

    void informationPages()
    {
        ControllerFixture f;
        f.route(QStringLiteral("/api/privacy-policy"), [](const Json &) {
            return ControllerFixture::ok(Json { { "title", "Privacy" }, { "description", "<p>Text</p>" } });
        });
        // The failing page comes after a good one on purpose: the old title and text must be
        // cleared, or they would appear under the wrong page.
        f.route(QStringLiteral("/api/gone"), [](const Json &) { return ControllerFixture::failure(404, "Not found"); });
        CmsController controller;
        QVERIFY(finish(controller.cmsPage(QStringLiteral("privacy-policy"))));
        QCOMPARE(controller.title, QStringLiteral("Privacy"));
        QCOMPARE(controller.description, QStringLiteral("<p>Text</p>"));
        QVERIFY(finish(controller.cmsPage(QStringLiteral("gone"))));
        QVERIFY(controller.title.isEmpty());
        QVERIFY(controller.description.isEmpty());
        QVERIFY(!controller.isLoading);
    }
};

KESTOVAR_TEST(AccountControllersTest)
#include "account_controllers_test.moc"
