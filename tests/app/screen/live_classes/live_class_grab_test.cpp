// Pictures of the live-class section for a look by eye (KESTOVAR_GRAB_DIR), light and dark at 375 x 812:
// a list with a class in each state (one opening), the list scrolled to its end, the empty state and a
// failed load.

#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/live_classes/live_class_section.h"
#include "app/theme/lms_theme.h"
#include "platform/display/screen_scale.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Five rows, one for each card state the pictures need. The section only shows these texts, so a
// change to a title or date changes the pictures but breaks no check, while adding or removing a
// row must be matched by the count of 5 in screens().
Json classes()
{
    // Only the date is taken from the clock and the 18:30:00 is literal text in the format, so the
    // class that gets joined is dated tomorrow on whatever day the pictures are made.
    const QString soon = QDateTime::currentDateTime().addDays(1).toString(QStringLiteral("yyyy-MM-ddT18:30:00"));
    Json list = Json::array();
    list.push_back(Json { { "id", 71 }, { "title", "Doubt clearing: Child Development and Pedagogy" },
        { "description", "<p>Bring your questions on <b>Piaget</b> &amp; Vygotsky.</p>" }, { "status", "live" },
        { "is_live_now", true }, { "can_join", true }, { "meeting_id", "81234567890" }, { "duration_minutes", 90 },
        { "starts_at", "2026-12-15T18:00:00" } });
    list.push_back(Json { { "id", 72 }, { "title", "Mathematics: fractions and decimals in one sitting" },
        { "status", "scheduled" }, { "can_join", true }, { "meeting_id", "85550001234" }, { "duration_minutes", 60 },
        { "starts_at", toStdString(soon) } });
    // This row has no meeting id and no description, so its card is drawn without them.
    list.push_back(Json { { "id", 73 }, { "title", "Environmental Studies revision marathon" }, { "status", "scheduled" },
        { "can_join", false }, { "duration_minutes", 120 }, { "starts_at", "2026-12-19T09:15:00" } });
    list.push_back(Json { { "id", 74 }, { "title", "Language II: reading comprehension drill" },
        { "description", "The recording is in the lessons list." }, { "status", "completed" }, { "can_join", false },
        { "meeting_id", "84440009876" }, { "duration_minutes", 45 }, { "starts_at", "2026-12-13T17:00:00" } });
    // Without starts_at the schedule falls back to the timezone text, so this card shows "Every
    // Sunday, 7 PM IST".
    list.push_back(Json { { "id", 75 }, { "title", "Previous year paper discussion with the toppers" },
        { "timezone", "Every Sunday, 7 PM IST" }, { "status", "scheduled" }, { "can_join", false },
        { "duration_minutes", 75 } });
    return list;
}

// Builds the file name from the state and the theme, for example live_classes_list_dark.png. The
// result of the write is returned so that a folder that cannot be written to fails the test.
bool save(ShellFixture &f, const QString &name, bool dark)
{
    // The wait keeps the event loop running, so pending replies, layout and repaints can finish
    // before the grab.
    QTest::qWait(400);
    return f.root->grab().save(
        grabFolder() + QLatin1Char('/') + name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")) + ".png");
}

} // namespace

class LiveClassGrabTest : public QObject
{
    Q_OBJECT
private slots:
    void screens()
    {
        // QSKIP leaves the function here, so an ordinary run without a target folder builds no
        // fixture and writes nothing.
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        for (const bool dark : { false, true }) {
            ShellFixture f;
            // The screen size belongs to a shared instance that outlives the fixture, so the old
            // value is kept for the end of the round.
            const QSize previous = ScreenScale::instance().screenSize();
            ScreenScale::instance().setScreenSize(QSize(375, 812));
            LmsTheme::applyTo(f.root.get(), dark ? LmsTheme::dark() : LmsTheme::light());
            f.root->resize(375, 812);
            f.storeToken(QStringLiteral("tok-1"));
            f.backend.onJson("POST", QStringLiteral("/api/live-classes"), envelope(200, classes(), QStringLiteral("ok")));
            // The join of the live class stays open so its card shows "Opening".
            FakeResponse held = FakeResponse::json(envelope(403, nullptr, QStringLiteral("Closed")), 403);
            // A held reply is not delivered until releaseHeld(), which keeps the join pending for
            // as long as the two list pictures take.
            held.hold = true;
            f.backend.on("POST", QStringLiteral("/api/live-classes/72/join"), held);
            f.show(LiveClassSection::hostPage(QStringLiteral("video_course"), 118), QStringLiteral("LiveClassSection"));
            auto *section = f.root->findChild<LiveClassSection *>();
            // The join buttons exist only once the rows have arrived, so the lookup below has to
            // come after this wait.
            QTRY_COMPARE(section->items().size(), 5);
            const auto buttons = section->findChildren<QAbstractButton *>(QStringLiteral("liveClassJoin"));
            // Index 1 is meant for the second row, id 72, the one whose join reply is held above.
            clickWidget(buttons.at(1));
            QTRY_VERIFY(section->joiningId());
            QVERIFY(save(f, QStringLiteral("live_classes_list"), dark));
            auto *list = section->findChild<QScrollArea *>(QStringLiteral("liveClassList"));
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            QVERIFY(save(f, QStringLiteral("live_classes_list_end"), dark));
            // Lets the 403 through and waits for the join to end, so that no pending join carries
            // over into the next page.
            f.backend.releaseHeld();
            QTRY_VERIFY(!section->joiningId());

            // Package id 0 makes the section show its empty state without asking the backend, so
            // the five-row answer still registered for the list does not matter.
            f.show(LiveClassSection::hostPage(QStringLiteral("video_course"), 0), QStringLiteral("LiveClassSection"));
            QVERIFY(save(f, QStringLiteral("live_classes_empty"), dark));

            f.backend.onJson("POST", QStringLiteral("/api/live-classes"), envelope(500, nullptr, QStringLiteral("Down")), 500);
            QWidget *failedPage = LiveClassSection::hostPage(QStringLiteral("video_course"), 118);
            f.show(failedPage, QStringLiteral("LiveClassSection"));
            // Searched under the new page rather than under the root, where a section of an
            // earlier page could be found first.
            auto *failing = failedPage->findChild<LiveClassSection *>();
            QTRY_VERIFY(failing->errorText());
            QVERIFY(save(f, QStringLiteral("live_classes_failed"), dark));
            LmsTheme::setActive(LmsTheme::light());
            ScreenScale::instance().setScreenSize(previous);
        }
    }
};

KESTOVAR_TEST(LiveClassGrabTest)
#include "live_class_grab_test.moc"
