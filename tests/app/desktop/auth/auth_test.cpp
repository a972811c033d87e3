/*
 * Drives the desktop sign-in screen and its one-time-code and password-reset dialogs against a
 * fake backend, then checks notices, routes, request bodies and the stored token. Each widget test
 * builds its own ShellFixture, sets the backend's replies and then opens the screen through
 * openLogin(); the dialogs are reached from there through openDialog(). Tests that hold a token
 * for the run also clear SecureStorageService on the way out, since that state is not part of the
 * fixture.
 */
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/auth/auth_dialogs.h"
#include "app/desktop/auth/auth_reply.h"
#include "app/desktop/auth/desktop_input.h"
#include "app/desktop/auth/desktop_login_screen.h"
#include "app/restapi/token_source.h"
#include "app/services/secure_storage_service.h"
#include "app/widget/notices.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

namespace {

// Returns the screen as its own type, so tests can reach its inputs directly instead of looking
// them up by object name.
DesktopLoginScreen *openLogin(ShellFixture &f)
{
    auto *screen = new DesktopLoginScreen;
    f.show(screen, QStringLiteral("/DesktopLoginScreen"));
    return screen;
}

// The login screen must already be open, since the button is looked up under the root. The dialog
// is then found by its type, so T needs Q_OBJECT, and the result is null if no such dialog has
// appeared after the short wait.
template <typename T> T *openDialog(ShellFixture &f, const QString &button)
{
    clickWidget(f.root->findChild<QPushButton *>(button));
    QTest::qWait(10);
    return f.root->findChild<T *>();
}

} // namespace

class AuthTest : public QObject
{
    Q_OBJECT
private slots:
    // The last label takes two to four characters: "in" passes with two, "c" fails with one and
    // "comme" with five. Before the @ only word characters, dots and hyphens count, so "asha+1"
    // fails on its plus sign.
    void emailPatternIsValidAndStrict_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "asha.r-k@mail.example.in" << true;
        QTest::newRow("single-letter last label") << "asha@mail.c" << false;
        QTest::newRow("five-letter last label") << "asha@mail.comme" << false;
        QTest::newRow("no dot after @") << "asha@mail" << false;
        QTest::newRow("plus before @") << "asha+1@mail.com" << false;
    }
    void emailPatternIsValidAndStrict()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        // This literal is the test's own and is only checked to compile, because an invalid
        // QRegularExpression matches nothing and would look like a strict one. The rows themselves
        // exercise validEmail().
        QVERIFY(QRegularExpression(QStringLiteral("^[\\w.-]+@([\\w-]+\\.)+[\\w-]{2,4}$")).isValid());
        QCOMPARE(AuthRules::validEmail(address), valid);
    }

    // The requests column separates the two kinds of failure: 0 for input the form turns down
    // itself, 1 for input that is sent and fails on the reply.
    void signInFailures_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("requests");
        // Rows that expect no request still need a value in the reply column; this empty body
        // stands there and is not meant to be served.
        const QByteArray none;
        QTest::newRow("both empty") << ""
                                    << "" << none << "Please enter email or mobile number" << 0;
        // Three spaces count as no password, so the check has to look at the trimmed text.
        QTest::newRow("blank password") << "asha@mail.com"
                                        << "   " << none << "Please enter password" << 0;
        QTest::newRow("bad e-mail") << "asha+1@mail.com"
                                    << "secret" << none << "Please enter a valid email address" << 0;
        // The space sits inside the number, where trimming the ends does not remove it, so the ten
        // digits are still refused.
        QTest::newRow("space in number") << "98765 43210"
                                         << "secret" << none << "Please enter a valid 10-digit mobile number" << 0;
        // The prefix is not stripped: the text holds twelve digits and a plus sign, and is refused
        // as it stands.
        QTest::newRow("country prefix") << "+919876543210"
                                        << "secret" << none << "Please enter a valid 10-digit mobile number" << 0;
        QTest::newRow("refused") << "9876543210"
                                 << "secret"
                                 << QByteArray(
                                        "{\"status\":false,\"status_code\":401,\"message\":\"Invalid credentials\"}")
                                 << "Invalid credentials" << 1;
        QTest::newRow("200 without token")
            << "9876543210"
            << "secret" << QByteArray("{\"status\":true,\"status_code\":200,\"data\":{}}")
            << "Sign-in failed. Please try again." << 1;
        // A success's own message is never shown as the failure (it would read "Success" in red).
        QTest::newRow("200 with empty token")
            << "9876543210"
            << "secret"
            << QByteArray("{\"status\":true,\"status_code\":200,\"message\":\"Success\",\"data\":{\"token\":\"\"}}")
            << "Sign-in failed. Please try again." << 1;
        // The token is present but is a number, which must end in a notice of its own instead of
        // being turned into the text "123".
        QTest::newRow("token not text") << "9876543210"
                                        << "secret" << QByteArray("{\"status_code\":200,\"data\":{\"token\":123}}")
                                        << "An error occurred: The server's token is not text." << 1;
    }
    void signInFailures()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, password);
        QFETCH(QByteArray, reply);
        QFETCH(QString, notice);
        QFETCH(int, requests);
        ShellFixture f;
        // The HTTP status is 200 for every row. In the "refused" row the 401 is only in the body's
        // status_code, so the failure has to be read from the envelope and not from the transport.
        f.backend.on("POST", "/api/login", FakeResponse::text(reply, 200, "application/json"));
        auto *screen = openLogin(f);
        screen->identifierInput()->field()->setText(identifier);
        screen->passwordInput()->field()->setText(password);
        clickWidget(f.root->findChild<QPushButton *>(QStringLiteral("signInButton")));
        QVERIFY(f.waitForNotice(notice));
        // Counted after the notice has appeared, when the attempt has run its course.
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/login")).size(), requests);
        QCOMPARE(f.token(), std::nullopt);
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("/DesktopLoginScreen"));
        // The form keeps what was typed.
        QCOMPARE(screen->identifierInput()->text(), identifier);
    }

    // A token for this run must work without being saved, so the test looks at it from three
    // sides: the store has no entries, the profile request carries the token, and
    // TokenSource::read() returns it.
    void untickedKeepMeSignedInHoldsTheTokenForThisRunOnly()
    {
        ShellFixture f;
        f.routePriming();
        f.backend.onJson(
            "POST", "/api/login", envelope(200, Json { { "token", "tok-run" } }, QStringLiteral("Welcome back!")));
        // The held token would otherwise carry over into later tests. A guard is used because a
        // failing QCOMPARE returns from the function at once and would skip cleanup written at the
        // end.
        const auto forget = qScopeGuard([] {
            runTask([]() -> QCoro::Task<bool> {
                auto clearAllTask = SecureStorageService::clearAll();
                co_await std::move(clearAllTask);
                co_return true;
            }());
        });
        auto *screen = openLogin(f);
        screen->identifierInput()->field()->setText(QStringLiteral("9876543210"));
        screen->passwordInput()->field()->setText(QStringLiteral("secret"));
        auto *keep = f.root->findChild<QCheckBox *>(QStringLiteral("keepSignedIn"));
        // The box starts ticked, so one click unticks it. Checking this first keeps a changed
        // default from silently turning the test into its opposite.
        QVERIFY(keep && keep->isChecked());
        clickWidget(keep);
        QVERIFY(!keep->isChecked());
        clickWidget(f.root->findChild<QPushButton *>(QStringLiteral("signInButton")));
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("/DesktopShell"));
        // Nothing reaches the keyring, so the next start opens sign-in; this run still uses the token.
        QCOMPARE(f.token(), std::nullopt);
        QVERIFY(f.store.entries.isEmpty());
        const auto profiles = f.backend.requestsTo(QStringLiteral("/api/profile-get"));
        QVERIFY(!profiles.isEmpty());
        QCOMPARE(profiles.last().header("Authorization"), QByteArray("Bearer tok-run"));
        // The result has two layers: held tells whether the read gave a result at all, and *held
        // is the optional token inside it.
        const auto held = runTask(TokenSource::read());
        QVERIFY(held);
        QCOMPARE(*held, std::optional<QString>(QStringLiteral("tok-run")));
    }

    // A keyring that refuses the token: the student stays on sign-in with a notice that stays until
    // dismissed and says what to do; unticking "Keep me signed in" then signs in for this run.
    void lockedKeyringSaysTheSignInWasNotSaved()
    {
        ShellFixture f;
        f.routePriming();
        f.backend.onJson(
            "POST", "/api/login", envelope(200, Json { { "token", "tok-2" } }, QStringLiteral("Welcome back!")));
        // The guard is declared after f, so it runs while f still exists. It lifts the refusal
        // first, so that clearAll() does not run into the same failing store.
        const auto forget = qScopeGuard([&f] {
            f.store.failWith.reset();
            runTask([]() -> QCoro::Task<bool> {
                auto clearAllTask = SecureStorageService::clearAll();
                co_await std::move(clearAllTask);
                co_return true;
            }());
        });
        // Set before the click, so the login request itself succeeds and the failure comes only
        // when the token is to be stored.
        f.store.failWith = QStringLiteral("The collection is locked.");
        auto *screen = openLogin(f);
        screen->identifierInput()->field()->setText(QStringLiteral("9876543210"));
        screen->passwordInput()->field()->setText(QStringLiteral("secret"));
        auto *signIn = f.root->findChild<QPushButton *>(QStringLiteral("signInButton"));
        clickWidget(signIn);
        QTRY_COMPARE(f.noticeTitle(), QStringLiteral("Sign-in not saved"));
        QVERIFY(f.notice().contains(QStringLiteral("Unlock your keyring")));
        QVERIFY(f.notice().contains(QStringLiteral("Keep me signed in")));
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("/DesktopLoginScreen"));
        // A progress display left open would cover the form that the student now has to use.
        QVERIFY(!Notices::isProgressOpen());
        // A notice with an action stays until the student acts on it.
        QVERIFY(f.messenger->currentAction());

        // The typed number and password are still in the form, and failWith is still set. Reaching
        // the shell therefore shows that the unticked path does not depend on the keyring.
        clickWidget(f.root->findChild<QCheckBox *>(QStringLiteral("keepSignedIn")));
        clickWidget(signIn);
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("/DesktopShell"));
        // One request for each press: the token from the first reply is not reused, and the second
        // press signs in afresh.
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/login")).size(), 2);
    }

    void signInStoresTheTokenAndOpensTheShell()
    {
        ShellFixture f;
        f.routePriming();
        f.backend.onJson(
            "POST", "/api/login", envelope(200, Json { { "token", "tok-1" } }, QStringLiteral("Welcome back!")));
        auto *screen = openLogin(f);
        // Both fields are given outer spaces, and the request body checked below has neither: "
        // 9876543210 " is sent as "9876543210" and " secret " as "secret".
        screen->identifierInput()->field()->setText(QStringLiteral("  9876543210 "));
        screen->passwordInput()->field()->setText(QStringLiteral(" secret "));
        auto *signIn = f.root->findChild<QPushButton *>(QStringLiteral("signInButton"));
        // A double click sends one request.
        signIn->click();
        // The test does not return to the event loop between the clicks, so the second one comes
        // while the first sign-in is still under way.
        signIn->click();
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("/DesktopShell"));
        const auto logins = f.backend.requestsTo(QStringLiteral("/api/login"));
        QCOMPARE(logins.size(), 1);
        QVERIFY(logins[0].json() == (Json { { "mobile", "9876543210" }, { "password", "secret" } }));
        QCOMPARE(f.token(), std::optional<QString>(QStringLiteral("tok-1")));
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/profile-get")).isEmpty(), false);
    }

    void passwordEyeAndLayoutThresholds()
    {
        ShellFixture f;
        auto *screen = openLogin(f);
        auto *eye = f.root->findChild<QToolButton *>(QStringLiteral("passwordEye"));
        QCOMPARE(eye->toolTip(), QStringLiteral("Show password"));
        // A checkable Tab stop of one name; its state says whether the password shows.
        QVERIFY(eye->focusPolicy() & Qt::TabFocus);
        QVERIFY(eye->isCheckable() && !eye->isChecked());
        QCOMPARE(eye->accessibleName(), QStringLiteral("Show password"));
        QCOMPARE(screen->passwordInput()->field()->echoMode(), QLineEdit::Password);
        eye->click();
        QCOMPARE(eye->toolTip(), QStringLiteral("Hide password"));
        QVERIFY(eye->isChecked());
        QCOMPARE(eye->accessibleName(), QStringLiteral("Show password"));
        QCOMPARE(screen->passwordInput()->field()->echoMode(), QLineEdit::Normal);
        screen->passwordInput()->field()->setText(QStringLiteral("kept"));
        // The sizes lie on either side of the limit: at 960x600 both layouts are on, and one pixel
        // less each way, 959x599, drops the two panels. The text set just before must survive that
        // switch.
        screen->resize(960, 600);
        QVERIFY(screen->showsTwoPanels());
        QVERIFY(screen->showsTallBrand());
        screen->resize(959, 599);
        QVERIFY(!screen->showsTwoPanels());
        QCOMPARE(screen->passwordInput()->text(), QStringLiteral("kept"));
    }

    void otpSignIn()
    {
        ShellFixture f;
        f.routePriming();
        f.backend.onJson("POST", "/api/otp-resend", envelope(200, nullptr, QStringLiteral("OTP sent to your mobile")));
        f.backend.onJson("POST", "/api/otp-verify", envelope(200, Json { { "token", "tok-otp" } }));
        openLogin(f);
        auto *dialog = openDialog<DesktopOtpLoginDialog>(f, QStringLiteral("otpButton"));
        QVERIFY(dialog);
        QLineEdit *mobile = dialog->mobileInput()->field();
        // Typed key by key so that the field filters as it does for a user. The "a" is dropped,
        // and of the twelve digits left the last two find no room.
        QTest::keyClicks(mobile, QStringLiteral("98a7654321099"));
        QCOMPARE(mobile->text(), QStringLiteral("9876543210")); // digits only, at most 10
        // Nine digits, one short, must be stopped before any code is asked for.
        mobile->setText(QStringLiteral("987654321"));
        dialog->primaryButton()->click();
        QVERIFY(f.waitForNotice(QStringLiteral("Please enter a valid 10-digit mobile number")));
        mobile->setText(QStringLiteral("9876543210"));
        dialog->primaryButton()->click();
        // The primary button changes its job here: until the code is sent it asks for one, and
        // afterwards it verifies. The next click must not come before this state is reached.
        QTRY_VERIFY(dialog->codeSent());
        QVERIFY(f.waitForNotice(QStringLiteral("OTP sent to your mobile")));
        QVERIFY(
            f.backend.requestsTo(QStringLiteral("/api/otp-resend"))[0].json() == (Json { { "mobile", "9876543210" } }));
        QCOMPARE(dialog->primaryButton()->text(), QStringLiteral("Verify and Login"));
        // Pressed with the code still empty, so the dialog must answer with a notice and store
        // nothing.
        dialog->primaryButton()->click();
        QVERIFY(f.waitForNotice(QStringLiteral("Please enter OTP")));
        QCOMPARE(f.token(), std::nullopt);
        dialog->codeInput()->field()->setText(QStringLiteral("4321"));
        QTest::keyClick(dialog->codeInput()->field(), Qt::Key_Return); // Enter submits like the button
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("/DesktopShell"));
        QVERIFY(f.backend.requestsTo(QStringLiteral("/api/otp-verify"))[0].json()
            == (Json { { "mobile", "9876543210" }, { "otp", "4321" } }));
        QCOMPARE(f.token(), std::optional<QString>(QStringLiteral("tok-otp")));
    }

    void otpRefusalsUseTheirFallbacks()
    {
        ShellFixture f;
        // Neither reply is given a message, unlike in otpSignIn(), so the notices expected below
        // are the dialog's own wording for success and for refusal.
        f.backend.onJson("POST", "/api/otp-resend", envelope(200));
        f.backend.onJson("POST", "/api/otp-verify", envelope(422));
        openLogin(f);
        auto *dialog = openDialog<DesktopOtpLoginDialog>(f, QStringLiteral("otpButton"));
        dialog->mobileInput()->field()->setText(QStringLiteral("9876543210"));
        dialog->primaryButton()->click();
        QVERIFY(f.waitForNotice(QStringLiteral("OTP sent successfully")));
        dialog->codeInput()->field()->setText(QStringLiteral("1"));
        // The number can still be edited after the code was sent, so it is checked again before
        // verifying. Five digits are refused here, with a different text from the one used when
        // asking for a code.
        dialog->mobileInput()->field()->setText(QStringLiteral("98765"));
        dialog->primaryButton()->click();
        QVERIFY(f.waitForNotice(QStringLiteral("Please enter a valid mobile number")));
        dialog->mobileInput()->field()->setText(QStringLiteral("9876543210"));
        dialog->primaryButton()->click();
        QVERIFY(f.waitForNotice(QStringLiteral("Invalid OTP")));
        // A refused code must leave the dialog open and ready for another try, not closed or stuck
        // as busy.
        QVERIFY(dialog->isOpen());
        QVERIFY(!dialog->isBusy());
        dialog->closeButton()->click();
        QTRY_VERIFY(!f.nav->isDialogOpen());
        QCOMPARE(f.token(), std::nullopt);
    }

    // The verify step yields a token that is stored only to authorise the password change. The
    // test follows it through its short life: stored at step 2, sent with /api/password-set, and
    // gone once the dialog has closed.
    void passwordResetLeavesNoToken()
    {
        ShellFixture f;
        f.backend.onJson("POST", "/api/otp-resend", envelope(200, nullptr, QStringLiteral("Reset OTP sent")));
        f.backend.onJson("POST", "/api/otp-verify", envelope(200, Json { { "token", "tok-reset" } }));
        f.backend.onJson("POST", "/api/password-set", envelope(200));
        openLogin(f);
        auto *dialog = openDialog<DesktopForgotPasswordDialog>(f, QStringLiteral("forgotPassword"));
        QVERIFY(dialog);
        dialog->mobileInput()->field()->setText(QStringLiteral("9876543210"));
        dialog->primaryButton()->click();
        QTRY_COMPARE(dialog->step(), 1);
        // The extra "type" field tells a reset apart from a one-time-code sign-in, which sends the
        // mobile number alone to the same address.
        QVERIFY(f.backend.requestsTo(QStringLiteral("/api/otp-resend"))[0].json()
            == (Json { { "mobile", "9876543210" }, { "type", "forgot" } }));
        dialog->codeInput()->field()->setText(QStringLiteral("777"));
        dialog->primaryButton()->click();
        QTRY_COMPARE(dialog->step(), 2);
        QCOMPARE(f.token(), std::optional<QString>(QStringLiteral("tok-reset")));
        // The text is nine characters long but only five once trimmed, below the minimum of six.
        // The confirmation equals the trimmed text, so length is the only thing left to refuse.
        dialog->passwordInput()->field()->setText(QStringLiteral("  12345  "));
        dialog->confirmInput()->field()->setText(QStringLiteral("12345"));
        dialog->primaryButton()->click();
        QVERIFY(f.waitForNotice(QStringLiteral("Password must be at least 6 characters")));
        // Trimmed, this has seven characters and passes the length check, which lets the
        // comparison with "secret2" be reached.
        dialog->passwordInput()->field()->setText(QStringLiteral(" secret1 "));
        dialog->confirmInput()->field()->setText(QStringLiteral("secret2"));
        dialog->primaryButton()->click();
        QVERIFY(f.waitForNotice(QStringLiteral("Passwords do not match")));
        dialog->confirmInput()->field()->setText(QStringLiteral("secret1"));
        dialog->primaryButton()->click();
        QVERIFY(f.waitForNotice(QStringLiteral("Password updated successfully")));
        QTRY_VERIFY(!f.nav->isDialogOpen());
        const auto sets = f.backend.requestsTo(QStringLiteral("/api/password-set"));
        // The two refused attempts sent nothing; only the matching pair reached the backend, and
        // without its outer spaces.
        QCOMPARE(sets.size(), 1);
        QVERIFY(sets[0].json() == (Json { { "password", "secret1" } }));
        QCOMPARE(sets[0].header("authorization"), QByteArray("Bearer tok-reset"));
        // The student signs in with the new password; a restart must not open the shell.
        QTRY_COMPARE(f.token(), std::nullopt);
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("/DesktopLoginScreen"));
    }
};

KESTOVAR_TEST(AuthTest)

#include "auth_test.moc"
