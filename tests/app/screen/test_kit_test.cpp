// The phone test kit: its small rules (marks, countdown, ring, trend bars, colours by state), the
// parts whose state matters (card actions, busy buttons, dialog and sheet results), and pictures of
// every part in the light and dark themes (written to KESTOVAR_GRAB_DIR when set).

#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_test_series_list/test_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/app_fonts.h"
#include "app/theme/lms_theme.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/spinner.h"
#include "platform/navigation/navigator.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// A NaN is unequal to every number and to itself, and each ordering comparison with it is false.
// The ring and trend tests use it to fix what happens when a fraction cannot be worked out.
const double kNan = std::numeric_limits<double>::quiet_NaN();

// Reduces a colour to its 32-bit 0xAARRGGBB value. QColor's own equality also compares the colour
// spec and 16-bit channels, so a colour whose alpha was set as a fraction could differ from a
// literal that paints the same.
QRgb rgba(const QColor &color)
{
    return color.rgba();
}

// A phone-sized page on the screen background holding parts one under the other.
struct Page {
    // Lives inside the Page, so it and every part added to it are destroyed when the test
    // function's Page goes out of scope.
    QWidget root;
    // Not owned through this pointer: the layout is a child of root and is deleted with it.
    QVBoxLayout *column;

    // The theme is put on root before any part exists, so parts are always added to a themed page.
    // The AppColor getters take no theme argument, so gallery() sets the active theme to match
    // before it builds a page with dark set.
    explicit Page(bool dark)
    {
        LmsTheme::applyTo(&root, dark ? LmsTheme::dark() : LmsTheme::light());
        root.setAutoFillBackground(true);
        // The automatic fill paints with the palette's Window role, so the screen colour has to go
        // into a copy of the palette that is then set back on root.
        QPalette palette = root.palette();
        palette.setColor(QPalette::Window, AppColor::screenBackground());
        root.setPalette(palette);
        // The 12 px margins below leave 351 px of this width for a part; pages whose parts run
        // edge to edge set the side margins to 0 themselves.
        root.resize(375, 812);
        column = new QVBoxLayout(&root);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(10);
    }

    // The layout is already installed on root, so adding a part also makes root its parent and
    // hands over its ownership. Parts can therefore be created with a bare new.
    void add(QWidget *part) { column->addWidget(part); }

    // Shows the page, lets it settle and returns its picture, with or without a folder to save in.
    // Call it once, after the last part: the stretch it appends takes up the spare height, and a
    // part added later would land below that stretch.
    QImage grab(const QString &name)
    {
        column->addStretch(1);
        root.show();
        // Runs the event loop for a fixed time so that layout, painting and short timers are done
        // before the shot.
        QTest::qWait(300);
        const QImage image = root.grab().toImage();
        // Without a folder no file is written, yet the page is still built and painted, so the
        // gallery exercises the parts on every run. With one, a name such as "cards_light" becomes
        // test_kit_cards_light.png.
        if (const QString folder = grabFolder(); !folder.isEmpty())
            image.save(folder + QStringLiteral("/test_kit_") + name + QStringLiteral(".png"));
        return image;
    }
};

QString themeName(bool dark)
{
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data feeds
// rows to the slot of the same name. The rule tests mostly call static functions and show no
// window; the state tests show real widgets and click them. The underscore helpers at the end are
// ordinary private methods, so they run only when gallery() reaches them.
class TestKitTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test. Text widths depend on the fonts, and checks such as the
    // stacking of sheet buttons depend on text widths.
    void initTestCase() { AppFonts::load(); }
    // Runs after every test function and every data row, also when one fails, so a dark gallery
    // row cannot leak its theme into the next test.
    void cleanup() { LmsTheme::setActive(LmsTheme::light()); }

    // ---- Rules ----

    void marksText_data()
    {
        // The rule behind the rows: a whole number prints without decimals and anything else with
        // exactly one. Column names here must match the names fetched in marksText().
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 45.0 << "45";
        QTest::newRow("half") << 45.5 << "45.5";
        QTest::newRow("thirds") << 33.333 << "33.3";
        // Whether a value is whole is decided before rounding: 7.96 is not whole, so it keeps its
        // decimal and becomes "8.0", not "8".
        QTest::newRow("rounds up to a whole tenth") << 7.96 << "8.0";
        QTest::newRow("negative half") << -2.5 << "-2.5";
        QTest::newRow("negative whole") << -3.0 << "-3";
        // Guards the zeros that belong to the number: a formatter that simply cut trailing zeros
        // would turn 60 into "6".
        QTest::newRow("sixty") << 60.0 << "60";
        // 0.25 is exact in binary, so this is a true tie. Formatting that rounds ties to even
        // would give "0.2"; the expected text needs rounding away from zero.
        QTest::newRow("half away from zero") << 0.25 << "0.3";
        QTest::newRow("zero") << 0.0 << "0";
    }
    void marksText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(testMarksText(value), text);
    }

    void scoreFractionAndLow_data()
    {
        // The fraction is score divided by total, held between 0 and 1, and low means strictly
        // below one half. So 30 of 60 gives 0.5 and is not low, while 29.5 of 60 gives about 0.492
        // and is.
        QTest::addColumn<double>("score");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<bool>("low");
        QTest::newRow("exactly half") << 30.0 << 60.0 << 0.5 << false;
        QTest::newRow("below half") << 29.5 << 60.0 << 29.5 / 60 << true;
        // 75 / 50 is 1.5 and is cut to 1, so a bar drawn from it never runs past its track.
        QTest::newRow("over the total") << 75.0 << 50.0 << 1.0 << false;
        QTest::newRow("negative score") << -5.0 << 50.0 << 0.0 << true;
        // A total of zero or less gives fraction 0 and counts as low, so the result is never an
        // infinity or a negative number.
        QTest::newRow("total of zero") << 10.0 << 0.0 << 0.0 << true;
        QTest::newRow("negative total") << 10.0 << -5.0 << 0.0 << true;
    }
    void scoreFractionAndLow()
    {
        QFETCH(double, score);
        QFETCH(double, total);
        QFETCH(double, fraction);
        QFETCH(bool, low);
        // The two optional values stay empty because neither the fraction nor the low flag may
        // depend on them.
        const TestScoreInfo info { score, total, std::nullopt, std::nullopt };
        // QCOMPARE on doubles allows a tiny relative difference, which shrinks to nothing at zero.
        // The rows that expect 0.0 therefore need an exact zero.
        QCOMPARE(info.fraction(), fraction);
        QCOMPARE(info.low(), low);
        // The tone is amber for a low score and green otherwise, chosen by the flag alone.
        QCOMPARE(rgba(TestScoreBar::tone(low)), low ? QRgb(0xFFB45309) : QRgb(0xFF16A34A));
    }

    void rankText()
    {
        // Ranks count from 1: a missing rank and a rank of 0 both give an empty text, even when
        // the number of participants is known.
        QCOMPARE(TestScoreBar::rankText(std::nullopt, 120), QString());
        QCOMPARE(TestScoreBar::rankText(0, 120), QString());
        // A missing or zero second number drops only the "of" part, so the text never reads "Rank
        // 3 of 0".
        QCOMPARE(TestScoreBar::rankText(3, std::nullopt), QStringLiteral("Rank 3"));
        QCOMPARE(TestScoreBar::rankText(3, 0), QStringLiteral("Rank 3"));
        QCOMPARE(TestScoreBar::rankText(3, 120), QStringLiteral("Rank 3 of 120"));
    }

    void dashedRule()
    {
        using Dashes = std::vector<std::pair<qreal, qreal>>;
        // Dashes are 4 long with gaps of 3, so one starts every 7 units, and the last is cut at
        // the line's end. At length 10 the second dash would run from 7 to 11 and stops at 10. The
        // extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(TestDashedLine::dashes(10), (Dashes { { 0, 4 }, { 7, 10 } }));
        // A dash has to start before the end of the line: the second would start at 7, which is
        // the end itself, so there is none.
        QCOMPARE(TestDashedLine::dashes(7), (Dashes { { 0, 4 } }));
        QCOMPARE(TestDashedLine::dashes(15), (Dashes { { 0, 4 }, { 7, 11 }, { 14, 15 } }));
        QVERIFY(TestDashedLine::dashes(0).empty());
    }

    void countdownText_data()
    {
        // Below one hour the form is mm:ss with both parts padded to two digits; from 3600 seconds
        // on, an unpadded hour goes in front.
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "00:00";
        QTest::newRow("59") << 59 << "00:59";
        QTest::newRow("61") << 61 << "01:01";
        QTest::newRow("last minute of the hour") << 3599 << "59:59";
        QTest::newRow("one hour") << 3600 << "1:00:00";
        // 5025 is 1 × 3600 + 23 × 60 + 45, hence "1:23:45".
        QTest::newRow("hours minutes seconds") << 5025 << "1:23:45";
        QTest::newRow("hours not padded") << 36000 << "10:00:00";
        // A clock that has run past its end shows zero, not a minus sign.
        QTest::newRow("negative") << -5 << "00:00";
    }
    void countdownText()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(ExamBar::format(seconds), text);
    }

    void lowTimeAndRing()
    {
        // The threshold itself counts as low: with a limit of 300, 301 seconds is still normal and
        // 300 is not.
        QVERIFY(!ExamBar::isLow(301, 300));
        QVERIFY(ExamBar::isLow(300, 300));
        QVERIFY(ExamBar::isLow(0, 300));
        // Remaining time over total time, held between 0 and 1: 30 of 60 gives 0.5, 90 of 60 is
        // cut from 1.5 to 1. As with scores, a total of zero or less gives 0 instead of a division
        // by zero.
        QCOMPARE(ExamBar::ringFraction(30, 60), 0.5);
        QCOMPARE(ExamBar::ringFraction(90, 60), 1.0);
        QCOMPARE(ExamBar::ringFraction(-10, 60), 0.0);
        QCOMPARE(ExamBar::ringFraction(30, 0), 0.0);
        QCOMPARE(ExamBar::ringFraction(30, -60), 0.0);

        const QColor yellow = TestColors::accent;
        // The reference painter for the checks that follow. Each of them changes one field at a
        // time, to show which fields count as a reason to paint again.
        const TimerRingPainter base { 0.5, yellow, Qt::white };
        QVERIFY(!(TimerRingPainter { 0.5, yellow, Qt::white }).shouldRepaint(base));
        QVERIFY((TimerRingPainter { 0.4, yellow, Qt::white }).shouldRepaint(base));
        QVERIFY((TimerRingPainter { 0.5, Qt::red, Qt::white }).shouldRepaint(base));
        // A change of the last colour alone does not ask for a repaint, so code that changes only
        // that colour cannot count on this comparison to bring it to the screen.
        QVERIFY(!(TimerRingPainter { 0.5, yellow, Qt::black }).shouldRepaint(base));
        // A NaN fraction differs even from itself, so such a painter asks for a repaint when
        // compared with an identical one.
        const TimerRingPainter unknown { kNan, yellow, Qt::white };
        QVERIFY(unknown.shouldRepaint(unknown));
    }

    // The bar follows the clock in place: the pill turns red at the threshold and the ring repaints
    // only when its fraction moves.
    void examBarFollowsTheClock()
    {
        Page page(false);
        // No low-time limit is set here, so the checks below rest on the default: 301 seconds is
        // not low and 300 is.
        ExamBar::Inputs in;
        in.remaining = 301;
        in.total = 600;
        in.languageBadge = QStringLiteral("EN");
        in.submitLabel = QStringLiteral("Submit");
        auto *bar = new ExamBar(in);
        page.add(bar);
        // Read before the page is ever shown, so the bar has to fix this height itself and not
        // wait for a layout to give it one.
        QCOMPARE(bar->height(), 58);
        QVERIFY(!bar->low());
        // This bar got no palette action, and so it has no palette button at all; callers have to
        // expect a null pointer here.
        QVERIFY(!bar->paletteButton());
        QVERIFY(findByText(bar, QStringLiteral("05:01")));
        // Only the difference from this starting count matters, whatever building the bar has
        // already added to it.
        const int repaints = bar->ringRepaints();
        bar->setRemaining(300);
        QVERIFY(bar->low());
        // The pill's accessible name has to follow the clock too, or a screen reader would go on
        // saying the old time.
        QCOMPARE(bar->timerPill()->accessibleName(), QStringLiteral("05:00"));
        // The fraction moves from 301/600 to 300/600 and costs exactly one repaint, although the
        // bar turns low in the same step.
        QCOMPARE(bar->ringRepaints(), repaints + 1);
        // Setting the same second again leaves the fraction as it was, so the count must stand
        // still.
        bar->setRemaining(300);
        QCOMPARE(bar->ringRepaints(), repaints + 1);
    }

    void trendBars_data()
    {
        // Height is 8 + 46 × value with the value held between 0 and 1, so bars run from 8 to 54:
        // 0.49 gives 8 + 22.54 = 30.54. For the colour, the last bar is navy whatever its value,
        // bars below one half are amber and the others indigo.
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("last");
        QTest::addColumn<double>("height");
        QTest::addColumn<QRgb>("light");
        QTest::addColumn<QRgb>("dark");
        const QRgb amber = 0xFFFDE68A;
        // In the dark theme amber and indigo become see-through: an alpha of 128 is about 50 % and
        // 89 below about 35 %. Navy is the same in both themes.
        const QRgb amberDark = qRgba(0xF5, 0x9E, 0x0B, 128);
        const QRgb indigo = 0xFFEEF2FF;
        const QRgb indigoDark = qRgba(0x2E, 0x3B, 0x8D, 89);
        const QRgb navy = 0xFF17235F;
        QTest::newRow("empty") << 0.0 << false << 8.0 << amber << amberDark;
        QTest::newRow("just below half") << 0.49 << false << 30.54 << amber << amberDark;
        QTest::newRow("half") << 0.5 << false << 31.0 << indigo << indigoDark;
        QTest::newRow("full and last") << 1.0 << true << 54.0 << navy << navy;
        QTest::newRow("over full") << 1.4 << false << 54.0 << indigo << indigoDark;
        QTest::newRow("below empty") << -0.2 << false << 8.0 << amber << amberDark;
        // Being last wins over being low: the value gives the smallest height, but the colour is
        // navy, not amber.
        QTest::newRow("below empty, last") << -0.2 << true << 8.0 << navy << navy;
        // NaN is not below one half, so the bar counts as indigo, and its height ends at the upper
        // limit of 54, not at the lower one.
        QTest::newRow("not a number") << kNan << false << 54.0 << indigo << indigoDark;
    }
    void trendBars()
    {
        QFETCH(double, value);
        QFETCH(bool, last);
        QFETCH(double, height);
        QFETCH(QRgb, light);
        QFETCH(QRgb, dark);
        // Allows for rounding in the sum. If barHeight() let a NaN through, this comparison would
        // be false and the row would fail, so the NaN row really checks for a finite height.
        QVERIFY(std::abs(TestScoreTrend::barHeight(value) - height) < 1e-9);
        // In a series of five, index 4 is the last bar; index 2 stands for any other.
        const int index = last ? 4 : 2;
        QCOMPARE(rgba(TestScoreTrend::barColor(index, 5, value, false)), light);
        QCOMPARE(rgba(TestScoreTrend::barColor(index, 5, value, true)), dark);
    }

    void trendCountText()
    {
        QCOMPARE(TestScoreTrend::countText(5), QStringLiteral("last 5 tests"));
        // The wording does not change for one: the caller gets "last 1 tests" and not a singular
        // form.
        QCOMPARE(TestScoreTrend::countText(1), QStringLiteral("last 1 tests"));
        // With no values the part can still be built and keeps its heading with a count of 0. It
        // has no parent, so it lives on the stack.
        TestScoreTrend empty({}, {}, QStringLiteral("Score trend"));
        QVERIFY(visibleTexts(&empty).contains(QStringLiteral("last 0 tests")));
    }

    void colorsByState()
    {
        // Card stripes and badges.
        QCOMPARE(rgba(TestCard::_stripe(TestCardState::attempted, false)), QRgb(0xFF16A34A));
        // The stripe of a ready card is the same solid indigo that its badge uses further down at
        // an alpha of 64, about 25 %.
        QCOMPARE(rgba(TestCard::_stripe(TestCardState::ready, true)), QRgb(0xFF2E3B8D));
        QCOMPARE(rgba(TestCard::_stripe(TestCardState::upcoming, false)), QRgb(0xFFF59E0B));
        // Locked is the state whose grey is checked in both themes: light grey on light, slate on
        // dark.
        QCOMPARE(rgba(TestCard::_stripe(TestCardState::locked, false)), QRgb(0xFFCBD5E1));
        QCOMPARE(rgba(TestCard::_stripe(TestCardState::locked, true)), QRgb(0xFF475569));
        QCOMPARE(rgba(TestCard::_badgeColors(TestCardState::upcoming, false).fill), QRgb(0xFFFFFBEB));
        QCOMPARE(rgba(TestCard::_badgeColors(TestCardState::upcoming, false).ink), QRgb(0xFFB45309));
        QCOMPARE(rgba(TestCard::_badgeColors(TestCardState::ready, true).fill), qRgba(0x2E, 0x3B, 0x8D, 64));
        // Action buttons.
        QCOMPARE(rgba(TestActionButton::colors(TestActionKind::view, true).ink), QRgb(0xFFC7D2FE));
        // This yellow returns in the selected section pill of the dark theme and, faded, in the
        // solutions footer, so a change to it touches all three checks.
        QCOMPARE(rgba(TestActionButton::colors(TestActionKind::start, true).fill), QRgb(0xFFFACD12));
        // Chips: light tint with ink; dark ink at 20 % with white.
        QCOMPARE(ExamChip::shownColors(ExamChipKind::review, false),
            std::make_pair(QColor::fromRgba(0xFFFEF3C7), QColor::fromRgba(0xFF92400E)));
        // An alpha of 51 is exactly 20 % of 255. The tint is the ink colour of the kind itself,
        // which is why the text on top switches to white.
        QCOMPARE(rgba(ExamChip::shownColors(ExamChipKind::minus, true).first), qRgba(0xDC, 0x26, 0x26, 51));
        QCOMPARE(ExamChip::shownColors(ExamChipKind::minus, true).second, QColor(Qt::white));
        // Options.
        QCOMPARE(rgba(ExamOption::look(ExamOptionState::correct, false).fill), QRgb(0xFFF0FDF4));
        // An alpha of 46 is 18 % of 255, rounded from 45.9.
        QCOMPARE(rgba(ExamOption::look(ExamOptionState::wrong, true).fill), qRgba(0xDC, 0x26, 0x26, 46));
        QCOMPARE(rgba(ExamOption::look(ExamOptionState::selected, false).stateColor), QRgb(0xFF17235F));
        QCOMPARE(ExamOption::look(ExamOptionState::none, false).label, AppColor::textSecondaryColor());
        // Review button.
        QCOMPARE(rgba(ExamFooter::reviewLook(true, false).fill), QRgb(0xFFF59E0B));
        // The review button has two looks: solid amber when its first argument is true, and
        // otherwise an outline in a paler amber.
        QCOMPARE(rgba(ExamFooter::reviewLook(false, false).border), QRgb(0xFFFCD34D));
        // An alpha of 38 is about 15 % of 255. In the dark theme the button that is not set gets
        // this faint fill.
        QCOMPARE(rgba(ExamFooter::reviewLook(false, true).fill), qRgba(0xF5, 0x9E, 0x0B, 38));
        // Selections: navy in the light theme, yellow in the dark one.
        QCOMPARE(rgba(TestFilterChips::chipLook(1, 1, {}, false).fill), QRgb(0xFF17235F));
        QCOMPARE(rgba(ExamSectionPills::pillLook(true, true).fill), QRgb(0xFFFACD12));
        QCOMPARE(rgba(ExamSectionPills::pillLook(true, true).ink), QRgb(0xFF1A1A2E));
        QCOMPARE(TestLangToggle::optionLook(true, true).ink, QColor(Qt::white));
        QCOMPARE(rgba(TestLangToggle::optionLook(true, false).border), QRgb(0xFF17235F));
        QCOMPARE(TestFilterChips::chipLook(0, 1, {}, false).ink, AppColor::textSecondaryColor());
        // Label colours: only where the list holds a colour at that position.
        const QList<std::optional<QColor>> colours { std::nullopt, QColor(Qt::red) };
        QCOMPARE(TestFilterChips::chipLook(1, 0, colours, false).ink, QColor(Qt::red));
        QCOMPARE(TestFilterChips::chipLook(0, 2, colours, false).ink, AppColor::textSecondaryColor());
        QCOMPARE(TestFilterChips::chipLook(3, 0, colours, false).ink, AppColor::textSecondaryColor());
        // Solutions footer.
        QCOMPARE(SolutionFooter::previousLook(false).ink, AppColor::textMutedColor());
        QCOMPARE(rgba(SolutionFooter::nextLook(false).fill), qRgba(0xFA, 0xCD, 0x12, 115));
    }

    void textForms()
    {
        // These forms carry the type name in front of the value. They must not reach the user,
        // which partsSayTheirStateInWords() checks.
        QCOMPARE(toString(TestCardState::ready), QStringLiteral("TestCardState.ready"));
        QCOMPARE(toString(TestActionKind::muted), QStringLiteral("TestActionKind.muted"));
        QCOMPARE(toString(ExamChipKind::time), QStringLiteral("ExamChipKind.time"));
        QCOMPARE(toString(ExamOptionState::correct), QStringLiteral("ExamOptionState.correct"));
        // Label and count are joined by a middle dot, with a space on either side.
        QCOMPARE(PaletteLegend::keyText({ Qt::green, QStringLiteral("Answered"), 12, false }),
            QStringLiteral("Answered · 12"));
        QCOMPARE(SolutionToggle::label(true), QStringLiteral("Hide solution"));
        QCOMPARE(SolutionToggle::label(false), QStringLiteral("See solution"));
        // A total of zero gives 0 and not an infinity; the attempt page below draws a bar with
        // just such a total.
        QCOMPARE(ExamProgress::value(3, 0), 0.0);
    }

    // A screen reader hears states in words, never the type names of the text forms above.
    void partsSayTheirStateInWords()
    {
        Page page(false);
        // Builds the four cards alike except for their state, so a difference in what they say can
        // only come from the state or from the button kind tied to it.
        const auto card = [](TestCardState state) {
            TestCard::Inputs in;
            in.title = QStringLiteral("Mock Test 1");
            in.state = state;
            in.statusText = QStringLiteral("Status");
            in.primaryLabel = QStringLiteral("Open");
            in.primaryKind = state == TestCardState::ready ? TestActionKind::start : TestActionKind::muted;
            in.onTap = [] {};
            return new TestCard(in);
        };
        // Pairs each part with the words expected of it. Buttons of the start and view kinds
        // expect an empty description; only the muted kind has to add that it cannot be used now.
        const QList<std::pair<QWidget *, QString>> cases {
            { card(TestCardState::attempted), QStringLiteral("Attempted") },
            { card(TestCardState::ready), QStringLiteral("Ready to start") },
            { card(TestCardState::upcoming), QStringLiteral("Opens later") },
            { card(TestCardState::locked), QStringLiteral("Locked") },
            { new TestActionButton(QStringLiteral("Start"), {}, TestActionKind::start, {}), QString() },
            { new TestActionButton(QStringLiteral("View result"), {}, TestActionKind::view, {}), QString() },
            { new TestActionButton(QStringLiteral("Upcoming"), {}, TestActionKind::muted, {}),
                QStringLiteral("Not available now") },
            { new ExamChip(QStringLiteral("Q 3"), ExamChipKind::number), QStringLiteral("Question number") },
            { new ExamChip(QStringLiteral("+2"), ExamChipKind::plus), QStringLiteral("Marks for a right answer") },
            { new ExamChip(QStringLiteral("0.5"), ExamChipKind::minus),
                QStringLiteral("Marks taken off for a wrong answer") },
            { new ExamChip(QStringLiteral("Maths"), ExamChipKind::subject), QStringLiteral("Subject") },
            { new ExamChip(QStringLiteral("Review"), ExamChipKind::review), QStringLiteral("Marked for review") },
            { new ExamChip(QStringLiteral("01:20"), ExamChipKind::time), QStringLiteral("Time spent") },
            { new ExamOption(QStringLiteral("A"), new QWidget, ExamOptionState::none, {}), QStringLiteral("Not selected") },
            { new ExamOption(QStringLiteral("B"), new QWidget, ExamOptionState::selected, {}), QStringLiteral("Selected") },
            { new ExamOption(QStringLiteral("C"), new QWidget, ExamOptionState::correct, {}),
                QStringLiteral("Correct answer") },
            { new ExamOption(QStringLiteral("D"), new QWidget, ExamOptionState::wrong, {}), QStringLiteral("Wrong answer") },
        };
        for (const auto &[part, said] : cases) {
            // Gives the part its owner before the check. The page is never shown, so the
            // description has to be set by construction alone.
            page.add(part);
            QCOMPARE(part->accessibleDescription(), said);
        }
        // Nothing inside them (the cards' buttons included) names a type either.
        static const QRegularExpression typeName(QStringLiteral("[A-Z][A-Za-z]+(State|Kind)[.]"));
        // findChildren() searches all levels, so labels and buttons deep inside a card are
        // covered, not just the parts added above. A match would be a text such as
        // "TestCardState.ready".
        for (const QWidget *widget : page.root.findChildren<QWidget *>()) {
            // The failure message prints the offending text itself, because the loop gives no
            // other hint of which widget it came from.
            QVERIFY2(!typeName.match(widget->accessibleName()).hasMatch(), qPrintable(widget->accessibleName()));
            QVERIFY2(!typeName.match(widget->accessibleDescription()).hasMatch(),
                qPrintable(widget->accessibleDescription()));
        }
    }

    // ---- Parts with state ----

    void cardActions()
    {
        Page page(false);
        int taps = 0;
        int secondary = 0;
        // One set of inputs serves two cards: first with a secondary label and no secondary
        // action, later with the label removed and an action set.
        TestCard::Inputs in;
        in.title = QStringLiteral("Mock Test 4");
        in.state = TestCardState::locked;
        in.statusIcon = IconName::lock;
        in.statusText = QStringLiteral("Purchase to unlock");
        in.statusColor = AppColor::textMutedColor();
        in.primaryLabel = QStringLiteral("Locked");
        in.primaryKind = TestActionKind::muted;
        in.onTap = [&] { ++taps; };
        in.secondaryLabel = QStringLiteral("Syllabus");
        in.extras = { new KitLabel(QStringLiteral("extra"), KitTextStyle {}) };
        auto *card = new TestCard(in);
        page.add(card);
        page.root.show();
        // Clicks and visibility checks need widgets that are laid out and on screen, so the test
        // waits for the window first.
        QVERIFY(QTest::qWaitForWindowExposed(&page.root));
        // The secondary button hides the extras and, without its own action, runs the card's tap.
        QVERIFY(!visibleTexts(card).contains(QStringLiteral("extra")));
        QTest::mouseClick(card->secondaryButton(), Qt::LeftButton);
        QCOMPARE(taps, 1);
        // A muted primary button still runs the tap action.
        QTest::mouseClick(card->primaryButton(), Qt::LeftButton);
        QCOMPARE(taps, 2);
        // A point 10 px below the top edge, in the middle: it hits the card's body and not a
        // button. The count has to go up by one, so the card itself reacts to taps as well.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 10));
        QCOMPARE(taps, 3);
        // No badge text was given, so no badge may appear; the second card sets one and has to
        // show it.
        QVERIFY(!findByText(card, QStringLiteral("01")));

        // The label alone decides whether there is a secondary button. The action set on the next
        // line does not bring one back, as the last check of this test shows.
        in.secondaryLabel.reset();
        in.onSecondary = [&] { ++secondary; };
        // A widget can have only one parent, so the second card needs a label of its own instead
        // of the one handed to the first.
        in.extras = { new KitLabel(QStringLiteral("extra"), KitTextStyle {}) };
        in.badgeText = QStringLiteral("01");
        auto *withExtras = new TestCard(in);
        page.add(withExtras);
        // The page is already on screen, and Qt shows a widget added to a visible layout only once
        // the event loop runs. Showing it here makes its texts count as visible at once.
        withExtras->show();
        QVERIFY(visibleTexts(withExtras).contains(QStringLiteral("extra")));
        QVERIFY(findByText(withExtras, QStringLiteral("01")));
        QVERIFY(!withExtras->secondaryButton());
    }

    // A pair whose labels do not fit whole in half the row stacks; the page lays it out at the height it asks.
    void sheetButtonsNeverCutALabel_data()
    {
        // The width is what the pair itself gets, not the page. The two labels are the same in
        // both rows, so only the width decides between one row and two.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("stacked");
        QTest::newRow("a phone's dialog") << 286 << true;
        QTest::newRow("a wide sheet") << 520 << false;
    }

    void sheetButtonsNeverCutALabel()
    {
        QFETCH(int, width);
        QFETCH(bool, stacked);
        Page page(false);
        auto *pair = new TestSheetButtons(
            QStringLiteral("Practice again"), QStringLiteral("Review answers"), [] {}, [] {}, false, false);
        page.add(pair);
        // Takes the spare height, so the pair is not stretched and its height can be compared with
        // the one it asks for.
        page.column->addStretch(1);
        // Adds back the two side margins of 12 px, so the pair gets exactly the width of the row:
        // 286 needs a page of 310.
        page.root.resize(width + 24, 400);
        page.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.root));
        // Whether to stack depends on the width the layout hands out, which may arrive after the
        // window is exposed. The checks therefore retry instead of reading once.
        QTRY_COMPARE(pair->isStacked(), stacked);
        // The height depends on the width, because stacking needs two rows. A layout that ignored
        // this would cut off the lower button.
        QTRY_COMPARE(pair->height(), pair->heightForWidth(pair->width()));
        for (TestKitButton *button : { pair->cancelButton(), pair->confirmButton() })
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
        // Stacked, cancel lies above confirm. Side by side they share one y, so the comparison is
        // false, just like the flag.
        QCOMPARE(pair->cancelButton()->y() < pair->confirmButton()->y(), stacked);
    }

    void busyAndInertButtons()
    {
        Page page(false);
        int runs = 0;
        // Starts out busy, through the argument before the height, and is released at the end of
        // the test to show that the same button then works.
        auto *cta = new TestCta(
            QStringLiteral("Start test"), [&] { ++runs; }, {}, true, 48);
        // The last two arguments are the danger look and the busy flag. Here the pair is busy, and
        // both of its actions would raise the count if they ran.
        auto *pair = new TestSheetButtons(
            QStringLiteral("Cancel"), QStringLiteral("Submit"), [&] { ++runs; }, [&] { ++runs; }, false, true);
        // The reverse case: not busy, in the danger look, and with no cancel action. Its confirm
        // adds 10, so a run of it cannot be mistaken for one of the others.
        auto *inert = new TestSheetButtons(
            QStringLiteral("Cancel"), QStringLiteral("Submit"), {}, [&] { runs += 10; }, true, false);
        page.add(cta);
        page.add(pair);
        page.add(inert);
        page.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.root));
        QCOMPARE(cta->height(), 48);
        QTest::mouseClick(cta, Qt::LeftButton);
        QTest::mouseClick(pair->cancelButton(), Qt::LeftButton);
        QTest::mouseClick(pair->confirmButton(), Qt::LeftButton);
        // Busy blocks cancel as well as confirm, although only confirm shows a spinner.
        QCOMPARE(runs, 0);
        QVERIFY(cta->findChild<Spinner *>()->isVisible());
        QVERIFY(pair->confirmButton()->findChild<Spinner *>()->isVisible());
        QVERIFY(!pair->cancelButton()->findChild<Spinner *>());
        // Busy confirm at 60 %; a cancel without action ignores taps but keeps its outline.
        QCOMPARE(qRound(pair->confirmButton()->look().fill.alphaF() * 100), 60);
        QTest::mouseClick(inert->cancelButton(), Qt::LeftButton);
        QCOMPARE(runs, 0);
        // The outline still has its full width, so a cancel button without an action does not look
        // switched off.
        QCOMPARE(inert->cancelButton()->look().borderWidth, 1.5);
        QCOMPARE(rgba(inert->confirmButton()->look().fill), QRgb(0xFFDC2626));
        QTest::mouseClick(inert->confirmButton(), Qt::LeftButton);
        // The danger look changes only the colour: its confirm still runs, and the count of 10
        // shows that nothing else ran with it.
        QCOMPARE(runs, 10);
        cta->setCtaBusy(false);
        QTest::mouseClick(cta, Qt::LeftButton);
        QCOMPARE(runs, 11);
    }

    void selectionsReportEveryTap()
    {
        Page page(false);
        QList<int> chosen;
        // The selected index 7 lies past the two chips. That is allowed and means no selection, as
        // the loop over the fills checks.
        auto *chips = new TestFilterChips(
            { QStringLiteral("All"), QStringLiteral("Attempted") }, 7, [&](int index) { chosen << index; },
            QStringLiteral("12 tests"));
        auto *toggle = new TestLangToggle(
            { QStringLiteral("English"), QStringLiteral("Tamil") }, 0, [&](int index) { chosen << index; });
        // One count for two sections: the list of counts may be shorter than the list of names.
        auto *pills = new ExamSectionPills({ QStringLiteral("Maths"), QStringLiteral("Science") },
            { QStringLiteral("3/10") }, 1, [&](int index) { chosen << index; });
        page.add(chips);
        page.add(toggle);
        page.add(pills);
        page.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.root));
        // A selected index matching no chip highlights nothing.
        for (TestKitButton *chip : chips->chips())
            QCOMPARE(chip->look().fill, AppColor::surfaceColor());
        QTest::mouseClick(chips->chips()[1], Qt::LeftButton);
        // Option 0 is already selected, and so is pill 1 on the next line. Both taps are still
        // reported, so callers have to cope with a choice that changes nothing.
        QTest::mouseClick(toggle->options()[0], Qt::LeftButton);
        QTest::mouseClick(pills->pills()[1], Qt::LeftButton);
        // All three parts write to the same list, so this checks both the indices and their order.
        QCOMPARE(chosen, (QList<int> { 1, 0, 1 }));
        // Moves the highlight on the existing chips without building the row again.
        chips->setSelectedIndex(1);
        QCOMPARE(rgba(chips->chips()[1]->look().fill), QRgb(0xFF17235F));
        QVERIFY(visibleTexts(&page.root).contains(QStringLiteral("12 tests")));
    }

    void searchFieldShowsClearOnlyForAQuery()
    {
        Page page(false);
        QStringList edits;
        int clears = 0;
        // The field starts with the text "alg" but with an empty query as its last argument. These
        // are separate values, and the clear button follows the query, not the text.
        auto *field = new TestSearchField(
            QStringLiteral("alg"), QStringLiteral("Search tests"), [&](const QString &text) { edits << text; },
            [&] { ++clears; }, QString());
        page.add(field);
        page.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.root));
        QVERIFY(!field->clearButton()->isVisible());
        QTest::keyClicks(field->lineEdit(), QStringLiteral("e"));
        // One key gives one report with the whole new text. The letter lands at the end, so the
        // caret has to start behind the initial text.
        QCOMPARE(edits, QStringList { QStringLiteral("alge") });
        // Plays the caller's part: it hands the edited text back as the query, and only then does
        // the clear button appear.
        field->setQuery(QStringLiteral("alge"));
        QVERIFY(field->clearButton()->isVisible());
        QTest::mouseClick(field->clearButton(), Qt::LeftButton);
        QCOMPARE(clears, 1);
        // Clearing the text is the caller's work.
        QCOMPARE(field->lineEdit()->text(), QStringLiteral("alge"));
    }

    void dialogResults()
    {
        QWidget host;
        host.resize(375, 812);
        // Declared after its host, so it is destroyed first, while the host still exists. The
        // dialog actions below reach it through Navigator::instance().
        Navigator navigator(&host);
        // Gives the navigator a page for the dialogs to open above.
        navigator.push(new QWidget);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        // The caller's actions close it with their results.
        QCoro::Task<QVariant> confirmed = showTestDialog(
            QStringLiteral("Cancel"), QStringLiteral("Submit now?"), [] { Navigator::instance()->back(false); },
            [] { Navigator::instance()->back(true); }, QStringLiteral("Submit"), QStringLiteral("Submit test?"));
        // Can be looked up right after the call, because a QCoro task starts at once and runs up
        // to its first wait, by which time the panel is built.
        auto *panel = host.findChild<TestDialogPanel *>();
        QVERIFY(panel);
        // The dialog leaves 48 px of the host's width free, which makes the panel 327 px wide.
        QCOMPARE(panel->width(), 375 - 48);
        QTest::mouseClick(panel->buttons()->confirmButton(), Qt::LeftButton);
        // The task ends with the value that was passed to back(), here true from the confirm
        // action.
        QCOMPARE(runOrThrow(std::move(confirmed)), QVariant(true));

        // Not dismissible: a tap outside does nothing; cancel gives false.
        QCoro::Task<QVariant> kept = showTestDialog(
            QStringLiteral("Stay"), QStringLiteral("Leave the test?"), [] { Navigator::instance()->back(false); },
            [] { Navigator::instance()->back(true); }, QStringLiteral("Leave"), QStringLiteral("Leave?"), true, false);
        // The previous dialog has only just closed, so the test waits for a panel that is really
        // visible before it takes a new pointer.
        QTRY_VERIFY(host.findChild<TestDialogPanel *>() && host.findChild<TestDialogPanel *>()->isVisible());
        panel = host.findChild<TestDialogPanel *>();
        // The panel's parent receives the taps that miss the panel. The point (5, 5) lies in its
        // corner, clear of the panel.
        QTest::mouseClick(panel->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(navigator.isDialogOpen());
        QTest::mouseClick(panel->buttons()->cancelButton(), Qt::LeftButton);
        // Cancel gives a valid false, which is not the same as the invalid value of a dialog that
        // was tapped away. Callers can tell the two apart.
        QCOMPARE(runOrThrow(std::move(kept)), QVariant(false));

        // Dismissible: a tap outside closes it without a result.
        QCoro::Task<QVariant> dismissed = showTestDialog(
            QStringLiteral("Cancel"), QStringLiteral("Message"), {}, {}, QStringLiteral("OK"), QStringLiteral("Title"));
        QTRY_VERIFY(navigator.isDialogOpen());
        panel = host.findChild<TestDialogPanel *>();
        QTest::mouseClick(panel->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
        // Closing by a tap outside runs neither action and gives an invalid QVariant. Read as a
        // bool it would also be false, so the check asks for validity.
        QVERIFY(!runOrThrow(std::move(dismissed)).isValid());
    }

    void sheetResults()
    {
        QWidget host;
        host.resize(375, 812);
        Navigator navigator(&host);
        navigator.push(new QWidget);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        // A tall body scrolls inside 88 % of the screen while the bottom element stays in view.
        auto *body = new QWidget;
        // Taller than the whole host, so the sheet has to reach its height limit and scroll.
        body->setMinimumHeight(1500);
        auto *bottom
            = new TestCta(QStringLiteral("Choose"), [] { Navigator::instance()->back(QStringLiteral("pdf")); });
        // The second argument is the subtitle, here only spaces, and the third is the title.
        QCoro::Task<QVariant> chosen = showTestSheet(body, QStringLiteral("   "), QStringLiteral("Attach"), bottom);
        auto *panel = host.findChild<TestSheetPanel *>();
        QVERIFY(panel);
        // 812 × 0.88 is 714.56, cut to 714. The check retries because the sheet may take a moment
        // to settle.
        QTRY_COMPARE(panel->height(), int(812 * 0.88));
        // QRect::bottom() is top + height - 1, so 811 means the sheet touches the foot of an 812
        // px host.
        QCOMPARE(panel->geometry().bottom(), 811);
        QCOMPARE(panel->width(), 375);
        QVERIFY(panel->scrollArea()->verticalScrollBar()->maximum() > 0);
        QVERIFY(bottom->isVisible());
        // Maps the button's lower edge into the host's coordinates; it has to lie inside the
        // screen even though the body above it is too tall.
        QVERIFY(bottom->mapTo(&host, QPoint(0, bottom->height())).y() <= 812);
        // A blank subtitle leaves the title alone.
        QCOMPARE(panel->head()->findChildren<KitLabel *>().size(), 1);
        QTest::mouseClick(bottom, Qt::LeftButton);
        // A result can be any QVariant: the text passed to back() by the bottom button comes out
        // unchanged.
        QCOMPARE(runOrThrow(std::move(chosen)), QVariant(QStringLiteral("pdf")));

        // A short sheet sits at the foot; a tap above it closes it with nothing.
        QCoro::Task<QVariant> dismissed = showTestSheet(new KitLabel(QStringLiteral("Body"), KitTextStyle {}),
            QStringLiteral("Pick one"), QStringLiteral("Title"));
        QTRY_VERIFY(host.findChild<TestSheetPanel *>() && host.findChild<TestSheetPanel *>()->isVisible());
        panel = host.findChild<TestSheetPanel *>();
        // With little content the sheet shrinks to fit and does not fill up to the 88 % limit.
        QVERIFY(panel->height() < 300);
        QVERIFY(visibleTexts(panel->head()).contains(QStringLiteral("Pick one")));
        // The sheet is under 300 px high and sits at the foot, so it starts below y = 512 and this
        // point is well above it.
        QTest::mouseClick(panel->parentWidget(), Qt::LeftButton, {}, QPoint(100, 100));
        QVERIFY(!runOrThrow(std::move(dismissed)).isValid());

        // Dragged down by its head far enough, the sheet closes with nothing; a short drag springs back.
        QCoro::Task<QVariant> dragged = showTestSheet(
            new KitLabel(QStringLiteral("Body"), KitTextStyle {}), QString(), QStringLiteral("Drag me"));
        QTRY_VERIFY(host.findChild<TestSheetPanel *>() && host.findChild<TestSheetPanel *>()->isVisible());
        panel = host.findChild<TestSheetPanel *>();
        QWidget *head = panel->head();
        // The resting position, kept so that the short drag can be shown to end exactly where it
        // began.
        const int top = panel->y();
        // A drag of 10 px, from 5 to 15. The position is compared straight after the release,
        // without waiting.
        QTest::mousePress(head, Qt::LeftButton, {}, QPoint(50, 5));
        QTest::mouseMove(head, QPoint(50, 15));
        QTest::mouseRelease(head, Qt::LeftButton, {}, QPoint(50, 15));
        QCOMPARE(panel->y(), top);
        QVERIFY(navigator.isDialogOpen());
        QTest::mousePress(head, Qt::LeftButton, {}, QPoint(50, 5));
        // Half the panel's height is far enough to close it. No mouseMove is sent in between, so
        // the distance has to be taken from the place of release as well.
        QTest::mouseRelease(head, Qt::LeftButton, {}, QPoint(50, 5 + panel->height() / 2));
        QVERIFY(!runOrThrow(std::move(dragged)).isValid());
    }

    void attemptPartsReactOnlyWithActions()
    {
        Page page(false);
        int taps = 0;
        // Has a state to show but no action, as when solutions are being read: a click must do
        // nothing.
        auto *inert = new ExamOption(QStringLiteral("A"), new QWidget, ExamOptionState::correct, {});
        auto *live = new ExamOption(QStringLiteral("B"), new QWidget, ExamOptionState::none, [&] { ++taps; });
        // Question 1 of 1 with neither action set: both buttons are there and can be clicked, and
        // the position text is still shown.
        auto *footer = new SolutionFooter(1, 1, {}, {});
        page.add(inert);
        page.add(live);
        page.add(footer);
        page.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.root));
        QTest::mouseClick(inert, Qt::LeftButton);
        QTest::mouseClick(footer->previousButton(), Qt::LeftButton);
        QTest::mouseClick(footer->nextButton(), Qt::LeftButton);
        QCOMPARE(taps, 0);
        QTest::mouseClick(live, Qt::LeftButton);
        QCOMPARE(taps, 1);
        QVERIFY(visibleTexts(footer).contains(QStringLiteral("1 of 1")));
    }

    void paletteAndGrids()
    {
        Page page(false);
        int toggles = 0;
        // A badge is passed in, yet a closed section must have no grid: grid() gives null until
        // the section is open.
        auto *collapsed = new PaletteSection(
            QStringLiteral("Maths"), QStringLiteral("3 · 2 · 1 · 4"), false, [&] { ++toggles; },
            { new PaletteBadge(QStringLiteral("1"), Qt::green, false, false, {}) }, 6);
        // The opposite case: open but without badges. The grid exists and has a height of 0, so it
        // leaves no empty band.
        auto *expanded = new PaletteSection(QStringLiteral("Science"), QString(), true, {}, {}, 6);
        auto *legend = new PaletteLegend({ { Qt::green, QStringLiteral("Answered"), 1, false },
            { Qt::red, QStringLiteral("Not answered"), 2, false },
            { Qt::gray, QStringLiteral("Not visited"), 3, true } });
        auto *facts = new TestFactGrid({ { QStringLiteral("20"), QStringLiteral("Questions"), std::nullopt },
            { QStringLiteral("30 min"), QStringLiteral("Duration"), std::nullopt },
            { QStringLiteral("40"), QStringLiteral("Marks"), TestColors::green } });
        page.add(collapsed);
        page.add(expanded);
        page.add(legend);
        page.add(facts);
        page.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.root));
        QVERIFY(!collapsed->grid());
        QTest::mouseClick(collapsed->headRow(), Qt::LeftButton);
        // A tap on the head only reports the wish to open; the caller's action does the rest.
        QCOMPARE(toggles, 1);
        QVERIFY(expanded->grid());
        QCOMPARE(expanded->grid()->height(), 0);
        // Entries go two to a row, so three of them need a second row.
        QCOMPARE(legend->rowCount(), 2);
        // The odd fact keeps half the width.
        const QWidget *first = findByText(facts, QStringLiteral("Questions"));
        const QWidget *third = findByText(facts, QStringLiteral("Marks"));
        // The text search has to hand back the whole box and not the label inside it, or the
        // widths compared next would be those of the texts.
        QVERIFY(qobject_cast<const LearnCardBox *>(third));
        QCOMPARE(third->width(), first->width());
        QVERIFY(third->y() > first->y());
    }

    // ---- Pictures ----

    void gallery_data()
    {
        // Each row draws every gallery page once, in the light or in the dark theme.
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void gallery()
    {
        QFETCH(bool, dark);
        // Set before any part is created, because the parts and the pages below ask for their
        // colours while they are being built. cleanup() puts the light theme back.
        LmsTheme::setActive(dark ? LmsTheme::dark() : LmsTheme::light());
        const QString theme = themeName(dark);
        // Some pages go on to draw a second one, so each theme gives eleven pictures in all. A
        // failed check inside a helper leaves only that helper, and the remaining pages are still
        // drawn.
        _cardsPage(dark, theme);
        _controlsPage(dark, theme);
        _attemptPage(dark, theme);
        _palettePage(dark, theme);
        _resultsPage(dark, theme);
        _dialogAndSheet(dark, theme);
    }

private:
    void _cardsPage(bool dark, const QString &theme)
    {
        Page page(dark);
        // Fills in what all four cards share and returns the inputs, so that each card below sets
        // only what is special to its state.
        const auto card = [](TestCardState state, const QString &title) {
            TestCard::Inputs in;
            in.title = title;
            in.state = state;
            in.onTap = [] {};
            return in;
        };
        TestCard::Inputs done
            = card(TestCardState::attempted, QStringLiteral("Mock Test 1: Indian Polity and Constitution"));
        done.badgeText = QStringLiteral("01");
        done.meta = { { IconName::quiz, QStringLiteral("50 Qs") }, { IconName::schedule, QStringLiteral("60 min") },
            { IconName::emojiEvents, QStringLiteral("100 marks") } };
        // 72.5 of 100 gives 0.725, so the bar has the green tone, and the text reads "Rank 3 of
        // 120".
        done.score = TestScoreInfo { 72.5, 100, 3, 120 };
        done.statusIcon = IconName::checkCircle;
        done.statusText = QStringLiteral("Attempted · 12 Mar");
        done.statusColor = TestColors::green;
        done.secondaryLabel = QStringLiteral("Retake");
        done.primaryLabel = QStringLiteral("View result");
        done.primaryKind = TestActionKind::view;
        page.add(new TestCard(done));

        TestCard::Inputs ready = card(TestCardState::ready, QStringLiteral("Mock Test 2: Geography"));
        ready.badgeText = QStringLiteral("02");
        ready.meta = { { IconName::quiz, QStringLiteral("25 Qs") }, { IconName::schedule, QStringLiteral("30 min") } };
        ready.tag = learnTag(QStringLiteral("FREE"), TestColors::greenTint, TestColors::green);
        ready.statusIcon = IconName::playCircle;
        ready.statusText = QStringLiteral("Ready to start");
        ready.statusColor = TestColors::indigo;
        ready.primaryLabel = QStringLiteral("Start free");
        ready.primaryIcon = IconName::playArrow;
        // The second card is the only one with this flag, which the pixel check at the end relies
        // on.
        ready.highlighted = true;
        page.add(new TestCard(ready));

        TestCard::Inputs later = card(TestCardState::upcoming, QStringLiteral("Mock Test 3: History"));
        later.badgeText = QStringLiteral("03");
        // 29.5 of 60 lies just below one half and has no rank: this draws the low tone and the bar
        // without a rank text.
        later.score = TestScoreInfo { 29.5, 60, std::nullopt, std::nullopt };
        later.statusIcon = IconName::event;
        later.statusText = QStringLiteral("Opens 20 Mar, 10:00 AM");
        later.statusColor = TestColors::darkAmber;
        later.primaryLabel = QStringLiteral("Upcoming");
        later.primaryKind = TestActionKind::muted;
        page.add(new TestCard(later));

        TestCard::Inputs locked = card(TestCardState::locked, QStringLiteral("Mock Test 4: Economy"));
        locked.badgeText = QStringLiteral("04");
        locked.statusIcon = IconName::lock;
        locked.statusText = QStringLiteral("Purchase to unlock");
        locked.statusColor = AppColor::textMutedColor();
        locked.primaryLabel = QStringLiteral("Locked");
        locked.primaryIcon = IconName::lock;
        locked.primaryKind = TestActionKind::muted;
        page.add(new TestCard(locked));
        const QImage image = page.grab(QStringLiteral("cards_") + theme);
        // The highlighted card wears the yellow border.
        const QWidget *highlighted = page.root.findChildren<TestCard *>()[1];
        // Samples the middle of the card's top edge, where only the border is painted. The point
        // is in widget coordinates and the image in device pixels, so the two agree at a device
        // pixel ratio of 1.
        QCOMPARE(image.pixelColor(highlighted->mapTo(&page.root, QPoint(highlighted->width() / 2, 0))).rgb(),
            TestColors::accent.rgb());
    }

    void _controlsPage(bool dark, const QString &theme)
    {
        Page page(dark);
        auto *icons = new QWidget;
        auto *iconRow = new QHBoxLayout(icons);
        iconRow->setContentsMargins(0, 0, 0, 0);
        iconRow->addWidget(new TestIconButton(IconName::download, QStringLiteral("Download"), [] {}));
        iconRow->addWidget(new TestIconButton(
            IconName::locationOn, QStringLiteral("Directions"), [] {}, TestColors::red));
        iconRow->addStretch(1);
        page.add(icons);
        // Four chips but three label colours: the third chip gets amber, and the last one, past
        // the end of the list, gets the usual colour.
        page.add(new TestFilterChips(
            { QStringLiteral("All"), QStringLiteral("Attempted"), QStringLiteral("Pending"), QStringLiteral("Locked") },
            1, [](int) {}, QStringLiteral("24 tests"), { std::nullopt, std::nullopt, TestColors::darkAmber }));
        // Text and query are both set, so this field shows its clear button; the empty one after
        // it shows the placeholder.
        page.add(new TestSearchField(
            QStringLiteral("polity"), QStringLiteral("Search tests"), [](const QString &) {}, [] {},
            QStringLiteral("polity")));
        page.add(new TestSearchField(
            QString(), QStringLiteral("Search tests"), [](const QString &) {}, [] {}, QString()));
        // One option is written in Tamil script, so the picture also shows how the loaded fonts
        // handle it next to Latin letters.
        page.add(new TestLangToggle({ QStringLiteral("English"), QStringLiteral("தமிழ்") }, 0, [](int) {}));
        page.add(new TestCta(
            QStringLiteral("Start test"), [] {}, IconName::playArrow, false, 48));
        page.add(new TestCta(
            QStringLiteral("Start test"), [] {}, {}, true, 44));
        page.add(new TestSheetButtons(
            QStringLiteral("Cancel"), QStringLiteral("Submit"), [] {}, [] {}, false, false));
        // Danger and busy together, a pairing that the click tests do not build.
        page.add(new TestSheetButtons(
            QStringLiteral("Keep"), QStringLiteral("Delete"), [] {}, [] {}, true, true));
        page.grab(QStringLiteral("controls_") + theme);
        _beforeTestPage(dark, theme);
    }

    void _beforeTestPage(bool dark, const QString &theme)
    {
        Page page(dark);
        page.add(new TestSummaryCard(QStringLiteral("Group 4 Full Mock Test"),
            { new ExamChip(QStringLiteral("100 Qs"), ExamChipKind::number),
                new ExamChip(QStringLiteral("120 min"), ExamChipKind::time, IconName::schedule),
                new ExamChip(QStringLiteral("-0.25"), ExamChipKind::minus, IconName::removeCircle) },
            IconName::assignment));
        // Three facts again, so the last one stands alone in the second row at half width.
        page.add(new TestFactGrid({ { QStringLiteral("100"), QStringLiteral("Questions"), std::nullopt },
            { QStringLiteral("120 min"), QStringLiteral("Duration"), std::nullopt },
            { QStringLiteral("+1 / -0.25"), QStringLiteral("Marking"), TestColors::green } }));
        page.add(new TestRule(IconName::timer,
            QStringLiteral("The timer starts as soon as you begin and the test is "
                           "submitted by itself when the time is over.")));
        page.add(new LearnBuyBar(
            QStringLiteral("1999"), QStringLiteral("1499"), [] {}, QStringLiteral("Buy now")));
        page.add(new LearnRestrictedBar(
            QStringLiteral("Enrolment for this series is handled by the academy office."), [] {}));
        page.grab(QStringLiteral("before_test_") + theme);
    }

    void _attemptPage(bool dark, const QString &theme)
    {
        Page page(dark);
        // The exam bars run from edge to edge; the inner widget below gives the other parts their
        // 12 px side margins back.
        page.column->setContentsMargins(0, 0, 0, 0);
        ExamBar::Inputs in;
        // 1425 seconds of 3600 reads 23:45 and leaves the ring at about 0.4.
        in.remaining = 1425;
        in.total = 3600;
        in.languageBadge = QStringLiteral("EN");
        in.onLanguage = [] {};
        in.onPalette = [] {};
        in.onSubmit = [] {};
        in.submitLabel = QStringLiteral("Submit");
        page.add(new ExamBar(in));
        // The same inputs are used again, so the three actions carry over. 245 seconds reads 04:05
        // and is under the default limit, which gives the low look, here with the palette open and
        // no language badge.
        in.remaining = 245;
        in.paletteOpen = true;
        in.languageBadge = QString();
        page.add(new ExamBar(in));
        auto *inner = new QWidget;
        auto *column = new QVBoxLayout(inner);
        column->setContentsMargins(12, 0, 12, 0);
        column->setSpacing(10);
        // The middle count is empty, so a pill with no count is drawn between two that have one.
        column->addWidget(new ExamSectionPills(
            { QStringLiteral("General Tamil"), QStringLiteral("Aptitude"), QStringLiteral("General Studies") },
            { QStringLiteral("3/10"), QString(), QStringLiteral("0/50") }, 0, [](int) {}));
        column->addWidget(new ExamProgress(3, 20, IconName::schedule, QStringLiteral("01:24")));
        // A total of zero, for which the bar's value is 0, together with an empty time text.
        column->addWidget(new ExamProgress(20, 0, IconName::schedule, QString()));
        column->addWidget(new ExamQuestionCard(
            { new ExamChip(QStringLiteral("Q 3"), ExamChipKind::number),
                new ExamChip(QStringLiteral("+2"), ExamChipKind::plus, IconName::addCircle),
                new ExamChip(QStringLiteral("-0.5"), ExamChipKind::minus, IconName::removeCircle),
                new ExamChip(QStringLiteral("Polity"), ExamChipKind::subject),
                new ExamChip(QStringLiteral("Marked for review"), ExamChipKind::review, IconName::flag) },
            kitLabel(QStringLiteral("Which article of the Constitution deals with the Finance Commission?"),
                bodyText(), 4)));
        column->addWidget(new ExamQuestionCard(
            {}, kitLabel(QStringLiteral("A card without chips starts with the body."), bodyText(), 4)));
        page.add(inner);
        page.grab(QStringLiteral("attempt_") + theme);
        _answersPage(dark, theme);
    }

    void _answersPage(bool dark, const QString &theme)
    {
        Page page(dark);
        page.column->setContentsMargins(0, 12, 0, 0);
        auto *inner = new QWidget;
        auto *column = new QVBoxLayout(inner);
        column->setContentsMargins(12, 0, 12, 0);
        column->setSpacing(10);
        const QStringList answers { QStringLiteral("Article 280"), QStringLiteral("Article 356"),
            QStringLiteral("Article 370"), QStringLiteral("Article 112") };
        // Matched to the answers by position. Both lists have four entries, and the loop below
        // counts to four, so a new answer needs changes in all three places.
        const ExamOptionState states[]
            = { ExamOptionState::selected, ExamOptionState::none, ExamOptionState::correct, ExamOptionState::wrong };
        for (int i = 0; i < 4; ++i)
            column->addWidget(
                new ExamOption(QString(QChar('A' + i)), kitLabel(answers[i], bodyText()), states[i], [] {}));
        page.add(inner);
        // Keeps the spare height between the options and the footers, instead of leaving all of it
        // below them.
        page.column->addStretch(1);
        page.add(new ExamFooter(
            false, [] {}, [] {}, QStringLiteral("Save & next"), [] {}, QStringLiteral("Review"),
            QStringLiteral("Clear")));
        // Set as marked for review, with a label far too long for the button, to show how the
        // footer copes with it.
        page.add(new ExamFooter(
            true, [] {}, [] {}, QStringLiteral("Submit test and see the result of every section at once"), [] {},
            QStringLiteral("Review"), QStringLiteral("Clear")));
        page.grab(QStringLiteral("answers_") + theme);
    }

    void _palettePage(bool dark, const QString &theme)
    {
        Page page(dark);
        QList<QWidget *> badges;
        for (int i = 0; i < 15; ++i) {
            // Repeats every four badges: green, amber, red, red. The third argument is true for
            // badges 4, 8 and 12, and the fourth only for badge 6.
            const QColor colour = i % 4 == 0 ? TestColors::green : (i % 4 == 1 ? TestColors::amber : TestColors::red);
            badges << new PaletteBadge(QString::number(i + 1), colour, i % 4 == 3, i == 5, [] {});
        }
        badges << new PaletteBadge(QStringLiteral("16"), Qt::gray, true, true, [] {});
        page.add(new PaletteSection(
            QStringLiteral("General Tamil"), QStringLiteral("4 · 3 · 4 · 5"), true, [] {}, badges, 6));
        page.add(new PaletteSection(
            QStringLiteral("Aptitude and Mental Ability Tests of the Group"), QStringLiteral("0 · 0 · 0 · 25"), false,
            [] {}, {}, 6));
        // Five entries, so the last row holds only one. "Not visited" passes an invalid QColor
        // along with its flag, so that entry brings no colour of its own.
        page.add(new PaletteLegend({ { TestColors::green, QStringLiteral("Answered"), 4, false },
            { TestColors::red, QStringLiteral("Not answered"), 3, false },
            { TestColors::amber, QStringLiteral("Marked for review"), 4, false },
            { QColor(), QStringLiteral("Not visited"), 5, true },
            { TestColors::indigo, QStringLiteral("Reattempt"), 0, false } }));
        page.add(new TestSummaryGrid(100, 62, 38, 0));
        page.grab(QStringLiteral("palette_") + theme);
    }

    void _resultsPage(bool dark, const QString &theme)
    {
        Page page(dark);
        page.add(new SolutionExplanation(
            kitLabel(QStringLiteral("Article 280 provides for a Finance Commission constituted by the President every "
                                     "fifth year."),
                bodyText(), 5),
            QStringLiteral("Solution")));
        auto *toggles = new QWidget;
        auto *toggleRow = new QHBoxLayout(toggles);
        toggleRow->setContentsMargins(0, 0, 0, 0);
        toggleRow->addWidget(new SolutionToggle(false, [] {}));
        toggleRow->addWidget(new SolutionToggle(true, [] {}));
        toggleRow->addStretch(1);
        page.add(toggles);
        // The last tile has a number, a label and a suffix that are all too long for a third of
        // the row; the others show the usual lengths.
        page.add(new TestStatTiles(
            { { QStringLiteral("5"), QStringLiteral("Attempted"), TestColors::green, QStringLiteral("/12") },
                { QStringLiteral("72%"), QStringLiteral("Average score"), TestColors::indigo, QString() },
                { QStringLiteral("1234567.25"), QStringLiteral("Best marks of every series"), TestColors::amber,
                    QStringLiteral("/100000") } }));
        page.add(new TestNextUpCard(
            QStringLiteral("Mock Test 5: Indian Economy and Five Year Plans with a title "
                           "that runs to three lines on a phone"),
            QStringLiteral("50 Qs · 60 min"), [] {}, QStringLiteral("NEXT UP")));
        // The smallest form of the card above: a short title and no second line.
        page.add(new TestNextUpCard(
            QStringLiteral("Mock Test"), QString(), [] {}, QStringLiteral("NEXT UP")));
        page.grab(QStringLiteral("results_") + theme);
        _trendPage(dark, theme);
    }

    void _trendPage(bool dark, const QString &theme)
    {
        Page page(dark);
        // Runs through the height and colour rules in one row: 0 and -0.2 give the lowest bar,
        // 0.49 and 0.5 lie on either side of the colour change, 1.4 is cut to the full height, and
        // 0.62 is navy because it is last.
        page.add(new TestScoreTrend({ QStringLiteral("T-01"), QStringLiteral("T-02"), QStringLiteral("T-04"),
                                        QStringLiteral("T-05"), QStringLiteral("T-07"), QStringLiteral("T-08") },
            { 0.0, 0.49, 0.5, 1.4, -0.2, 0.62 }, QStringLiteral("Score trend")));
        // A single bar is also the last one, so it is navy even though 0.3 is below one half.
        page.add(new TestScoreTrend({ QStringLiteral("T-01") }, { 0.3 }, QStringLiteral("Score trend")));
        auto *reattempt = new TestCta(
            QStringLiteral("Check answer"), [] {}, IconName::replay, false, 40);
        page.add(new SolutionFooter(
            3, 20, [] {}, [] {}, reattempt));
        // First and last question at once, with no actions: the footer as it looks when neither
        // way is open.
        page.add(new SolutionFooter(1, 1, {}, {}));
        page.grab(QStringLiteral("trend_") + theme);
    }

    void _dialogAndSheet(bool dark, const QString &theme)
    {
        Page page(dark);
        page.column->setContentsMargins(0, 0, 0, 0);
        // Declared after the page, so it is destroyed before the root widget it works on.
        Navigator navigator(&page.root);
        auto *behind = new QWidget;
        auto *behindColumn = new QVBoxLayout(behind);
        behindColumn->addWidget(new TestScoreTrend(
            { QStringLiteral("T-01"), QStringLiteral("T-02") }, { 0.4, 0.8 }, QStringLiteral("Score trend")));
        behindColumn->addStretch(1);
        navigator.push(behind);
        page.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.root));

        QCoro::Task<QVariant> dialog = showTestDialog(
            QStringLiteral("Cancel"),
            QStringLiteral("You have 12 questions not answered. Once submitted, you cannot change your answers."),
            [] { Navigator::instance()->back(false); }, [] { Navigator::instance()->back(true); },
            QStringLiteral("Submit"), QStringLiteral("Submit test?"));
        // The one use of Page::grab() here. The two later pictures are taken straight from root,
        // so no further stretch is added to the column.
        page.grab(QStringLiteral("dialog_") + theme);
        navigator.back(false);
        // Runs the task to its end before the next dialog opens, so that no coroutine is left
        // waiting on a navigator that is about to go.
        runOrThrow(std::move(dialog));

        QCoro::Task<QVariant> danger = showTestDialog(
            QStringLiteral("Stay"), QStringLiteral("Your answers so far are kept."),
            [] { Navigator::instance()->back(false); }, [] { Navigator::instance()->back(true); },
            QStringLiteral("Leave"), QStringLiteral("Leave the test?"), true);
        // Gives the dialog time to open and paint; Page::grab(), which waits by itself, is not
        // used for this picture.
        QTest::qWait(200);
        if (const QString folder = grabFolder(); !folder.isEmpty())
            page.root.grab().save(folder + QStringLiteral("/test_kit_dialog_danger_") + theme + QStringLiteral(".png"));
        navigator.back(false);
        runOrThrow(std::move(danger));

        auto *body = new QWidget;
        auto *bodyColumn = new QVBoxLayout(body);
        bodyColumn->setContentsMargins(0, 0, 0, 0);
        bodyColumn->addWidget(new TestSummaryGrid(100, 62, 38, 7));
        bodyColumn->addWidget(new PaletteLegend({ { TestColors::green, QStringLiteral("Answered"), 62, false },
            { QColor(), QStringLiteral("Not visited"), 31, true } }));
        // The buttons in this sheet have empty actions, so the back() call after the picture is
        // what closes it.
        QCoro::Task<QVariant> sheet = showTestSheet(body, QStringLiteral("Check your counts before you submit."),
            QStringLiteral("Submit test?"),
            new TestSheetButtons(
                QStringLiteral("Cancel"), QStringLiteral("Submit"), [] {}, [] {}, false, false));
        QTest::qWait(200);
        if (const QString folder = grabFolder(); !folder.isEmpty())
            page.root.grab().save(folder + QStringLiteral("/test_kit_sheet_") + theme + QStringLiteral(".png"));
        // Closes the sheet without a result, which lets the task below finish.
        navigator.back();
        runOrThrow(std::move(sheet));
    }

    // A function and not a constant, so the text colour is asked for on each call and fits the
    // theme of the page being drawn.
    static KitTextStyle bodyText() { return homeFont(500, AppColor::textPrimaryColor(), 14, 1.4); }
};

// Registers the class with the test runner. The .moc include after it is needed because a class
// with Q_OBJECT is defined in this source file and not in a header.
KESTOVAR_TEST(TestKitTest)
#include "test_kit_test.moc"
