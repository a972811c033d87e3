// A live class joined against the sample academy, as a student would: the section lists the classes,
// the live one opens the stand-in meeting web client (on zoom.localhost) inside the app with the
// student's name, and going back returns to the list with the class joinable again.

#include "phone_grab_scope.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "sample_academy.h"
#include "sample_live_classes.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/restapi/api_services.h"
#include "app/screen/live_classes/live_class_section.h"
#include "app/screen/live_classes/live_class_web_view.h"
#include "platform/state/controller_registry.h"
#include "platform/web/web_module.h"
#include "platform/web/web_view.h"

#include <QAbstractButton>
#include <QTest>

class LiveClassWalkTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the test slot, so the module path is already set when the
    // meeting page creates its web view.
    void initTestCase() { WebModule::setModulePath(QStringLiteral(KESTOVAR_TEST_WEB_MODULE)); }

    void joinsTheLiveClassInTheApp()
    {
        ShellFixture f;
        SampleAcademy academy { SampleAcademy::defaultDataDir(), QString() };
        QString error;
        QVERIFY2(academy.start(0, &error), qPrintable(error));
        // The address is read after start() has succeeded, and both variables are in place before
        // the sign-in, the first request made here.
        qputenv("KESTOVAR_API_BASE", academy.apiBase().toUtf8());
        qputenv("KESTOVAR_MEETING_DOMAIN", SampleLiveClasses::meetingDomain);
        const auto signedIn = runTask(
            ApiServices::login(QStringLiteral("asha.verma@kestovar.test"), QStringLiteral("Kestovar@2026")));
        QVERIFY(signedIn);
        f.storeToken(toQString(signedIn->envelope().at("data").value("token", "")));
        // The profile is put straight into the controller instead of being fetched; the meeting
        // title checked further down must show this same name.
        ControllerRegistry::instance().find<UserController>()->userProfile.update(
            [](std::optional<Profile> &profile) {
                profile = Profile();
                profile->name = QStringLiteral("Asha Verma");
            });

        PhoneGrabScope phone(f.root.get(), false);
        f.show(LiveClassSection::hostPage(QStringLiteral("video_course"), 118), QStringLiteral("LiveClassSection"));
        auto *section = f.root->findChild<LiveClassSection *>();
        // Both halves are needed: a section that has not begun loading is also "not loading", but
        // its list is still empty.
        QTRY_VERIFY_WITH_TIMEOUT(!section->loading() && !section->items().isEmpty(), 10000);
        const auto buttons = section->findChildren<QAbstractButton *>(QStringLiteral("liveClassJoin"));
        QCOMPARE(buttons.first()->text(), QStringLiteral("Join Live Class"));
        clickWidget(buttons.first());

        // The cast gives null while another page is on top, so the wait ends once the meeting page
        // has become the current one.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LiveClassWebView *>(f.nav->currentPage()), 10000);
        auto *client = qobject_cast<LiveClassWebView *>(f.nav->currentPage());
        QVERIFY(client->view());
        QTRY_VERIFY_WITH_TIMEOUT(!client->loading(), 20000);
        // The title joins the student's name and the meeting number, so one comparison shows that
        // both reached the client in the page.
        QTRY_COMPARE_WITH_TIMEOUT(client->view()->widget()->property("title").toString(),
            QStringLiteral("Asha Verma - Meeting 81234567890"), 10000);
        client->view()->runJavaScript(QStringLiteral("document.getElementById('leave').click();"));
        // Pictures are taken when a grab folder is set; the half second gives the page time to
        // redraw after the click on leave.
        if (!grabFolder().isEmpty()) {
            QTest::qWait(500);
            QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/live_class_sample_left.png")));
        }

        f.nav->back();
        // A joining id left set would mean the section still counts the class as being joined, so
        // it has to clear before the button is read again.
        QTRY_VERIFY(!section->joiningId());
        QTRY_VERIFY(section->isVisible());
        QCOMPARE(buttons.first()->text(), QStringLiteral("Join Live Class"));
        qunsetenv("KESTOVAR_MEETING_DOMAIN");
    }
};

KESTOVAR_TEST(LiveClassWalkTest)
#include "live_class_walk_test.moc"
