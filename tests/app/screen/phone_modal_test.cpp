// The phone's roads the way a screen reader takes them, by accessibility actions only: while a sheet
// or dialog is open the page under it is out of reach (a press on an object found before it opened
// does nothing), and the lesson list's Back still works after a Back that closed a sheet.

#include "lesson_list_fixture.h"
#include "phone_grab_scope.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "a11y_walk.h"
#include "test_registry.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/screen/paid_courses/learn_widgets_lessons.h"
#include "app/screen/paid_courses/subject_list_details/subject_wise_video_list_paid_courses.h"
#include "app/screen/paid_test_series_list/test_password_gate.h"
#include "app/screen/paid_test_series_list/test_series_details.h"
#include "app/screen/paid_test_series_list/test_widgets.h"
#include "app/theme/app_fonts.h"
#include "app/widget/focus_mark.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "platform/state/controller_registry.h"
#include "platform/display/screen_scale.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

const QSize kPhone(375, 812);

// The showing object named `name` a reader reaches from the root, with `action` (a press by default).
QAccessibleInterface *reachable(QWidget *root, const QString &name,
    const QString &action = QAccessibleActionInterface::pressAction())
{
    for (QAccessibleInterface *at : a11yReached(root)) {
        if (at->text(QAccessible::Name) != name)
            continue;
        if (action.isEmpty() || (at->actionInterface() && at->actionInterface()->actionNames().contains(action)))
            return at;
    }
    return nullptr;
}

// Every route change is checked: under an open dialog the routes below are out of a reader's reach.
struct CoverWatch {
    QStringList faults;
    QMetaObject::Connection watching;

    CoverWatch(Navigator *nav, QWidget *root)
    {
        watching = QObject::connect(nav, &Navigator::routeChanged, [this, nav, root](const RouteInfo &top) {
            if (!top.isDialog)
                return;
            if (QWidget *page = nav->currentPage(); page && a11yReaches(root, page))
                faults << QStringLiteral("%1 reachable under %2").arg(QString::fromLatin1(page->metaObject()->className()), top.name);
        });
    }
    ~CoverWatch() { QObject::disconnect(watching); }
};

struct PhoneRoad : ShellFixture {
    FakeClock clock;

    PhoneRoad()
    {
        clock.install();
        storeToken(QStringLiteral("tok-1"));
        Profile profile;
        profile.id = 42;
        profile.name = QStringLiteral("Asha Raman");
        ControllerRegistry::instance().find<UserController>()->userProfile.update(
            [profile](std::optional<Profile> &value) { value = profile; });
        ScreenScale::instance().setScreenSize(kPhone);
        root->resize(kPhone);
        QAccessible::setActive(true);
    }
    ~PhoneRoad()
    {
        nav.reset();
        QTest::qWait(5);
        QAccessible::setActive(false);
        Clock::setInstance(nullptr);
    }
    // Runs the app clock (progress dialogs wait on it) until the condition holds: 20 s of the app's
    // time over at least 6 s of real time, since a reply on loopback under the sanitizers of a busy
    // machine can take longer than 2 s to arrive.
    template <typename F> bool until(F done)
    {
        for (int i = 0; i < 400 && !done(); ++i) {
            clock.advance(50);
            QTest::qWait(15);
        }
        return done();
    }
};

Json ok(const Json &data)
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", "ok" }, { "data", data } };
}

void serveProtectedTest(ShellFixture &f)
{
    const Json protectedTest { { "id", 4107 }, { "title", "Protected Diagram Mock" }, { "no_of_question", 20 },
        { "marks", 40 }, { "time", 30 }, { "start_date_time", "9:00 am, 1 Jan 2026" }, { "password_required", true } };
    const Json detail { { "id", 410 }, { "title", "SSC GD Constable Mocks" }, { "purchase_or_not", true },
        { "price", "499" }, { "offer_price", "249" }, { "total_assign_test", 1 } };
    f.backend.onJson("POST", QStringLiteral("/api/test-package-detail-get"),
        ok(Json { { "package_detail", detail }, { "test_series", Json::array({ protectedTest }) } }));
    f.backend.onJson("POST", QStringLiteral("/api/access-form/check"), ok(Json { { "can_continue", true } }));
    f.backend.onJson("POST", QStringLiteral("/api/test-series-password-verify"),
        Json { { "status_code", 200 }, { "data", { { "verified", true } } } });
    f.backend.onJson("POST", QStringLiteral("/api/review-get"), ok(Json::array()));
    f.backend.onJson("GET", QStringLiteral("/api/package/410/topics"), ok(Json::array()));
}

} // namespace

class PhoneModalTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { AppFonts::load(); }

    // A password test opened by a reader: the card's press opens the password sheet once, the page
    // under it is gone for the reader, the field takes focus and text, and Unlock opens the test.
    void passwordTestOpensByReaderOnly()
    {
        PhoneRoad f;
        serveProtectedTest(f);
        CoverWatch watch(f.nav.get(), f.root.get());

        auto *details = new TestSeriesDetails(410, 4107);
        f.show(details, QStringLiteral("TestSeriesDetails"));
        TestCard *card = nullptr;
        QTRY_VERIFY((card = f.root->findChild<TestCard *>()) && card->isVisible());
        const QString start = card->primaryButton()->accessibleName().isEmpty() ? card->primaryButton()->text()
                                                                                : card->primaryButton()->accessibleName();
        QAccessibleInterface *startButton = reachable(f.root.get(), start);
        QVERIFY2(startButton, qPrintable(start));
        const QAccessible::Id heldStart = QAccessible::uniqueId(startButton);
        startButton->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(f.until([&] { return f.root->findChild<_TestPasswordSheet *>() != nullptr; }));
        auto *sheet = f.root->findChild<_TestPasswordSheet *>();

        // The page is gone for the reader, and what it held of the page presses nothing.
        QVERIFY(!a11yReaches(f.root.get(), details));
        if (QAccessibleInterface *held = QAccessible::accessibleInterface(heldStart); held && held->actionInterface())
            held->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        f.until([] { return false; });
        QCOMPARE(f.root->findChildren<_TestPasswordSheet *>().size(), 1);

        // The reader's focus on the field is the keyboard's; text it sets is typed.
        QAccessibleInterface *field = reachable(f.root.get(), QStringLiteral("Test password"),
            QAccessibleActionInterface::setFocusAction());
        QVERIFY(field);
        field->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        QTRY_COMPARE(QApplication::focusWidget(), sheet->field());
        QVERIFY(field->editableTextInterface());
        field->editableTextInterface()->insertText(0, QStringLiteral("KESTO2026"));
        QCOMPARE(sheet->field()->text(), QStringLiteral("KESTO2026"));
        // "Show password" is one checkable control whose name stays while its state flips.
        QAccessibleInterface *show = reachable(f.root.get(), QStringLiteral("Show password"), QAccessibleActionInterface::toggleAction());
        QVERIFY(show && show->state().checkable && !show->state().checked);
        show->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(sheet->field()->echoMode(), QLineEdit::Normal);
        QVERIFY(show->state().checked);
        QCOMPARE(show->text(QAccessible::Name), QStringLiteral("Show password"));
        QAccessibleInterface *unlock = reachable(f.root.get(), QStringLiteral("Unlock"));
        QVERIFY(unlock);
        unlock->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(f.until([&] { return f.nav->currentRouteName() == QStringLiteral("TestDetailsDataPage"); }));
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/test-series-password-verify")).size(), 1);
        QVERIFY2(watch.faults.isEmpty(), qPrintable(watch.faults.join(QLatin1Char('\n'))));
    }

    // Back behind a sheet (a reader could reach it on the old tree, the system's back still can)
    // closes the sheet; the list's own Back works afterwards.
    void lessonListBackAfterASheet()
    {
        PhoneRoad f;
        Json items = Json::array({ Json { { "id", 7 }, { "title", "Lesson 7" }, { "video_link", "https://vimeo.com/1" },
            { "video_platform", "vimeo" }, { "time", "PT2M" }, { "purchase_or_not", true } } });
        f.backend.onJson("POST", QStringLiteral("/api/video-package-detail-get"),
            ok(Json { { "package_detail", Json { { "id", 1 } } }, { "playlist", Json { { "data", items }, { "total", 1 } } } }));
        f.show(new QWidget, QStringLiteral("below"));
        const LessonListInputs in = sampleLessonListInputs();
        auto *screen = new SubjectWiseVideoListPaidCourses(in);
        f.show(screen, QStringLiteral("SubjectWiseVideoListPaidCourses"));
        QTRY_COMPARE(screen->rows().size(), 1);
        QAbstractButton *back = nullptr;
        for (auto *button : screen->findChildren<QAbstractButton *>())
            if (button->accessibleName() == QStringLiteral("Back") && button->isVisible())
                back = button;
        QVERIFY(back);

        auto sheetTask = showLearnSheet(QStringLiteral("Save for offline"), QStringLiteral("Lesson 7"), {});
        QTRY_VERIFY(f.nav->isDialogOpen());
        back->click();
        QTRY_VERIFY(!f.nav->isDialogOpen());
        QCOMPARE(f.nav->currentPage(), screen);
        QTest::qWait(5);
        back->click();
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("below"));
    }

    void grabs_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // The password sheet over the series as a mouse user sees it, then the ring Tab puts on its field.
    void grabs()
    {
        QFETCH(bool, dark);
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR is not set");
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        PhoneRoad f;
        PhoneGrabScope phone(f.root.get(), dark);
        installKeyboardFocusMark(f.root.get());
        serveProtectedTest(f);
        auto *details = new TestSeriesDetails(410, 4107);
        f.show(details, QStringLiteral("TestSeriesDetails"));
        TestCard *card = nullptr;
        QTRY_VERIFY((card = f.root->findChild<TestCard *>()) && card->isVisible());
        card->primaryButton()->click();
        QVERIFY(f.until([&] { return f.root->findChild<_TestPasswordSheet *>() != nullptr; }));
        auto *sheet = f.root->findChild<_TestPasswordSheet *>();
        QTRY_COMPARE(QApplication::focusWidget(), sheet->field());
        f.until([] { return false; });
        QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/reader_password_sheet") + suffix + QStringLiteral(".png")));
        QWidget *mark = f.root->findChild<QWidget *>(QStringLiteral("keyboardFocusMark"));
        QVERIFY(mark && !mark->isVisible());
        QTest::keyClick(sheet->field(), Qt::Key_Tab);
        QTRY_VERIFY(mark->isVisible());
        QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/reader_focus_mark") + suffix + QStringLiteral(".png")));
    }
};

KESTOVAR_TEST(PhoneModalTest)
#include "phone_modal_test.moc"
