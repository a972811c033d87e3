// Content kept from before while its reload fails carries a lasting strip with Retry (never only a
// notice), and what a Retry brings back reaches every place that shows it: the phone notifications
// reopened while the academy fails, and the desktop shell's name after a failed start.

#include "desktop_grab_scope.h"
#include "layout_checks.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/kit/desktop_net_image.h"
#include "app/desktop/shell/desktop_shell.h"
#include "app/screen/notification/notification_page.h"
#include "app/theme/lms_theme.h"
#include "platform/display/screen_scale.h"

#include <QAbstractButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>

namespace {

const QByteArray kWebPage = "<!DOCTYPE html><html><body><h1>Sign in to the network</h1></body></html>";

// An address on loopback where nothing listens: every request is refused.
QString refusingApiBase()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/api/").arg(port);
}

QWidget *shownFailure(const QWidget *root)
{
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (widget->property("loadFailure").toBool() && widget->isVisible())
            return widget;
    }
    return nullptr;
}

bool retry(const QWidget *root)
{
    const QWidget *failure = shownFailure(root);
    if (!failure)
        return false;
    for (QAbstractButton *button : failure->findChildren<QAbstractButton *>()) {
        if (button->isVisible()
            && (button->text() == QLatin1String("Retry") || button->accessibleName() == QLatin1String("Retry"))) {
            button->click();
            return true;
        }
    }
    return false;
}

bool shows(const QWidget *root, const QString &text)
{
    return visibleTexts(root).contains(text);
}

void saveGrab(QWidget *root, const QString &name)
{
    if (grabFolder().isEmpty())
        return;
    QVERIFY(LayoutChecks::settleForPicture(root));
    QVERIFY(root->grab().save(grabFolder() + QStringLiteral("/stale_") + name + QStringLiteral(".png")));
}

} // namespace

class StaleContentTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { LmsTheme::setActive(LmsTheme::light()); }

    // The notifications open once well; reopened while the academy is unreachable, then answers a
    // web page, they keep the list under a strip with Retry; each Retry asks again, and the good
    // answer takes the strip away.
    void phoneNotificationsKeepTheListWithAStrip_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void phoneNotificationsKeepTheListWithAStrip()
    {
        QFETCH(bool, dark);
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        const QSize previous = ScreenScale::instance().screenSize();
        const auto restore = qScopeGuard([previous] { ScreenScale::instance().setScreenSize(previous); });
        ScreenScale::instance().setScreenSize(QSize(375, 812));
        f.root->resize(375, 812);
        LmsTheme::setActive(dark ? LmsTheme::dark() : LmsTheme::light());
        LmsTheme::applyTo(f.root.get(), dark ? LmsTheme::dark() : LmsTheme::light());
        const auto routes = [&f] {
            f.backend.onJson("GET", "/api/notification-get",
                envelope(200,
                    Json { { "data",
                               Json::array({ Json {
                                   { "id", 3 }, { "title", "Results are out" }, { "short_desc", "See them" } } }) },
                        { "next_page_url", nullptr } },
                    QStringLiteral("ok")));
        };
        routes();
        const QByteArray apiBase = f.backend.apiBase().toUtf8();
        f.show(new QWidget, QStringLiteral("home"));
        f.show(new NotificationPage, QStringLiteral("notifications"));
        QTRY_VERIFY(shows(f.root.get(), QStringLiteral("Results are out")));
        QVERIFY(f.nav->back());

        qputenv("KESTOVAR_API_BASE", refusingApiBase().toUtf8());
        const auto restoreBase = qScopeGuard([apiBase] { qputenv("KESTOVAR_API_BASE", apiBase); });
        f.show(new NotificationPage, QStringLiteral("notifications"));
        QTRY_VERIFY(shownFailure(f.root.get()) && shows(f.root.get(), QStringLiteral("Results are out")));
        QVERIFY(!shows(f.root.get(), QStringLiteral("No notifications yet")));
        QVERIFY(shownFailure(f.root.get())->objectName() == QLatin1String("notificationStale"));
        saveGrab(
            f.root.get(), dark ? QStringLiteral("phone_notifications_dark") : QStringLiteral("phone_notifications"));

        // A web page where the JSON should be: asked again, still kept with the strip.
        qputenv("KESTOVAR_API_BASE", apiBase);
        f.backend.answerEveryRequest(FakeResponse::text(kWebPage, 200, "text/html"));
        qsizetype asked = f.backend.requestsTo(QStringLiteral("/api/notification-get")).size();
        QVERIFY(retry(f.root.get()));
        QTRY_VERIFY(f.backend.requestsTo(QStringLiteral("/api/notification-get")).size() > asked);
        QTRY_VERIFY(shows(f.root.get(), QStringLiteral("Something went wrong while reading the server response."))
            || visibleTexts(f.root.get()).join(QLatin1Char('\n')).contains(QStringLiteral("could not be read")));
        QVERIFY(shownFailure(f.root.get()));
        QVERIFY(shows(f.root.get(), QStringLiteral("Results are out")));

        // The academy answers again.
        f.backend.answerEveryRequest(std::nullopt);
        routes();
        asked = f.backend.requestsTo(QStringLiteral("/api/notification-get")).size();
        QVERIFY(retry(f.root.get()));
        QTRY_VERIFY(f.backend.requestsTo(QStringLiteral("/api/notification-get")).size() > asked);
        QTRY_VERIFY(!shownFailure(f.root.get()));
        QVERIFY(shows(f.root.get(), QStringLiteral("Results are out")));
    }

    // A start that failed leaves the sidebar and the top bar on "Student"; the dashboard's Retry
    // asks for the profile too, and the student's name reaches both.
    void desktopShellNameAfterRetry()
    {
        ShellFixture f;
        DesktopGrabScope dress(f.root.get());
        f.storeToken(QStringLiteral("tok-1"));
        const QByteArray apiBase = f.backend.apiBase().toUtf8();
        qputenv("KESTOVAR_API_BASE", refusingApiBase().toUtf8());
        const auto restoreBase = qScopeGuard([apiBase] { qputenv("KESTOVAR_API_BASE", apiBase); });
        DesktopShell *shell = f.openShell();
        const auto topBarInitials = [shell] {
            QWidget *avatar = shell->findChild<QWidget *>(QStringLiteral("topBarAvatar"));
            DesktopAvatar *drawn = avatar ? avatar->findChild<DesktopAvatar *>() : nullptr;
            return drawn ? drawn->shownInitials() : QString();
        };
        const auto sidebarShows = [shell](const QString &text) {
            QWidget *sidebar = shell->findChild<QWidget *>(QStringLiteral("desktopSidebar"));
            return sidebar && shows(sidebar, text);
        };
        QTRY_VERIFY(shownFailure(shell));
        QVERIFY(sidebarShows(QStringLiteral("Student")));
        QCOMPARE(topBarInitials(), QStringLiteral("S"));
        saveGrab(f.root.get(), QStringLiteral("desktop_shell_failed_start"));

        qputenv("KESTOVAR_API_BASE", apiBase);
        f.routePriming(QStringLiteral("Asha Raman"));
        const qsizetype asked = f.backend.requestsTo(QStringLiteral("/api/profile-get")).size();
        QVERIFY(retry(shell));
        QTRY_VERIFY(f.backend.requestsTo(QStringLiteral("/api/profile-get")).size() > asked);
        QTRY_VERIFY(sidebarShows(QStringLiteral("Asha Raman")));
        QTRY_COMPARE(topBarInitials(), QStringLiteral("AR"));
        QVERIFY(!sidebarShows(QStringLiteral("Student")));
        QTRY_VERIFY(!shownFailure(shell));
    }
};

KESTOVAR_TEST(StaleContentTest)
#include "stale_content_test.moc"
