/*
 * Builds and paints the widgets around a test's results: a foot bar for stepping through
 * solutions, an explanation box with its toggle, a row of statistic tiles, a gradient card that
 * starts a test, and a bar chart of scores. Constructors lay out their children once from the
 * values passed in, and the painted parts draw from copies of those values. Sizes are design
 * pixels multiplied by testScale(). Widgets without their own label text paint it themselves and
 * set an accessible name for screen readers.
 */
#include "app/screen/paid_test_series_list/test_widgets_result.h"

#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/shadow_underlay.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Layout margins and fixed sizes take whole pixels, so scaled lengths are rounded to the nearest,
// halves away from zero: 12.5 gives 13.
int px(qreal value)
{
    return int(std::round(value));
}

const QColor kLavender = PhonePalette::lavenderDim;
const QColor kLavenderLight = PhonePalette::lavender;

} // namespace

// ---- Solutions footer ----

TestKitButton::Look SolutionFooter::previousLook(bool enabled)
{
    TestKitButton::Look look;
    look.fill = AppColor::surfaceColor();
    look.border = AppColor::borderColor();
    look.borderWidth = 1.5;
    // Only the ink tells a disabled button from an enabled one here; fill and outline stay the
    // same.
    look.ink = enabled ? AppColor::textPrimaryColor() : AppColor::textMutedColor();
    return look;
}

TestKitButton::Look SolutionFooter::nextLook(bool enabled)
{
    TestKitButton::Look look;
    // When disabled, the fill fades to 45% and the ink stays, the reverse of the Previous button,
    // whose ink changes.
    look.fill = enabled ? TestColors::accent : testAlpha(TestColors::accent, 0.45);
    look.border = Qt::transparent;
    look.borderWidth = 1.5;
    look.ink = TestColors::accentInk;
    return look;
}

// An empty callback marks an end of the list: the button on that side gets its disabled look. The
// position is printed as given, so the caller passes it counted from 1. The extra widget may be
// null; otherwise it sits above the buttons and becomes a child of this bar.
SolutionFooter::SolutionFooter(int position, int count, std::function<void()> onPrevious, std::function<void()> onNext,
    QWidget *extra, QWidget *parent)
    : TestFootBar(false, parent)
{
    const double s = testScale();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(px(12 * s), px(10 * s), px(12 * s), px(10 * s));
    column->setSpacing(0);
    if (extra) {
        column->addWidget(extra);
        column->addSpacing(px(10 * s));
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(px(10 * s));
    const KitTextStyle style = homeFont(800, Qt::black, 13 * s);
    // Both callbacks are tested before they are moved into the buttons below; a moved-from
    // std::function no longer tells reliably whether it held a target.
    const bool hasPrevious = bool(onPrevious);
    const bool hasNext = bool(onNext);
    m_previous = new TestKitButton(QStringLiteral("Previous"), style, 44 * s, std::move(onPrevious));
    m_previous->setLook(previousLook(hasPrevious));
    m_previous->setLeadingIcon(IconName::chevronLeft, 18 * s);
    m_next = new TestKitButton(QStringLiteral("Next"), style, 44 * s, std::move(onNext));
    m_next->setLook(nextLook(hasNext));
    m_next->setTrailingIcon(IconName::chevronRight, 18 * s);
    for (TestKitButton *button : { m_previous, m_next }) {
        button->setRadius(12 * s);
        button->setPadding(14 * s);
        button->setIconGap(2 * s);
    }
    row->addWidget(m_previous);
    auto *place = kitLabel(
        QStringLiteral("%1 of %2").arg(position).arg(count), homeFont(600, AppColor::textSecondaryColor(), 12 * s));
    place->setAlignment(Qt::AlignCenter);
    // The counter takes all the width the buttons leave, which pushes them to the two edges and
    // centres the text between them.
    place->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(place, 1);
    row->addWidget(m_next);
    // The buttons and the counter were made without a parent. Adding the row to a column already
    // installed on this widget makes them its children, which also settles who deletes them.
    column->addLayout(row);
}

// ---- Explanation ----

SolutionExplanation::SolutionExplanation(QWidget *content, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    const double s = testScale();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(px(14 * s), px(12 * s), px(14 * s), px(12 * s));
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(px(6 * s));
    head->addWidget(new TestGlyph(KitIcon(IconName::lightbulb, true), 17 * s, TestColors::green));
    head->addWidget(kitLabel(title, homeFont(800, TestColors::green, 12.5 * s)), 1);
    column->addLayout(head);
    // With null content the box is just its heading, without the gap below it. Content that is
    // given becomes a child of this box.
    if (content) {
        column->addSpacing(px(6 * s));
        column->addWidget(content);
    }
}

void SolutionExplanation::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Dark mode is read at each paint. There the box uses translucent green, 14% for the fill and
    // 40% for the border, so the background shows through.
    const bool dark = AppColor::isDark(this);
    KitDecoration box;
    box.fill = dark ? testAlpha(TestColors::green, 0.14) : PhonePalette::successWash;
    box.borderColor = dark ? testAlpha(TestColors::green, 0.40) : PhonePalette::successPale;
    box.borderWidth = 1;
    box.radius = 14 * testScale();
    kitPaintDecoration(painter, QRectF(rect()), box, false);
}

// ---- Toggle ----

QString SolutionToggle::label(bool shown)
{
    return shown ? QStringLiteral("Hide solution") : QStringLiteral("See solution");
}

// The label and the icon variant both follow the shown flag as it is at construction, so they have
// to change together when the state does.
SolutionToggle::SolutionToggle(bool shown, std::function<void()> onTap, QWidget *parent)
    : TestKitButton(
        label(shown), homeFont(700, Qt::black, 13 * testScale()), 36 * testScale(), std::move(onTap), parent)
{
    const double s = testScale();
    Look look;
    // The ink is chosen once, here, and does not follow a later theme change by itself.
    look.ink = AppColor::isDark() ? TestColors::accent : TestColors::indigo;
    setLook(look);
    // Far more than half of the 36 high button, meant for fully round ends.
    setRadius(99);
    setPadding(10 * s);
    setLeadingIcon(KitIcon(IconName::lightbulb, shown), 18 * s);
}

// ---- Statistic tiles ----

namespace {

// A value followed by a smaller suffix on one line, cut with an ellipsis when too long.
class ValueLine : public QWidget
{
public:
    ValueLine(const QString &value, const QString &suffix)
        : m_value(value)
        , m_suffix(suffix)
    {
        // The text is painted rather than held in a label, so the whole of it is given here,
        // uncut, even when the painted line ends in an ellipsis.
        setAccessibleName(value + suffix);
        // The width hint is ignored so that a long value cannot widen its tile; the painting cuts
        // it instead.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // A line height of 1.3 times the 17 pixel font: 22.1, so 22 pixels at scale 1.
        setFixedHeight(px(17 * testScale() * 1.3));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double s = testScale();
        QPainter painter(this);
        const QFont valueFont = homeFont(800, Qt::black, 17 * s).font();
        const QFont suffixFont = homeFont(600, Qt::black, 12 * s).font();
        const QFontMetricsF valueMetrics(valueFont);
        const QFontMetricsF suffixMetrics(suffixFont);
        // Centres the line by its ascent and descent. With a height of 22, an ascent of 16 and a
        // descent of 4 the baseline is at 17, which leaves 1 pixel above and 1 below. The suffix
        // shares this baseline although its font is smaller.
        const qreal baseline = (height() + valueMetrics.ascent() - valueMetrics.descent()) / 2;
        const qreal valueWidth = valueMetrics.horizontalAdvance(m_value);
        const qreal room = width();
        painter.setFont(valueFont);
        painter.setPen(AppColor::textPrimaryColor(this));
        // The value has priority: once it fills the line, it alone is drawn, cut if needed, and
        // the suffix is dropped.
        if (valueWidth >= room) {
            painter.drawText(QPointF(0, baseline), valueMetrics.elidedText(m_value, Qt::ElideRight, room));
            return;
        }
        painter.drawText(QPointF(0, baseline), m_value);
        if (m_suffix.isEmpty())
            return;
        painter.setFont(suffixFont);
        painter.setPen(AppColor::textMutedColor(this));
        // The suffix starts where the value ends and gets what is left: in a line of 100 with a
        // value of 60, it is cut to 40.
        painter.drawText(
            QPointF(valueWidth, baseline), suffixMetrics.elidedText(m_suffix, Qt::ElideRight, room - valueWidth));
    }

private:
    QString m_value;
    QString m_suffix;
};

// One tile: card look at radius 14, a coloured stripe on the left, the value line and the label.
class StatTile : public QWidget
{
public:
    explicit StatTile(const TestStatTile &tile)
        : m_color(tile.color)
    {
        const double s = testScale();
        setAccessibleName(tile.label);
        // With the width hint ignored, the equal stretch in the row of tiles decides the width,
        // not the text.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        new KitShadowUnderlay(this, learnCard(this, 14).shadow, 14);
        KitShadowUnderlay::markSurface(this);
        auto *column = new QVBoxLayout(this);
        // The left margin is the 4 wide stripe plus the same 10 of padding as on the other sides.
        // A change to the stripe's width in paintEvent must be made here too.
        column->setContentsMargins(px(4 * s + 10 * s), px(10 * s), px(10 * s), px(10 * s));
        column->setSpacing(px(2 * s));
        column->addWidget(new ValueLine(tile.value, tile.suffix));
        auto *label = kitLabel(tile.label, homeFont(500, AppColor::textMutedColor(), 10.5 * s));
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const KitDecoration card = learnCard(this, 14);
        kitPaintDecoration(painter, QRectF(rect()), card, false);
        QPainterPath clip;
        // Keeps the square-cornered stripe inside the card's rounded corners. The clip is set only
        // after the card is painted, so it does not trim the card's own edge.
        clip.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14 * testScale(), 14 * testScale());
        painter.setClipPath(clip);
        painter.fillRect(QRectF(0, 0, 4 * testScale(), height()), m_color);
    }

private:
    QColor m_color;
};

} // namespace

TestStatTiles::TestStatTiles(const QList<TestStatTile> &tiles, QWidget *parent)
    : QWidget(parent)
{
    const double s = testScale();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(8 * s));
    // Equal stretch over tiles that ignore their width hints gives equal widths: three tiles in
    // 316 pixels at scale 1 share 316 - 16, so 100 each. An empty list leaves an empty row.
    for (const TestStatTile &tile : tiles)
        row->addWidget(new StatTile(tile), 1);
}

// ---- Next-up card ----

namespace {

// The small spaced capitals of the badge.
class SpacedText : public QWidget
{
public:
    SpacedText(const QString &text, const KitTextStyle &style, qreal spacing)
        : m_text(text)
        , m_font(style.font())
        , m_color(style.color)
    {
        // Set on the stored font, so the metrics used in paintEvent count the extra spacing when
        // they cut the text.
        m_font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
        setAccessibleName(text);
        // Lets a press on the text reach the card below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Rounded up, so that a fractional line height does not clip the letters.
        setFixedHeight(int(std::ceil(style.lineHeight())));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(m_font);
        painter.setPen(m_color);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(m_font).elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
    QFont m_font;
    QColor m_color;
};

} // namespace

// The base class is initialised before the members, so it receives the callback while it is still
// whole; only then is it moved into m_onStart, which the Start button uses. The two hold separate
// uses of the same action, one for the card and one for the button.
TestNextUpCard::TestNextUpCard(
    const QString &title, const QString &subtitle, std::function<void()> onStart, const QString &badge, QWidget *parent)
    : PhoneTapCard(onStart, parent)
    , m_onStart(std::move(onStart))
{
    const double s = testScale();
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    new KitShadowUnderlay(
        this, { KitShadowLayer { testAlpha(PhonePalette::brandNight, 0.25), QPointF(0, 8), 20 } }, 16 * s);
    KitShadowUnderlay::markSurface(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(px(14 * s), px(14 * s), px(14 * s), px(14 * s));
    row->setSpacing(px(12 * s));
    auto *tile = new TestBox(KitDecoration { testAlpha(Qt::white, 0.12), 12 * s, QColor(), 0, {} });
    // Presses pass through the icon box and the glyph inside it to the card, which handles the
    // tap. The title and subtitle are set up the same way.
    tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    tile->setFixedSize(px(40 * s), px(40 * s));
    auto *tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->addWidget(
        new TestGlyph(KitIcon(IconName::playCircle, true), 24 * s, TestColors::accent), 0, Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(px(2 * s));
    texts->addWidget(new SpacedText(badge, homeFont(700, kLavender, 10.5 * s), 0.6));
    auto *titleLabel = kitLabel(title, homeFont(800, Qt::white, 13.5 * s, 1.3), 2);
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(titleLabel);
    // An empty subtitle gets no label at all, so the column has no blank line or extra spacing.
    if (!subtitle.isEmpty()) {
        auto *sub = kitLabel(subtitle, homeFont(500, kLavenderLight, 11 * s));
        sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    auto *start
        = new TestKitButton(QStringLiteral("Start"), homeFont(800, TestColors::accentInk, 12.5 * s), 34 * s, [this] {
              // Calling an empty std::function throws, so a card without an action ignores the
              // tap. Capturing this is sound because the button is a child of the card and is
              // destroyed with it.
              if (m_onStart)
                  m_onStart();
          });
    TestKitButton::Look look;
    look.fill = TestColors::accent;
    look.ink = TestColors::accentInk;
    start->setLook(look);
    start->setRadius(10 * s);
    start->setPadding(12 * s);
    start->setIconGap(4 * s);
    start->setLeadingIcon(IconName::playArrow, 18 * s);
    m_start = start;
    row->addWidget(start, 0, Qt::AlignVCenter);
}

void TestNextUpCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = 16 * testScale();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    // Runs from corner to corner, so its angle follows the card's proportions.
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0, PhonePalette::brandNight);
    gradient.setColorAt(0.6, PhonePalette::brandDeep);
    gradient.setColorAt(1, PhonePalette::brandDusk);
    painter.fillPath(shape, gradient);
    // Painted after the gradient, which would otherwise cover it, and given the same rounded
    // shape.
    ripple()->paint(painter, shape, testAlpha(Qt::white, 0.12));
}

// ---- Score trend ----

double TestScoreTrend::barFraction(double value)
{
    // Tested first because comparisons with not-a-number are false, so the clamp would hand it on
    // and the bar's geometry would be broken. It becomes a full bar instead.
    if (std::isnan(value))
        return 1;
    return std::clamp(value, 0.0, 1.0);
}

// A height before scaling. The base of 8 keeps a score of 0 visible: 0 gives 8, 0.5 gives 31 and 1
// gives 54, the full height of the chart.
double TestScoreTrend::barHeight(double value)
{
    return barFraction(value) * 46 + 8;
}

// The last bar is navy whatever its score. The others split at one half: with five bars, index 2
// is indigo at 0.5 and amber at 0.49, while index 4 is navy in both cases.
QColor TestScoreTrend::barColor(int index, int count, double value, bool dark)
{
    if (index == count - 1)
        return TestColors::navy;
    // Compared before clamping; not-a-number counts as a good score.
    if (std::isnan(value) || value >= 0.5)
        return dark ? testAlpha(TestColors::indigo, 0.35) : TestColors::indigoTint;
    return dark ? testAlpha(TestColors::amber, 0.50) : PhonePalette::amberPale;
}

QString TestScoreTrend::countText(int count)
{
    return QStringLiteral("last ") + QString::number(count) + QStringLiteral(" tests");
}

namespace {

class TrendChart : public QWidget
{
public:
    explicit TrendChart(const QList<double> &values)
        : m_values(values)
    {
        // 54 is the tallest result of barHeight, 46 + 8, so a change there must be matched here or
        // full bars are cut off.
        setFixedHeight(px(54 * testScale()));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double s = testScale();
        const int n = int(m_values.size());
        // Nothing to draw, and the bar width below divides by the count.
        if (n == 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const qreal gap = 7 * s;
        // The gaps lie only between bars. Five bars in 328 pixels at scale 1 have four gaps of 7,
        // which leaves 300, so 60 each.
        const qreal barWidth = (width() - gap * (n - 1)) / n;
        const bool dark = AppColor::isDark(this);
        for (int i = 0; i < n; ++i) {
            const qreal h = TestScoreTrend::barHeight(m_values[i]) * s;
            const QRectF bar(i * (barWidth + gap), height() - h, barWidth, h);
            // At most half of the shorter side, so that opposite corners cannot overlap in narrow
            // or low bars: a bar 8 wide gets 4 instead of 6.
            const qreal top = qMin<qreal>(6 * s, qMin(bar.width(), bar.height()) / 2);
            const qreal bottom = qMin<qreal>(2 * s, top);
            QPainterPath path;
            // Traces the outline clockwise from the left edge just below the top corner. Qt counts
            // angles counter-clockwise from three o'clock, so each corner sweeps -90; the top
            // corners use the larger radius and the bottom ones the smaller.
            path.moveTo(bar.left(), bar.top() + top);
            path.arcTo(QRectF(bar.left(), bar.top(), 2 * top, 2 * top), 180, -90);
            path.lineTo(bar.right() - top, bar.top());
            path.arcTo(QRectF(bar.right() - 2 * top, bar.top(), 2 * top, 2 * top), 90, -90);
            path.lineTo(bar.right(), bar.bottom() - bottom);
            path.arcTo(QRectF(bar.right() - 2 * bottom, bar.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
            path.lineTo(bar.left() + bottom, bar.bottom());
            path.arcTo(QRectF(bar.left(), bar.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
            path.closeSubpath();
            painter.setBrush(TestScoreTrend::barColor(i, n, m_values[i], dark));
            painter.drawPath(path);
        }
    }

private:
    QList<double> m_values;
};

} // namespace

// Labels and values are separate lists, matched only by position. They need the same length for
// each label to stand under its bar; the count in the heading comes from the values.
TestScoreTrend::TestScoreTrend(
    const QStringList &labels, const QList<double> &values, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    const double s = testScale();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new LearnCardBox(16);
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(px(14 * s), px(12 * s), px(14 * s), px(12 * s));
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->addWidget(kitLabel(title, homeFont(800, AppColor::textPrimaryColor(), 12.5 * s)), 1);
    head->addWidget(kitLabel(countText(int(values.size())), homeFont(500, AppColor::textMutedColor(), 10.5 * s)));
    column->addLayout(head);
    column->addSpacing(px(8 * s));
    m_chart = new TrendChart(values);
    column->addWidget(m_chart);
    column->addSpacing(px(4 * s));
    auto *labelRow = new QHBoxLayout;
    // The same gap as between the bars in TrendChart, apart from rounding, which keeps the labels
    // in line with them.
    labelRow->setSpacing(px(7 * s));
    for (const QString &text : labels) {
        auto *label = kitLabel(text, homeFont(500, AppColor::textMutedColor(), 9.5 * s));
        label->setAlignment(Qt::AlignCenter);
        // Ignoring the text width lets the equal stretch give each label a column as wide as a
        // bar.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        labelRow->addWidget(label, 1);
    }
    column->addLayout(labelRow);
}
