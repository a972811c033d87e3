// The phone sign-in screens against the recording fake: the sign-in body key and what a sign-in
// stores, the two field errors, the code screen with and without a profile photo, one request per
// code, the countdown and resend on the fake clock, the password change refused, the complete-profile
// checks and a stale PIN-code reply; and pictures of every screen for a look by eye.

#include "auth_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/screen/auth/auth_profile/auth_profile.h"
#include "app/screen/auth/auth_profile/profile_form_parts.h"
#include "app/screen/auth/auth_widgets.h"
#include "app/screen/auth/createpassword.h"
#include "app/screen/auth/login.h"
#include "app/screen/auth/register.h"
#include "app/screen/auth/verifyotp.h"
#include "app/screen/auth/verifyotp_forgotpassword.h"
#include "app/widget/notices.h"
#include "platform/async/fake_clock.h"
#include "platform/state/controller_registry.h"
#include "platform/pickers/fake_pickers.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QClipboard>
#include <QGuiApplication>
#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <algorithm>

// JSON values compared by their text (QCOMPARE would try Json's conversions).
#define QCOMPARE_JSON(actual, expected) QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString(Json(expected).dump()))

namespace {

// Replaces the field's text through key events, so the field's validator and edit signals act as
// they do for a student. selectAll makes the first key overwrite the old text; an empty text sends
// no key and leaves the old one standing.
void type(QLineEdit *edit, const QString &text)
{
    QVERIFY(edit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// The token sits inside "data" while the user record sits beside it at the top level, so a test
// can spoil either one alone. Passing nullptr as user gives a reply whose "user" is null; the key
// itself stays.
Json verifyReply(const Json &user, const Json &data = Json { { "token", "tok-otp" } })
{
    Json reply = Json::object();
    reply["status"] = true;
    reply["status_code"] = 200;
    reply["message"] = "OTP verified";
    reply["data"] = data;
    reply["user"] = user;
    return reply;
}

// Waits in slices of 10 ms with qWait, which keeps events, replies and page changes running, and
// returns as soon as the route matches. The limit is measured in real time, so an installed
// FakeClock has no effect on it. The route is compared once more at the end, so one reached during
// the last slice still counts.
bool waitForRoute(const PhoneAuthFixture &f, const QString &name, int timeoutMs = 6000)
{
    QElapsedTimer timer;
    timer.start();
    while (f.route() != name && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    return f.route() == name;
}

} // namespace

class AuthScreensTest : public QObject
{
    Q_OBJECT

private slots:
    void signInSendsTheRightKeyAndStoresOnlyTheToken_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("key");
        QTest::newRow("e-mail with blanks") << "  asha@kestovar.test  " << "email";
        QTest::newRow("mobile") << "9876543210" << "mobile";
    }
    // The same field takes an e-mail address or a mobile number, and the key in the body follows
    // from what was typed. Both the identifier and the password lose their outer blanks before
    // they are sent: " secret1 " must arrive as "secret1".
    void signInSendsTheRightKeyAndStoresOnlyTheToken()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, key);
        PhoneAuthFixture f;
        f.backend.onJson("POST", "/api/login", envelope(200, Json { { "token", "tok-login" } }, QStringLiteral("Welcome")));
        auto *login = new Login;
        f.open(login, QStringLiteral("Login"));
        type(login->identifierField()->controller(), identifier);
        type(login->passwordField()->controller(), QStringLiteral(" secret1 "));
        login->signInButton()->click();
        QVERIFY(waitForRoute(f, QStringLiteral("Dashborad")));
        const QList<RecordedRequest> sent = f.backend.requestsTo(QStringLiteral("/api/login"));
        QCOMPARE(sent.size(), 1);
        const Json body = sent[0].json();
        // The first key of the body is the identifier's, so this comparison tells "email" from
        // "mobile" and shows that the identifier comes ahead of the password.
        QCOMPARE(QString::fromStdString(body.begin().key()), key);
        QCOMPARE(QString::fromStdString(body[key.toStdString()].get<std::string>()), identifier.trimmed());
        QCOMPARE(body["password"].get<std::string>(), std::string("secret1"));
        // No token is stored yet at sign-in, so the request must go out without the header that
        // carries one.
        QVERIFY(!sent[0].hasHeader("authorization"));
        QCOMPARE(f.token(), std::optional<QString>(QStringLiteral("tok-login")));
        // The password sign-in leaves "setActive" unwritten. Only the token is expected here,
        // unlike the code step, which writes "yes" under that key.
        QVERIFY(!f.prefs->contains(QStringLiteral("setActive")));
    }

    void signInShowsBothErrorsAndClearsEachAlone()
    {
        PhoneAuthFixture f;
        auto *login = new Login;
        f.open(login, QStringLiteral("Login"));
        // Both fields are empty, so one call must set both errors; a check that stopped at the
        // first empty field would leave the second without its text.
        finishOrThrow(login->_login());
        QCOMPARE(login->identifierField()->errorText(), std::optional<QString>(QStringLiteral("Please enter email or mobile number")));
        QCOMPARE(login->passwordField()->errorText(), std::optional<QString>(QStringLiteral("Please enter password")));
        // The mode switch keeps texts and errors.
        login->setMode(1);
        login->setMode(0);
        QVERIFY(login->identifierField()->errorText());
        // Typing clears the error of the field typed in and no other, so the identifier's error
        // has to outlive this.
        type(login->passwordField()->controller(), QStringLiteral("x"));
        QVERIFY(!login->passwordField()->errorText());
        QVERIFY(login->identifierField()->errorText());
        // The empty form must be stopped before the network, not turned down by the server.
        QVERIFY(f.backend.requestsTo(QStringLiteral("/api/login")).isEmpty());
        QVERIFY(f.grab(QStringLiteral("auth_login_errors_light")));
    }

    void getOtpOnlyAtTenDigits()
    {
        PhoneAuthFixture f;
        f.backend.onJson("POST", "/api/otp-resend", envelope(200, Json::object(), QStringLiteral("OTP sent")));
        auto *login = new Login;
        f.open(login, QStringLiteral("Login"));
        login->setMode(1);
        // Nine digits, one short of what the button asks for.
        type(login->mobileField()->controller(), QStringLiteral("987654321"));
        QVERIFY(!login->otpButton()->isTappable());
        // Enter in the field is a second way to ask for a code, so it needs the same length check
        // as the button. The signal is emitted directly, and the short wait gives a request sent
        // by mistake time to be recorded.
        emit login->mobileField()->controller()->returnPressed();
        QTest::qWait(50);
        QVERIFY(f.backend.requestsTo(QStringLiteral("/api/otp-resend")).isEmpty());
        // keyClicks is used here and not type(), which would select the nine digits and overwrite
        // them. The 0 is added at the end: 987654321 becomes 9876543210, and the button comes
        // alive.
        QTest::keyClicks(login->mobileField()->controller(), QStringLiteral("0"));
        QVERIFY(login->otpButton()->isTappable());
        QVERIFY(f.grab(QStringLiteral("auth_login_otp_light")));
        login->otpButton()->click();
        QVERIFY(waitForRoute(f, QStringLiteral("VerifyOtp")));
        QCOMPARE_JSON(f.backend.requestsTo(QStringLiteral("/api/otp-resend"))[0].json(), Json({ { "mobile", "9876543210" } }));
    }

    // The whole path of a finished student: the fourth digit sends the code, the reply brings a
    // token and a user with a photo, and the app opens the signed-in root. What is kept on the
    // device is then compared key by key.
    void codeWithPhotoSignsInAndKeepsTheUserWithoutSecrets()
    {
        PhoneAuthFixture f;
        f.backend.onJson("POST", "/api/otp-verify", verifyReply(PhoneAuthFixture::userRecord(QStringLiteral("https://x/p.jpg"))));
        // The student's controller stores the profile it fetches once signed in; refused here, so the record
        // checked below is the one the code step wrote.
        f.backend.onJson("*", "/api/profile-get", Json::object(), 404);
        auto *screen = new VerifyOtp(QStringLiteral("9876543210"));
        f.open(screen, QStringLiteral("VerifyOtp"));
        screen->body()->boxes()->setFocus();
        QTest::keyClicks(screen->body()->boxes(), QStringLiteral("2468"));
        QVERIFY(waitForRoute(f, QStringLiteral("Dashborad")));
        // The button is never pressed; completing the four digits sends the code, and must do so
        // once.
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/otp-verify")).size(), 1);
        QCOMPARE_JSON(f.backend.requestsTo(QStringLiteral("/api/otp-verify"))[0].json(),
            Json({ { "mobile", "9876543210" }, { "otp", "2468" } }));
        QCOMPARE(f.token(), std::optional<QString>(QStringLiteral("tok-otp")));
        QCOMPARE(f.prefs->getString(QStringLiteral("setActive")), std::optional<QString>(QStringLiteral("yes")));
        const Json stored = Json::parse(f.prefs->getString(QStringLiteral("currentUser")).value_or(QString()).toStdString());
        QStringList keys;
        for (auto it = stored.begin(); it != stored.end(); ++it)
            keys << QString::fromStdString(it.key());
        // Names and order both count here. The reply's "status" and "data" are left out, so the
        // token is not copied into the preferences along with the user.
        QCOMPARE(keys, QStringList({ "status_code", "user", "message" }));
        keys.clear();
        for (auto it = stored["user"].begin(); it != stored["user"].end(); ++it)
            keys << QString::fromStdString(it.key());
        // The record from userRecord has 26 keys and 22 are kept: "password", "otp",
        // "show_password" and "remember_token" must be gone. The order is that of the stored form,
        // with "slug" before "name", though the server sent them the other way round. Keys whose
        // value is null, such as "fcm_token", stay.
        QCOMPARE(keys,
            QStringList({ "id", "slug", "name", "email", "mobile", "email_verified_at", "email_is_verified", "fcm_token",
                "profile", "city", "state", "gender", "dob", "app_version", "status", "is_staff", "address", "pin_code",
                "created_at", "updated_at", "otp_verify", "father_name" }));
        QVERIFY(f.waitForNotice(QStringLiteral("OTP verified")));
    }

    // An empty photo marks a profile that is not finished. The token is stored all the same, but
    // "currentUser" and "setActive" must stay unwritten, since the student has not reached the
    // signed-in root.
    void codeWithoutPhotoOpensCompleteProfileAndWritesNothing()
    {
        PhoneAuthFixture f;
        f.backend.onJson("POST", "/api/otp-verify", verifyReply(PhoneAuthFixture::userRecord(QString())));
        // The student's controller stores the profile it fetches; refused here, so only the code step could
        // write the records this test checks.
        f.backend.onJson("*", "/api/profile-get", Json::object(), 404);
        auto *screen = new VerifyOtp(QStringLiteral("9876543210"));
        f.open(screen, QStringLiteral("VerifyOtp"));
        // Setting the text sends the code just as typing does, so verification hangs on the text's
        // change and not on key events.
        screen->codeController()->setText(QStringLiteral("2468"));
        QVERIFY(waitForRoute(f, QStringLiteral("AuthProfile")));
        QCOMPARE(f.token(), std::optional<QString>(QStringLiteral("tok-otp")));
        QVERIFY(!f.prefs->contains(QStringLiteral("currentUser")));
        QVERIFY(!f.prefs->contains(QStringLiteral("setActive")));
    }

    void acceptedCodeWithoutTokenOrUserStoresNothing_data()
    {
        QTest::addColumn<bool>("withToken");
        QTest::newRow("no token") << false;
        QTest::newRow("no user") << true;
    }
    // The reply claims success in its status, code and message, yet half of what a sign-in needs
    // is absent. The screen must check both parts before it stores either, and show its own
    // "Invalid OTP" in place of the server's "OTP verified".
    void acceptedCodeWithoutTokenOrUserStoresNothing()
    {
        QFETCH(bool, withToken);
        PhoneAuthFixture f;
        // The false row pairs a full user with an empty token; the true row pairs the token "tok"
        // with no user. Each row therefore fails for one reason alone.
        Json reply = verifyReply(withToken ? Json(nullptr) : PhoneAuthFixture::userRecord(QStringLiteral("p.jpg")),
            withToken ? Json { { "token", "tok" } } : Json { { "token", "" } });
        // The key is removed altogether, so the reply has no "user" at all where verifyReply had
        // put a null.
        if (withToken)
            reply.erase("user");
        f.backend.onJson("POST", "/api/otp-verify", reply);
        auto *screen = new VerifyOtp(QStringLiteral("9876543210"));
        f.open(screen, QStringLiteral("VerifyOtp"));
        screen->codeController()->setText(QStringLiteral("2468"));
        QVERIFY(f.waitForNotice(QStringLiteral("Invalid OTP")));
        QCOMPARE(f.route(), QStringLiteral("VerifyOtp"));
        QVERIFY(!f.token());
        QVERIFY(!f.prefs->contains(QStringLiteral("currentUser")));
    }

    // A pasted code fills the boxes and is verified; a token the store refuses leaves neither the token
    // nor the user record, and the student stays on the code screen to try again.
    void pastedCodeIsVerifiedAndAFailedTokenWriteStoresNothing()
    {
        PhoneAuthFixture f;
        f.backend.onJson("POST", "/api/otp-verify", verifyReply(PhoneAuthFixture::userRecord(QStringLiteral("https://x/p.jpg"))));
        f.backend.onJson("*", "/api/profile-get", Json::object(), 404);
        auto *screen = new VerifyOtp(QStringLiteral("9876543210"));
        f.open(screen, QStringLiteral("VerifyOtp"));
        // Set once the screen is open and before the code goes in, so the write of the token is
        // the step that fails.
        f.store.failWith = QStringLiteral("The keyring is locked.");
        // The digits are picked out of the sentence around them: "Your code is 2468." leaves 2468
        // in the boxes.
        screen->body()->boxes()->pasteCode(QStringLiteral("Your code is 2468."));
        QCOMPARE(screen->codeController()->text(), QStringLiteral("2468"));
        QVERIFY(f.waitForNotice(QStringLiteral("The keyring is locked.")));
        // The server did accept this code; the sign-in failed afterwards, at the token write. The
        // user record and "setActive" must therefore wait until the token is stored.
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/otp-verify"))[0].json().value("otp", ""), std::string("2468"));
        QCOMPARE(f.route(), QStringLiteral("VerifyOtp"));
        // The store works again from here on, as the second half needs it to take a token.
        f.store.failWith.reset();
        QVERIFY(!f.token());
        QVERIFY(!f.prefs->contains(QStringLiteral("currentUser")));
        QVERIFY(!f.prefs->contains(QStringLiteral("setActive")));

        // Digits pasted one run after another continue the code; the clipboard works through the keys.
        screen->codeController()->clear();
        // Two digits are not yet a code, so they only fill the first boxes. The 57 pasted below
        // goes in after them, and the completed 1357 is what gets verified.
        screen->body()->boxes()->pasteCode(QStringLiteral("13"));
        QCOMPARE(screen->codeController()->text(), QStringLiteral("13"));
        QGuiApplication::clipboard()->setText(QStringLiteral("57"));
        screen->body()->boxes()->setFocus();
        QTest::keySequence(screen->body()->boxes(), QKeySequence::Paste);
        QVERIFY(waitForRoute(f, QStringLiteral("Dashborad")));
        // The list still holds the request for 2468 from the first half, hence last() and not the
        // first entry.
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/otp-verify")).last().json().value("otp", ""), std::string("1357"));
        QCOMPARE(f.token(), std::optional<QString>(QStringLiteral("tok-otp")));
        QVERIFY(f.prefs->contains(QStringLiteral("currentUser")));
    }

    // The code arrives from the message source while nobody types. Filling the boxes and handling
    // the delivery could each start a verification, so the request count at the end is what
    // matters.
    void autofilledCodeIsVerifiedOnce()
    {
        PhoneAuthFixture f;
        // The source has to exist before the screen does, because the screen begins to listen when
        // it opens; the count of 1 below relies on that.
        FakeSmsCodeSource sms;
        f.backend.on("POST", "/api/otp-verify",
            [] {
                FakeResponse response = FakeResponse::json(envelope(422, nullptr, QStringLiteral("Invalid OTP")));
                // The delay keeps the first request under way for 100 ms, the time in which a
                // second one for the same code would slip in.
                response.delay = std::chrono::milliseconds(100);
                return response;
            }());
        auto *screen = new VerifyOtp(QStringLiteral("9876543210"));
        f.open(screen, QStringLiteral("VerifyOtp"));
        QCOMPARE(sms.listenCount, 1);
        // Another length fills the boxes but is not verified.
        sms.deliver(QStringLiteral("24681"));
        QTest::qWait(50);
        QCOMPARE(screen->codeController()->text(), QStringLiteral("24681"));
        QVERIFY(!screen->body()->verifyButton()->isTappable());
        sms.deliver(QStringLiteral("2468"));
        QVERIFY(f.waitForNotice(QStringLiteral("Invalid OTP")));
        // Waits on after the notice, so that a late second request would still be counted.
        QTest::qWait(100);
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/otp-verify")).size(), 1);
    }

    void countdownStopsOnVerifyAndRestartsOnResend()
    {
        FakeClock clock;
        // The clock goes in before the fixture and the screen are built, so their timers start on
        // it. The inner block then ends the fixture, and the page with it, before the clock is
        // taken out again.
        clock.install();
        {
            PhoneAuthFixture f;
            f.backend.onJson("POST", "/api/otp-verify", envelope(422, nullptr, QStringLiteral("Invalid OTP")));
            f.backend.onJson("POST", "/api/otp-resend", envelope(200, Json::object(), QStringLiteral("Sent again")));
            auto *screen = new VerifyOtp(QStringLiteral("9876543210"));
            f.open(screen, QStringLiteral("VerifyOtp"));
            QCOMPARE(screen->secondsLeft(), 60);
            QVERIFY(screen->body()->resendTexts().contains(QStringLiteral("1:00")));
            // 20000 ms off a countdown of 60 seconds leaves 40, shown as 0:40; the full minute
            // above is shown as 1:00.
            clock.advance(20000);
            QCOMPARE(screen->secondsLeft(), 40);
            QVERIFY(screen->body()->resendTexts().contains(QStringLiteral("0:40")));
            QVERIFY(f.grab(QStringLiteral("auth_otp_light")));
            // The progress dialog settles on the app clock: time moves while we wait.
            auto pump = [&clock](const std::function<bool()> &done) {
                QElapsedTimer timer;
                timer.start();
                while (!done() && timer.elapsed() < 5000) {
                    clock.advance(20);
                    QTest::qWait(5);
                }
                return done();
            };
            // The fourth digit sends the code, and the countdown drops to 0 at once, before any
            // reply. After the refusal the student can therefore ask for a new code without
            // waiting out the 40 seconds.
            screen->codeController()->setText(QStringLiteral("1111"));
            QCOMPARE(screen->secondsLeft(), 0);
            QVERIFY(!screen->timerRunning());
            QVERIFY(pump([&f] { return f.notice() == QLatin1String("Invalid OTP"); }));
            QCOMPARE(screen->body()->resendTexts(), QStringList { QStringLiteral("Resend code") });
            // The call is left running, because its progress dialog needs the app clock to move;
            // the pump below drives it until the countdown stands at 60 again.
            screen->_resend();
            QVERIFY(pump([screen] { return screen->secondsLeft() == 60 && screen->timerRunning(); }));
            clock.advance(1000);
            QCOMPARE(screen->secondsLeft(), 59);
            QCOMPARE_JSON(f.backend.requestsTo(QStringLiteral("/api/otp-resend"))[0].json(), Json({ { "mobile", "9876543210" } }));
        }
        // Only now, with the fixture gone, is the clock detached; it is a local object and must
        // not stay installed past this function.
        Clock::setInstance(nullptr);
    }

    // Follows a password reset from the code to the refused change. The token from the code step
    // authorises the new password, and a 401 on that request ends the session: token and
    // preferences are cleared and the sign-in screen returns.
    void resetCodeOpensNewPasswordAndA401SignsOut()
    {
        PhoneAuthFixture f;
        // There is no user in this reply. The sign-in code screen refuses that, but the reset
        // needs the token alone.
        f.backend.onJson("POST", "/api/otp-verify", verifyReply(nullptr, Json { { "token", "tok-reset" } }));
        f.backend.onJson("POST", "/api/password-set", envelope(401, nullptr, QStringLiteral("Unauthenticated")), 401);
        // A preference unrelated to sign-in, there to show that signing out empties the
        // preferences and not only its own keys.
        f.prefs->setString(QStringLiteral("somePreference"), QStringLiteral("x"));
        auto *screen = new VerifyOtpForgotPassword(QStringLiteral("9876543210"));
        f.open(screen, QStringLiteral("VerifyOtpForgotPassword"));
        screen->codeController()->setText(QStringLiteral("2468"));
        QVERIFY(waitForRoute(f, QStringLiteral("CreatePassword")));
        QCOMPARE(f.token(), std::optional<QString>(QStringLiteral("tok-reset")));
        // The app itself opened this page after the code, so it is fetched from the fixture and
        // not created here.
        auto *create = f.page<CreatePassword>();
        QVERIFY(create);
        QVERIFY(f.grab(QStringLiteral("auth_new_password_light")));
        type(create->passwordField()->controller(), QStringLiteral("newpass12"));
        type(create->confirmField()->controller(), QStringLiteral("newpass12"));
        Notices::resetErrorMemory();
        finishOrThrow(create->_changePassword());
        QVERIFY(waitForRoute(f, QStringLiteral("Login")));
        // The header shows that the token was stored before the new password was sent, and that it
        // was still there for this request.
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/password-set"))[0].header("authorization"),
            QByteArray("Bearer tok-reset"));
        QVERIFY(!f.token());
        QVERIFY(!f.prefs->contains(QStringLiteral("somePreference")));
    }

    void registrationPushesTheCodeScreen()
    {
        PhoneAuthFixture f;
        f.backend.onJson("POST", "/api/register", envelope(200, Json::object()));
        auto *screen = new Register;
        f.open(screen, QStringLiteral("Register"));
        QVERIFY(f.grab(QStringLiteral("auth_register_light")));
        // The form is still empty, so this first call must end in a notice. The request list read
        // further down has the filled form as its first entry, which shows that nothing was sent
        // here.
        finishOrThrow(screen->_register());
        QVERIFY(f.waitForNotice(QStringLiteral("Enter your name")));
        // The outer blanks go, giving "Ravi", while the blank inside "pass word" is part of the
        // password and must reach the server.
        type(screen->nameField()->controller(), QStringLiteral(" Ravi "));
        type(screen->emailField()->controller(), QStringLiteral("ravi@x.test"));
        type(screen->mobileField()->controller(), QStringLiteral("912345678"));
        type(screen->passwordField()->controller(), QStringLiteral("pass word"));
        type(screen->confirmField()->controller(), QStringLiteral("pass word"));
        finishOrThrow(screen->_register());
        QVERIFY(waitForRoute(f, QStringLiteral("VerifyOtp")));
        QCOMPARE_JSON(f.backend.requestsTo(QStringLiteral("/api/register"))[0].json(),
            Json({ { "name", "Ravi" }, { "email", "ravi@x.test" }, { "mobile", "912345678" }, { "password", "pass word" } }));
        QVERIFY(f.waitForNotice(QStringLiteral("Registration successful")));
        // Two pages deep: the code screen lies on top of the form, so going back leads to the
        // registration again.
        QCOMPARE(f.nav->depth(), 2);
    }

    // "Show password" on registration is a Tab stop after its field, checked while the password shows.
    void showPasswordIsACheckableTabStop()
    {
        PhoneAuthFixture f;
        auto *screen = new Register;
        f.open(screen, QStringLiteral("Register"));
        // Keyboard focus exists only in an active window; without this wait focusWidget() could be
        // null and Tab would lead nowhere.
        f.root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.root.get()));
        QLineEdit *password = screen->passwordField()->controller();
        password->setFocus(Qt::TabFocusReason);
        QTest::keyClick(password, Qt::Key_Tab);
        auto *eye = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        QVERIFY(eye);
        QCOMPARE(eye->accessibleName(), QStringLiteral("Show password"));
        QVERIFY(eye->isCheckable() && !eye->isChecked());
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QTest::keyClick(eye, Qt::Key_Space);
        // The checked state tells whether the password shows, so the accessible name must stay
        // "Show password" in both states. A name that changed as well would make a screen reader
        // announce the opposite.
        QVERIFY(eye->isChecked());
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->accessibleName(), QStringLiteral("Show password"));
    }

    void completeProfileListsMissingItemsInOrder()
    {
        PhoneAuthFixture f;
        // Takes the place of the complete profile the fixture answers with: only the id is left,
        // so each item of the form is missing.
        f.backend.onJson("*", "/api/profile-get", envelope(200, Json { { "id", 7 } }));
        auto *screen = new AuthProfile;
        f.open(screen, QStringLiteral("AuthProfile"));
        // Gives the profile reply time to arrive, so the list is read from the loaded record.
        QTest::qWait(100);
        QCOMPARE(screen->missingItems(),
            QStringList({ "Profile Image", "Full Name", "Father's Name", "Email Id", "Mobile Number", "Date of Birth",
                "Gender", "Address", "Pin Code", "State", "City" }));
        // Five digits are present but one short, so the PIN code must still count as missing: the
        // check looks at the length, not just for an empty field.
        screen->findChild<QLineEdit *>(QStringLiteral("profilePinCode"))->setText(QStringLiteral("62500"));
        QVERIFY(screen->missingItems().contains(QStringLiteral("Pin Code")));
        // With items missing, saving must end in the dialog that names them, and no update may be
        // sent.
        finishOrThrow(screen->fetchUpdateProfile());
        QVERIFY(f.nav->isDialogOpen());
        QVERIFY(f.grab(QStringLiteral("auth_complete_profile_alert_light")));
        QVERIFY(f.backend.requestsTo(QStringLiteral("/api/profile-update")).isEmpty());
    }

    // The avatar follows the student's record when it changes after the screen opened.
    void completeProfileAvatarFollowsTheRecord()
    {
        PhoneAuthFixture f;
        f.backend.onJson("*", "/api/profile-get", envelope(200, Json { { "id", 7 } }));
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::green);
        f.backend.on("GET", QStringLiteral("/face.png"), FakeResponse::text(pngBytes(picture), 200, "image/png"));
        auto *screen = new AuthProfile;
        f.open(screen, QStringLiteral("AuthProfile"));
        auto *photo = screen->findChild<ProfilePhotoCircle *>();
        QVERIFY(photo);
        // The screen's own fetch has to be over first; its reply, which has no photo, could
        // otherwise arrive late and overwrite the record changed below.
        QTRY_VERIFY(f.backend.requestsTo(QStringLiteral("/api/profile-get")).size() == 1);
        QTest::qWait(50);
        QVERIFY(!photo->showsPicture());
        auto *user = ControllerRegistry::instance().find<UserController>();
        const Profile changed = Profile::fromJson(Json { { "id", 7 }, { "profile", f.backend.url(QStringLiteral("face.png")).toStdString() } });
        // Changes the shared record directly, with no call to the screen, so the picture can only
        // appear if the avatar watches the record.
        user->userProfile.update([&changed](std::optional<Profile> &value) { value = changed; });
        QTRY_VERIFY(photo->showsPicture());
    }

    // A lookup takes time and the student may go on typing, so a reply counts only if its PIN code
    // is still the one in the field. The backend holds the first reply back, which lets the test
    // change the field in between.
    void stalePinReplyIsDropped()
    {
        PhoneAuthFixture f;
        f.backend.onJson("*", "/api/profile-get", envelope(200, Json { { "id", 7 } }));
        FakeResponse held = FakeResponse::json(envelope(200, Json { { "city", "Madurai" }, { "state", "Tamil Nadu" } }));
        held.hold = true;
        f.backend.on("POST", "/api/pincode-lookup", held);
        auto *screen = new AuthProfile;
        f.open(screen, QStringLiteral("AuthProfile"));
        auto *pin = screen->findChild<QLineEdit *>(QStringLiteral("profilePinCode"));
        auto *city = screen->findChild<QLineEdit *>(QStringLiteral("profileCity"));
        pin->setText(QStringLiteral("625001"));
        // Waits until the request has really reached the backend; changing the field earlier would
        // not test a lookup under way.
        QTRY_COMPARE(f.backend.heldCount(), 1);
        QVERIFY(screen->pinLoading());
        // A second complete code while one runs is not looked up.
        pin->setText(QStringLiteral("625002"));
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/pincode-lookup")).size(), 1);
        // The reply for 625001 now meets a field that says 625002. The loading state must end, but
        // Madurai must not be filled in for the other code.
        f.backend.releaseHeld();
        QTRY_VERIFY(!screen->pinLoading());
        QCOMPARE(city->text(), QString());
        // The held code back in the field: the next reply fills.
        f.backend.onJson("POST", "/api/pincode-lookup",
            envelope(200, Json { { "city", "Madurai" }, { "state", "Tamil Nadu" } }));
        pin->setText(QStringLiteral("625001"));
        QTRY_COMPARE(city->text(), QStringLiteral("Madurai"));
        QCOMPARE(screen->findChild<QLineEdit *>(QStringLiteral("profileState"))->text(), QStringLiteral("Tamil Nadu"));
    }

    // The brand's tagline stays one line: narrower than its words it is drawn smaller, still as words.
    // Its style gives the size in points, so shrinking the pixel size (-1 then) drew a 1 px dash.
    void taglineShrinksToFitItsWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("430") << 430;
        QTest::newRow("320") << 320;
        QTest::newRow("240") << 240;
    }
    // Judges the drawn pixels, since the widget's size alone would not show whether the words can
    // be read. The window is as wide as the row says, and the tagline is found by its accessible
    // name.
    void taglineShrinksToFitItsWidth()
    {
        QFETCH(int, width);
        PhoneAuthFixture f(QSize(width, 812));
        f.open(new Login, QStringLiteral("Login"));
        QTest::qWait(50);
        QWidget *tagline = nullptr;
        for (QWidget *part : f.root->findChildren<QWidget *>()) {
            if (part->isVisible() && part->accessibleName() == QStringLiteral("Your uniform dream starts here."))
                tagline = part;
        }
        QVERIFY(tagline);
        const QImage shot = f.root->grab().toImage();
        // Widget coordinates are used directly as pixel positions in the picture, which holds at a
        // device pixel ratio of 1. The intersection keeps pixel() inside the image.
        const QRect box = QRect(tagline->mapTo(f.root.get(), QPoint()), tagline->size()).intersected(shot.rect());
        QVERIFY(!box.isEmpty());
        QList<int> grays;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x)
                grays << qGray(shot.pixel(x, y));
        }
        std::sort(grays.begin(), grays.end());
        // Letters cover the smaller part of the box, so the median gray is the background's,
        // whatever the theme's colour.
        const int background = grays.at(grays.size() / 2);
        QRect inked;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                // A pixel is ink when its gray is more than 60 from the background, lighter or
                // darker: on a background of 250, anything below 190. Faint edges of letters stay
                // out. The united rectangle grows to enclose all the ink.
                if (std::abs(qGray(shot.pixel(x, y)) - background) > 60)
                    inked |= QRect(x, y, 1, 1);
            }
        }
        // Words across most of the line, letters several pixels high.
        QVERIFY2(inked.width() > box.width() / 2, qPrintable(QString::number(inked.width())));
        QVERIFY2(inked.height() >= 10, qPrintable(QString::number(inked.height())));
    }

    void grabs_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Pictures for the eye, with few checks of their own. Some light names, such as
    // auth_login_errors_light, are also used by tests above; this slot runs last, so in a full run
    // its pictures replace theirs.
    void grabs()
    {
        QFETCH(bool, dark);
        // Without a folder grab() saves nothing and reports success, so the rows are skipped
        // openly and do not pass without having made a picture.
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR is not set");
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        {
            // The block ends the phone fixture, whose destructor puts back the screen size, theme
            // and layout, before the wide one below sets its own.
            PhoneAuthFixture f(QSize(375, 812), dark);
            f.open(new Login, QStringLiteral("Login"));
            QVERIFY(f.grab(QStringLiteral("auth_login") + suffix));
            auto *login = f.page<Login>();
            finishOrThrow(login->_login());
            QVERIFY(f.grab(QStringLiteral("auth_login_errors") + suffix));
            login->setMode(1);
            QVERIFY(f.grab(QStringLiteral("auth_login_otp") + suffix));
            f.open(new VerifyOtp(QStringLiteral("9876543210")), QStringLiteral("VerifyOtp"));
            QVERIFY(f.grab(QStringLiteral("auth_otp") + suffix));
            f.open(new Register, QStringLiteral("Register"));
            QVERIFY(f.grab(QStringLiteral("auth_register") + suffix));
            f.open(new ForgotPassword(new QLineEdit), QStringLiteral("ForgotPassword"));
            QVERIFY(f.grab(QStringLiteral("auth_forgot") + suffix));
            f.open(new CreatePassword, QStringLiteral("CreatePassword"));
            QVERIFY(f.grab(QStringLiteral("auth_new_password") + suffix));
            // Answers only the request of the page opened next. With name, gender and mobile
            // alone, the picture shows a form that is partly filled.
            f.backend.onJson("*", "/api/profile-get",
                envelope(200, Json { { "id", 7 }, { "name", "Asha Verma" }, { "gender", "female" }, { "mobile", "9876543210" } }));
            f.open(new AuthProfile, QStringLiteral("AuthProfile"));
            QVERIFY(f.grab(QStringLiteral("auth_complete_profile") + suffix));
        }
        if (!dark) {
            PhoneAuthFixture wide(QSize(1024, 640));
            wide.open(new Login, QStringLiteral("Login"));
            // At 1024 by 640 the sign-in frame must split into two panels by the window's width,
            // although the fixture has turned the desktop layout off.
            QVERIFY(wide.page<Login>()->frame()->showsTwoPanels());
            QVERIFY(wide.grab(QStringLiteral("auth_login_two_panels")));
            wide.open(new Register, QStringLiteral("Register"));
            QVERIFY(wide.grab(QStringLiteral("auth_register_two_panels")));
        }
    }
};

KESTOVAR_TEST(AuthScreensTest)
#include "auth_screens_test.moc"
