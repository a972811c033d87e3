/*
 * Drives phone widgets through Qt Test and checks what a user would meet: colours in grabbed
 * pixels, sizes, texts, and callbacks fired by simulated mouse input. Each slot builds its own
 * widgets on the stack and shares no state with the others, so the slots can run in any order.
 * Callbacks bump a local counter captured by reference, and the test compares that counter after
 * the input. Where work may finish later, as in the pull to refresh, the check polls the event
 * loop instead of reading once.
 */
#include "app/desktop/kit/desktop_paint.h"
#include "app/widget/app_button.h"
#include "app/widget/content_coming_soon_state.h"
#include "app/widget/curriculum_notice.h"
#include "app/widget/custom_app_bar.h"
#include "app/widget/empty_state.h"
#include "app/widget/kit/label.h"
#include "app/widget/loading_state.h"
#include "app/widget/shimmer_box.h"
#include "platform/navigation/navigator.h"
#include "test_helpers.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QAbstractAnimation>
#include <QTest>

// Qt Test finds the tests as private slots through the meta-object, and runs a slot named with the
// suffix _data first to supply rows for its namesake.
class PhoneWidgetsTest : public QObject
{
    Q_OBJECT
private slots:
    void buttonWithoutActionIsInert()
    {
        // The empty braces pass no action, and that alone must disable the button and give it the
        // muted colours.
        AppButton idle(QStringLiteral("Retry"), {});
        idle.show();
        QVERIFY(!idle.isEnabled());
        QCOMPARE(idle.background().rgba(), QRgb(0xFFF1F5F9));
        QCOMPARE(idle.foreground().rgba(), QRgb(0xFF94A3B8));
        QCOMPARE(idle.height(), 42);
        const QImage image = idle.grab().toImage();
        // Samples the fill near the top edge at mid-width, away from the label in the middle of
        // the 42-pixel height, so the colour must really be painted and not just reported by
        // background().
        QCOMPARE(image.pixelColor(idle.width() / 2, 3).rgba(), QRgb(0xFFF1F5F9));
        // There is no counter to compare here: the click passes if a button with an empty action
        // takes it without calling that action.
        QTest::mouseClick(&idle, Qt::LeftButton);

        int presses = 0;
        // The counter is declared before the button, so it outlives the lambda that refers to it.
        AppButton live(QStringLiteral("Retry"), [&presses] { ++presses; });
        live.show();
        QCOMPARE(live.background().rgba(), QRgb(0xFF2E3B8D));
        QTest::mouseClick(&live, Qt::LeftButton);
        QCOMPARE(presses, 1);
        QCOMPARE(toString(AppButtonVariant::primary), QStringLiteral("AppButtonVariant.primary"));
    }

    void noticeTones_data()
    {
        QTest::addColumn<QString>("tone");
        QTest::addColumn<uint>("background");
        QTest::newRow("green") << "green" << 0xFFE5F7EEu;
        QTest::newRow("amber") << "amber" << 0xFFFFF7E8u;
        QTest::newRow("red") << "red" << 0xFFFFECECu;
        // Tone names match by exact case: "Green" falls to the same default background as an
        // unknown tone such as "purple".
        QTest::newRow("Green is not green") << "Green" << 0xFFEDF5FFu;
        QTest::newRow("other") << "purple" << 0xFFEDF5FFu;
    }
    void noticeTones()
    {
        QFETCH(QString, tone);
        QFETCH(uint, background);
        QCOMPARE(CurriculumNotice::colorsFor(tone).background, QRgb(background));
        CurriculumNotice notice(QStringLiteral("New lessons every Monday"), tone);
        // The height depends on how the text wraps, so it is asked for at the width used. The
        // pixel read below is at x 170, half of 340, and three rows above the bottom edge.
        notice.resize(340, notice.heightForWidth(340));
        notice.show();
        QCOMPARE(notice.grab().toImage().pixelColor(170, notice.height() - 3).rgba(), QRgb(background));
    }

    void blankNoticeTakesNoSpace()
    {
        // Four spaces count as blank. The zero maximum size matters as well as the zero hint,
        // since a layout could otherwise still stretch the notice.
        CurriculumNotice notice(QStringLiteral("    "), QStringLiteral("green"));
        QVERIFY(notice.isEmpty());
        QCOMPARE(notice.sizeHint(), QSize(0, 0));
        QCOMPARE(notice.maximumSize(), QSize(0, 0));
    }

    void shimmerPulsesOnceShown()
    {
        ShimmerBox box(120, 16);
        QCOMPARE(box.radius(), 8.0);
        QCOMPARE(box.size(), QSize(120, 16));
        // Building the box must not start the animation; showing it does.
        QVERIFY(!box.animating());
        box.show();
        QVERIFY(box.animating());
        // Read at a point of the pulse rather than after a wait: the animation clock of a picture run
        // holds looping animations at their first frame.
        auto *pulse = box.findChild<QAbstractAnimation *>(QString(), Qt::FindDirectChildrenOnly);
        // The search takes any direct child animation whatever its name, and a null result must
        // stop the test before the pointer is used.
        QVERIFY(pulse);
        pulse->setCurrentTime(300);
        // Both bounds are strict, so an opacity resting at either 0.2 or 0.55 fails. The two
        // times, 300 and 1300 ms, must each land strictly between them.
        QVERIFY(box.opacity() > 0.2 && box.opacity() < 0.55);
        pulse->setCurrentTime(1300);
        QVERIFY(box.opacity() > 0.2 && box.opacity() < 0.55);
        QCOMPARE(ShimmerBox(10, 10, 3).radius(), 3.0);
    }

    void emptyStateRetries()
    {
        int retries = 0;
        EmptyState state(QStringLiteral("No tests available"),
            QStringLiteral("Try another category or refresh this test list."), IconName::assignment,
            QStringLiteral("Retry"), [&retries] { ++retries; });
        state.show();
        const QStringList texts = visibleTexts(&state);
        QVERIFY(texts.contains(QStringLiteral("No tests available")));
        QVERIFY(texts.contains(QStringLiteral("Try another category or refresh this test list.")));
        QTest::mouseClick(state.button(), Qt::LeftButton);
        QCOMPARE(retries, 1);
        // This widget is never shown, so its text is looked up with findByText and not gathered
        // from the visible texts.
        LoadingState loading(QStringLiteral("Loading courses"));
        QVERIFY(findByText(&loading, QStringLiteral("Loading courses")));
    }

    void appBarBackClosesOnlyTheTopRoute()
    {
        QWidget host;
        host.resize(375, 812);
        Navigator navigator(&host);
        host.show();
        navigator.push(new QWidget, QStringLiteral("home"));
        navigator.push(new QWidget, QStringLiteral("courses"));
        auto *page = new QWidget;
        // The bar is a child of the page and goes away with it, so after the back click the checks
        // read only the navigator. Three pushes less one close leave depth 2 with "courses" on
        // top.
        auto *bar = new CustomAppBar(QStringLiteral("Lessons"), page);
        bar->resize(375, 60);
        navigator.push(page, QStringLiteral("lessons"));
        QCOMPARE(bar->height(), 60);
        QVERIFY(findByText(bar, QStringLiteral("Lessons")));
        QTest::mouseClick(bar->backButton(), Qt::LeftButton);
        QCOMPARE(navigator.depth(), 2);
        QCOMPARE(navigator.currentRouteName(), QStringLiteral("courses"));
    }

    void pullRefreshesThoughContentFits()
    {
        int refreshes = 0;
        // The co_return makes this lambda a coroutine, which is what lets it return a Task without
        // building one by hand.
        ContentComingSoonState state(
            [&refreshes]() -> QCoro::Task<> {
                ++refreshes;
                co_return;
            },
            QStringLiteral("Content coming soon"), QStringLiteral("New learning content will be added here shortly."));
        state.resize(375, 600);
        state.show();
        QVERIFY(findByText(&state, QStringLiteral("Content coming soon")));
        // This drag covers 50 pixels, from y 100 to 150, and must not refresh. The next covers 120
        // pixels, from 100 to 220, and must refresh exactly once.
        QTest::mousePress(&state, Qt::LeftButton, {}, QPoint(180, 100));
        QTest::mouseMove(&state, QPoint(180, 150));
        QTest::mouseRelease(&state, Qt::LeftButton, {}, QPoint(180, 150));
        QCOMPARE(refreshes, 0); // not far enough
        QTest::mousePress(&state, Qt::LeftButton, {}, QPoint(180, 100));
        // Built by hand to state both button fields: a move is caused by no button, yet the left
        // one is held throughout.
        QMouseEvent move(QEvent::MouseMove, QPointF(180, 220), state.mapToGlobal(QPointF(180, 220)), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&state, &move);
        QTest::mouseRelease(&state, Qt::LeftButton, {}, QPoint(180, 220));
        QTRY_COMPARE(refreshes, 1);
        QTRY_VERIFY(!state.refreshing());
    }
};

KESTOVAR_TEST(PhoneWidgetsTest)
#include "phone_widgets_test.moc"
