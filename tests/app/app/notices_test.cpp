/*
 * Runs the app's notices and its progress dialog on a fake clock, so that their times can be
 * checked to the millisecond. A notice goes to the messenger attached to scaffoldMessengerKey and
 * appears with the next frame, which frame() brings about by advancing the clock by zero. Error
 * notices also leave a memory behind that mutes repeats, and AppFixture clears it for each test.
 */
#include "app_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/widget/notices.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/scaffold_messenger.h"

#include <QLabel>
#include <QTest>

namespace {

// A root view with a navigator and the notice host, as the root app sets them up.
struct NoticeHost {
    // The order of the members matters: the fixture is built first and destroyed last, because the
    // navigator and the messenger both sit on its root view.
    AppFixture f;
    Navigator nav { f.root.get() };
    ScaffoldMessenger messenger { f.root.get() };
    NoticeHost()
    {
        scaffoldMessengerKey.attach(&messenger);
        nav.push(new QLabel("page"), "/page");
    }
    // Lets the post-frame callbacks run.
    void frame() { f.clock.advance(0); }
};

} // namespace

class NoticesTest : public QObject
{
    Q_OBJECT
private slots:
    void errorNoticeIsTrimmedRedAndLastsThreeSeconds()
    {
        NoticeHost h;
        errorToast("  Network error \n");
        QVERIFY(!h.messenger.isShowing()); // after the next frame
        h.frame();
        QCOMPARE(h.messenger.currentText(), QStringLiteral("Network error"));
        QCOMPARE(h.messenger.currentBackground(), QColor::fromRgba(0xFFD32F2F));
        QCOMPARE(h.messenger.geometry().left(), 10);
        // At 2999 ms the notice is still up; one more millisecond makes the full 3000 and takes it
        // down.
        h.f.clock.advance(2999);
        QVERIFY(h.messenger.isShowing());
        h.f.clock.advance(1);
        QVERIFY(!h.messenger.isShowing());
    }

    void blankErrorShowsNothingAndIsNotRemembered()
    {
        NoticeHost h;
        errorToast("   ");
        h.frame();
        QVERIFY(!h.messenger.isShowing());
        QCOMPARE(h.messenger.shownCount(), 0);
    }

    void sameErrorWithinSixSecondsShowsOnce()
    {
        NoticeHost h;
        errorToast("Failed");
        h.frame();
        h.f.clock.advance(5999);
        // The trailing space does not make this a new error, as texts are compared after trimming.
        // The first notice left the screen after three seconds, so it is the memory and not the
        // visible notice that mutes this one at 5999 ms.
        errorToast("Failed ");
        h.frame();
        QCOMPARE(h.messenger.shownCount(), 1);
        // The window counts from the first accepted notice, not from the ignored repeat.
        h.f.clock.advance(1);
        errorToast("Failed");
        h.frame();
        QCOMPARE(h.messenger.shownCount(), 2);
    }

    void laterNoticeReplacesEarlierOne()
    {
        NoticeHost h;
        // Both are posted before a frame runs, and the later one is what the frame shows.
        errorToast("First");
        errorToast("Second");
        h.frame();
        QCOMPARE(h.messenger.currentText(), QStringLiteral("Second"));
        // Unlike a blank error, an empty success text is still shown.
        successToast("");
        h.frame();
        QVERIFY(h.messenger.isShowing()); // an empty green notice
        QCOMPARE(h.messenger.currentText(), QString());
        QCOMPARE(h.messenger.currentBackground(), QColor::fromRgba(0xFF4CAF50));
        // Success notices last 2000 ms, a second less than errors.
        h.f.clock.advance(2000);
        QVERIFY(!h.messenger.isShowing());
    }

    void noticesWithoutHostAreDroppedButCount()
    {
        AppFixture f;
        scaffoldMessengerKey.attach(nullptr);
        errorToast("Dropped");
        f.clock.advance(0);
        ScaffoldMessenger messenger(f.root.get());
        scaffoldMessengerKey.attach(&messenger);
        // The first "Dropped" had no messenger to show it but was still remembered, so this repeat
        // is muted although a messenger is now attached.
        errorToast("Dropped");
        f.clock.advance(0);
        QCOMPARE(messenger.shownCount(), 0);
    }

    void progressDialogBlocksBackAndClosesOnlyItself()
    {
        NoticeHost h;
        // Another dialog (an OTP form) stays open below the progress dialog.
        auto *otp = new QLabel("otp");
        h.nav.openDialog(otp);
        showProgress();
        QVERIFY(Notices::isProgressOpen());
        // back() reports false and the progress dialog stays, so the user cannot leave while work
        // is running.
        QVERIFY(!h.nav.back());
        QVERIFY(Notices::isProgressOpen());

        bool done = false;
        // The task starts running at the call and returns at its first wait. The dialog is thus
        // already closed when closing(done) returns, while the flag is set only once
        // closeProgress() has completed, 150 ms later.
        auto closing = [](bool &flag) -> QCoro::Task<> {
            auto closeProgressTask = closeProgress();
            co_await std::move(closeProgressTask);
            flag = true;
        };
        closing(done);
        QVERIFY(!Notices::isProgressOpen());
        // The form opened earlier must survive: closing removes the progress dialog, not whatever
        // else is on the stack.
        QVERIFY(h.nav.contains(otp));
        h.f.clock.advance(149);
        QVERIFY(!done);
        h.f.clock.advance(1);
        QVERIFY(done);

        // Nothing open: completes at once and leaves the other dialog alone.
        bool second = false;
        closing(second);
        QVERIFY(second);
        QVERIFY(h.nav.contains(otp));
    }
};

KESTOVAR_TEST(NoticesTest)

#include "notices_test.moc"
