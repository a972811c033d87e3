/*
 * Tests the password gate in front of a protected online test: when it lets the student straight
 * through, how it reads the server's verdict, and how its dialog behaves while a request is under
 * way. Each case opens the gate through one helper, which hands back the dialog, or null when none
 * was shown, and records through a flag whether the test was opened. The verification cases are a
 * table of typed text and replies run through one test body.
 */
#include "online_tests_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/auth/desktop_input.h"
#include "app/desktop/online_tests/desktop_test_password_gate.h"
#include "app/widget/notices.h"
#include "platform/navigation/navigator.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

const QString kVerify = QStringLiteral("/api/test-series-password-verify");

// The callback writes through the opened pointer whenever the gate lets the student in, which can
// be long after this returns, so the flag must outlive the dialog. The short wait lets the dialog
// be built before it is looked up.
_DesktopTestPasswordDialog *openGate(OnlineTestsFixture &f, bool *opened, bool isProtected = true, qint64 testId = 21)
{
    DesktopTestPasswordGate::openIfAllowed(
        [opened] { *opened = true; }, isProtected, testId, QStringLiteral("Weekend Mock"));
    QTest::qWait(20);
    return f.root->findChild<_DesktopTestPasswordDialog *>();
}

} // namespace

class PasswordGateTest : public QObject
{
    Q_OBJECT
private slots:
    void unprotectedOpensAtOnce()
    {
        OnlineTestsFixture f;
        bool opened = false;
        QVERIFY(!openGate(f, &opened, false));
        QVERIFY(opened);
        // Reset, or the second case would pass on the result of the first.
        opened = false;
        // A test id of 0 opens without a dialog even though the test is marked as protected.
        QVERIFY(!openGate(f, &opened, true, 0));
        QVERIFY(opened);
    }

    void verification_data()
    {
        // The HTTP status and the status_code inside the reply are set apart, because the rows
        // differ in which of them decides. The sent column tells whether a request should reach
        // the backend at all.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("opens");
        // Three blanks count as no password: the notice comes from the dialog itself and the
        // prepared reply is not used.
        QTest::newRow("blank") << "   " << 200 << QByteArray() << false << "Please enter test password" << false;
        // The blanks around the password are there on purpose: the request must carry "open
        // sesame" without them.
        QTest::newRow("verified yes") << " open sesame " << 200
                                      << QByteArray("{\"status_code\":200,\"data\":{\"verified\":\"yes\"}}") << true
                                      << "Password verified" << true;
        // The status as text and the verdict as the number 1 must be accepted just like 200 and
        // "yes".
        QTest::newRow("verified 1, status text")
            << "pw" << 200 << QByteArray("{\"status_code\":\"200\",\"data\":{\"verified\":1}}") << true
            << "Password verified" << true;
        // Both statuses say success, yet the verdict inside data refuses; the server's own message
        // is then shown.
        QTest::newRow("not verified")
            << "pw" << 200 << QByteArray("{\"status_code\":200,\"data\":{\"verified\":false},\"message\":\"Wrong\"}")
            << true << "Wrong" << false;
        // With no message in the reply a fixed text takes its place.
        QTest::newRow("refused without message") << "pw" << 200 << QByteArray("{\"status_code\":422,\"data\":{}}")
                                                 << true << "Invalid test password" << false;
        // A web page is no refusal of the password: it says the reply could not be read.
        QTest::newRow("not json") << "pw" << 200 << QByteArray("<html>nope</html>") << true
                                  << "Something went wrong while reading the server response." << false;
        // Without a status_code the HTTP status decides, so 403 refuses even though the data says
        // verified.
        QTest::newRow("status missing, http 403")
            << "pw" << 403 << QByteArray("{\"message\":\"Locked\",\"data\":{\"verified\":true}}") << true << "Locked"
            << false;
    }
    void verification()
    {
        QFETCH(QString, typed);
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, reply);
        QFETCH(bool, sent);
        QFETCH(QString, toast);
        QFETCH(bool, opens);
        OnlineTestsFixture f;
        f.backend.on("POST", kVerify, FakeResponse::text(reply, httpStatus, "application/json"));
        bool opened = false;
        _DesktopTestPasswordDialog *dialog = openGate(f, &opened);
        QVERIFY(dialog);
        QVERIFY(findByText(dialog, QStringLiteral("Weekend Mock")));
        QVERIFY(dialog->field()->field()->hasFocus());
        QCOMPARE(dialog->field()->field()->echoMode(), QLineEdit::Password);
        QTest::keyClicks(dialog->field()->field(), typed);
        QTest::keyClick(dialog->field()->field(), Qt::Key_Return);
        QVERIFY(f.waitForNotice(toast));
        // Retried because the callback may run a little after the notice has appeared.
        QTRY_COMPARE(opened, opens);
        const QList<RecordedRequest> requests = f.backend.requestsTo(kVerify);
        QCOMPARE(requests.size(), sent ? 1 : 0);
        // The id 21 is the default of openGate, and the password is compared in its trimmed form,
        // while the field itself must keep the text as typed.
        if (sent)
            QVERIFY(requests.first().json()
                == (Json { { "test_series_id", 21 }, { "password", typed.trimmed().toStdString() } }));
        if (!opens) {
            // Still open, the text kept, ready for another try.
            QVERIFY(f.root->findChild<_DesktopTestPasswordDialog *>());
            QCOMPARE(dialog->field()->text(), typed);
            QVERIFY(dialog->unlockButton()->isEnabled());
        }
    }

    void oneRequestAtATimeAndCancel()
    {
        OnlineTestsFixture f;
        // A held reply keeps the request unanswered until it is released, which freezes the dialog
        // in its busy state for the checks in between.
        FakeResponse held = FakeResponse::json(Json { { "status_code", 422 }, { "message", "Wrong" } });
        held.hold = true;
        f.backend.on("POST", kVerify, held);
        bool opened = false;
        _DesktopTestPasswordDialog *dialog = openGate(f, &opened);
        QTest::keyClicks(dialog->field()->field(), QStringLiteral("pw"));
        // Two presses of Return and a click ask three times in a row; the first must block the
        // others until its reply has come.
        QTest::keyClick(dialog->field()->field(), Qt::Key_Return);
        QTest::keyClick(dialog->field()->field(), Qt::Key_Return);
        dialog->unlockButton()->click();
        QTRY_COMPARE(f.backend.heldCount(), 1);
        QVERIFY(!dialog->cancelButton()->isEnabled());
        // Gives a second request time to arrive, so that the count of one means it was not sent
        // and not merely late.
        QTest::qWait(50);
        QCOMPARE(f.backend.requestsTo(kVerify).size(), 1);
        f.backend.releaseHeld();
        QTRY_VERIFY(dialog->cancelButton()->isEnabled());
        // The show button is one checkable stop whose name stays put; checked, it reveals the text.
        auto *eye = dialog->findChild<QToolButton *>(QStringLiteral("testPasswordEye"));
        QVERIFY(eye->focusPolicy() & Qt::TabFocus);
        QVERIFY(eye->isCheckable() && !eye->isChecked());
        QCOMPARE(eye->accessibleName(), QStringLiteral("Show password"));
        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(dialog->field()->field()->echoMode(), QLineEdit::Normal);
        QVERIFY(eye->isChecked());
        QCOMPARE(eye->accessibleName(), QStringLiteral("Show password"));
        QCOMPARE(eye->toolTip(), QStringLiteral("Hide password"));
        // The space key must toggle the button back just as the mouse did, hiding the text again.
        QTest::keyClick(eye, Qt::Key_Space);
        QVERIFY(!eye->isChecked());
        QCOMPARE(dialog->field()->field()->echoMode(), QLineEdit::Password);
        dialog->cancelButton()->click();
        // Closing may take a moment, so either sign will do: the dialog object is gone, or the
        // navigator no longer counts a dialog as open.
        QTRY_VERIFY(!f.root->findChild<_DesktopTestPasswordDialog *>() || !f.nav->isDialogOpen());
        QTest::qWait(20);
        QVERIFY(!opened);
    }
};

KESTOVAR_TEST(PasswordGateTest)
#include "password_gate_test.moc"
