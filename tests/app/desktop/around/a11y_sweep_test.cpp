// The doubt thread and the community walked the way a screen reader walks them: every pressable has a
// name and an action, and no button is a mere picture.

#include "a11y_walk.h"
#include "desktop_grab_scope.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/doubts/desktop_doubt_thread.h"
#include "layout_checks.h"

#include <QTest>

class AroundA11ySweepTest : public QObject
{
    Q_OBJECT
private slots:
    // Loads a thread with two messages from different senders, then walks the whole window and not
    // just the thread, so faults in the surrounding root count too.
    void doubtThreadHasNoFaults()
    {
        ShellFixture f;
        DesktopGrabScope dressed(f.root.get());
        f.storeToken(QStringLiteral("t"));
        const auto message = [](int sender, const char *text, const char *time) {
            return Json { { "sender_id", sender }, { "message", text }, { "created_at", time } };
        };
        // The route is set before the screen is built, so its load finds the reply whenever it
        // starts.
        f.backend.onJson("POST", "/api/doubts/thread",
            envelope(200,
                Json { { "messages",
                    Json::array({ message(1042, "Is the stage 7 to 11 years?", "2026-12-12 09:10:00"),
                        message(1, "It is 7 to 11 years.", "2026-12-12 10:02:00") }) } }));
        auto *doubts = new DesktopDoubtThreadScreen(
            118, QStringLiteral("Course Doubt"), QStringLiteral("CTET Paper 1 Complete Course"));
        f.show(doubts, QStringLiteral("doubts"));
        QTRY_VERIFY(!doubts->isLoading());
        // Loading has ended here, but the layout may still be moving. The walk should see the
        // final widgets.
        QVERIFY(LayoutChecks::settle(f.root.get()));
        const QStringList faults = a11yFaults(f.root.get());
        // The faults themselves become the failure message, one per line, so a failed run tells
        // what to mend.
        QVERIFY2(faults.isEmpty(), qPrintable(QLatin1Char('\n') + faults.join(QLatin1Char('\n'))));
    }
};

KESTOVAR_TEST(AroundA11ySweepTest)
#include "a11y_sweep_test.moc"
