// The sign-in screen and its dialogs walked the way a screen reader walks them: every pressable has a
// name and an action, and no button is a mere picture.

#include "a11y_walk.h"
#include "desktop_grab_scope.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/auth/desktop_login_screen.h"
#include "layout_checks.h"

#include <QPushButton>
#include <QTest>

class SignInA11ySweepTest : public QObject
{
    Q_OBJECT
private slots:
    void signInHasNoFaults_data()
    {
        QTest::addColumn<QString>("dialogButton");
        QTest::newRow("sign-in") << QString();
        QTest::newRow("forgot password") << QStringLiteral("forgotPassword");
        QTest::newRow("one-time code") << QStringLiteral("otpButton");
    }
    void signInHasNoFaults()
    {
        QFETCH(QString, dialogButton);
        ShellFixture f;
        DesktopGrabScope dressed(f.root.get());
        f.show(new DesktopLoginScreen, QStringLiteral("/DesktopLoginScreen"));
        if (!dialogButton.isEmpty()) {
            clickWidget(f.root->findChild<QPushButton *>(dialogButton));
            QTRY_VERIFY(f.nav->isDialogOpen());
        }
        QVERIFY(LayoutChecks::settle(f.root.get()));
        const QStringList faults = a11yFaults(f.root.get());
        QVERIFY2(faults.isEmpty(), qPrintable(QLatin1Char('\n') + faults.join(QLatin1Char('\n'))));
    }
};

KESTOVAR_TEST(SignInA11ySweepTest)
#include "a11y_sweep_test.moc"
