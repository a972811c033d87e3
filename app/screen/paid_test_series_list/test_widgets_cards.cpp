/*
 * Draws and wires the widgets of a paid test list: the test card with its score bar and buttons,
 * filter chips, a search field, a language toggle, dialogs, bottom sheets, and the cards and foot
 * bars around a test. Static functions map a state and the dark flag to colours, and constructors
 * and paint events both draw on them. Sizes are mostly design units multiplied by testScale().
 * Taps leave through std::function callbacks; chips, toggle and search field show a new state when
 * their owner calls the matching setter. showTestDialog and showTestSheet build a panel, hand it
 * to Navigator and await the route's result.
 */
#include "app/screen/paid_test_series_list/test_widgets_cards.h"

#include "app/screen/common/phone_parts.h"
#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/theme/app_color.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/shadow_underlay.h"
#include "app/widget/kit/wrap_layout.h"
#include "platform/navigation/navigator.h"
#include "platform/display/plain_tool_tip.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Rounds a scaled design size to the whole pixels that layouts and fixed sizes take, halves going
// away from zero: 12.5 becomes 13. Painting code skips it and keeps fractional values.
int px(qreal value)
{
    return int(std::round(value));
}

} // namespace

// The switch has no default, so a compiler can warn when a new state is added without its text. A
// value outside the enumerators falls through to the empty string.
QString toString(TestCardState state)
{
    switch (state) {
    case TestCardState::attempted:
        return QStringLiteral("TestCardState.attempted");
    case TestCardState::ready:
        return QStringLiteral("TestCardState.ready");
    case TestCardState::upcoming:
        return QStringLiteral("TestCardState.upcoming");
    case TestCardState::locked:
        return QStringLiteral("TestCardState.locked");
    }
    return {};
}

QString toString(TestActionKind kind)
{
    switch (kind) {
    case TestActionKind::start:
        return QStringLiteral("TestActionKind.start");
    case TestActionKind::view:
        return QStringLiteral("TestActionKind.view");
    case TestActionKind::muted:
        return QStringLiteral("TestActionKind.muted");
    }
    return {};
}

QString spokenText(TestCardState state)
{
    switch (state) {
    case TestCardState::attempted:
        return QStringLiteral("Attempted");
    case TestCardState::ready:
        return QStringLiteral("Ready to start");
    case TestCardState::upcoming:
        return QStringLiteral("Opens later");
    case TestCardState::locked:
        return QStringLiteral("Locked");
    }
    return {};
}

// Only the muted kind gets a spoken description. For start and view the result is empty, which
// leaves the button's label to speak for itself.
QString spokenText(TestActionKind kind)
{
    return kind == TestActionKind::muted ? QStringLiteral("Not available now") : QString();
}

// ---- Score rules ----

double TestScoreInfo::fraction() const
{
    // Written as a negation so that a NaN total is caught along with zero and negative ones; every
    // comparison with NaN is false, so "total <= 0" would let it through to the division.
    if (!(total > 0))
        return 0;
    // The division can still give NaN, from a NaN score or from infinity over infinity. That must
    // be caught before std::clamp, whose comparisons would hand NaN straight back.
    const double value = score / total;
    if (std::isnan(value))
        return 0;
    // A negative score reads as an empty bar and a score above the total as a full one: -2 of 10
    // gives 0, 12 of 10 gives 1.
    return std::clamp(value, 0.0, 1.0);
}

// Exactly half is not low: 45 of 90 gives 0.5 and false. A score whose total is zero has fraction
// 0 and therefore counts as low.
bool TestScoreInfo::low() const
{
    return fraction() < 0.5;
}

// Whole marks print without a decimal and others with one: 7 gives "7", and 33.25 becomes 332.5,
// then 333, then "33.3". The rounding is done before formatting, so the text does not depend on
// how number() treats a half. NaN and infinity leave early, as neither can be rounded to a tenth.
QString testMarksText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == std::round(value))
        return QString::number(value, 'f', 0);
    // Halves away from zero at the tenth, as std::round does.
    const double tenths = std::round(value * 10) / 10;
    return QString::number(tenths, 'f', 1);
}

// ---- Action button ----

TestInkPair TestActionButton::colors(TestActionKind kind, bool dark)
{
    switch (kind) {
    case TestActionKind::start:
        return { TestColors::accent, TestColors::accentInk };
    case TestActionKind::view:
        return dark ? TestInkPair { testAlpha(TestColors::indigo, 0.25), TestColors::lightIndigo }
                    : TestInkPair { TestColors::indigoTint, TestColors::indigo };
    case TestActionKind::muted:
        break;
    }
    return { AppColor::surfaceMutedColor(), AppColor::textMutedColor() };
}

// The kind decides colours and the spoken description here and nothing else. A muted button is
// still handed its onTap, so a caller that wants no reaction has to pass an empty or harmless
// callback.
TestActionButton::TestActionButton(
    const QString &label, const KitIcon &icon, TestActionKind kind, std::function<void()> onTap, QWidget *parent)
    : TestKitButton(label, homeFont(800, Qt::black, 12 * testScale()), 32 * testScale(), std::move(onTap), parent)
    , m_kind(kind)
{
    const double s = testScale();
    const TestInkPair pair = colors(kind, AppColor::isDark());
    Look look;
    look.fill = pair.fill;
    look.ink = pair.ink;
    setLook(look);
    setRadius(9 * s);
    setPadding(12 * s);
    setIconGap(5 * s);
    setLeadingIcon(icon, 16 * s);
    setAccessibleDescription(spokenText(kind));
}

// ---- Thin bar ----

TestThinBar::TestThinBar(double value, qreal height, const QColor &fill, const QColor &track, QWidget *parent)
    : QWidget(parent)
    , m_value(std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0))
    , m_fill(fill)
    , m_track(track)
{
    // Rounded up, so a fractional scaled height such as 4.4 becomes 5 and does not lose part of a
    // row.
    setFixedHeight(int(std::ceil(height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("%1 %").arg(qRound(m_value * 100)));
}

// The width of 60 is just a starting wish; the Expanding policy lets a layout stretch the bar. The
// height repeats the fixed one set in the constructor.
QSize TestThinBar::sizeHint() const
{
    return QSize(60, height());
}

void TestThinBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(rect());
    const qreal radius = track.height() / 2;
    painter.setBrush(m_track);
    painter.drawRoundedRect(track, radius, radius);
    // Zero must stop here: the minimum width used below would otherwise draw a dot for a score of
    // nothing.
    if (m_value <= 0)
        return;
    painter.setBrush(m_fill);
    // The filled part is at least as wide as it is high, so its two round ends still form a
    // circle. On a bar 100 wide and 5 high, a value of 0.02 asks for 2 and gets 5.
    painter.drawRoundedRect(
        QRectF(0, 0, qMax(track.height(), track.width() * m_value), track.height()), radius, radius);
}

// ---- Score bar ----

QString TestScoreBar::rankText(std::optional<int> rank, std::optional<int> participants)
{
    if (!rank || *rank <= 0)
        return {};
    QString text = QStringLiteral("Rank ") + QString::number(*rank);
    if (participants && *participants >= 1)
        text += QStringLiteral(" of ") + QString::number(*participants);
    return text;
}

QColor TestScoreBar::tone(bool low)
{
    return low ? TestColors::darkAmber : TestColors::green;
}

// The dark theme lays a translucent tone over whatever lies behind, while the light theme uses a
// ready-made tint. The ink from tone() stays the same in both.
QColor TestScoreBar::fill(bool low, bool dark)
{
    if (dark)
        return testAlpha(low ? TestColors::amber : TestColors::green, 0.18);
    return low ? TestColors::amberTint : TestColors::greenTint;
}

// One low() decision drives the icon, its spoken name and the ink, so they cannot disagree. The
// ink is fixed here, whereas the background is worked out again on each paint from the stored
// score.
TestScoreBar::TestScoreBar(const TestScoreInfo &score, QWidget *parent)
    : QWidget(parent)
    , m_score(score)
{
    const double s = testScale();
    const bool low = score.low();
    const QColor ink = tone(low);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(px(10 * s), px(7 * s), px(10 * s), px(7 * s));
    row->setSpacing(px(8 * s));
    auto *icon
        = new TestGlyph(low ? KitIcon(IconName::trendingDown) : KitIcon(IconName::emojiEvents, true), 16 * s, ink);
    icon->setAccessibleName(low ? QStringLiteral("low score") : QStringLiteral("good score"));
    row->addWidget(icon);
    row->addWidget(kitLabel(
        testMarksText(score.score) + QStringLiteral(" / ") + testMarksText(score.total), homeFont(800, ink, 12.5 * s)));
    // The track is the ink itself at 18 % opacity, so bar and track always share a hue. The
    // stretch of 1 gives the bar the width that the marks and the rank leave over.
    row->addWidget(new TestThinBar(score.fraction(), 5, ink, testAlpha(ink, 0.18)), 1);
    const QString rank = rankText(score.rank, score.participants);
    if (!rank.isEmpty())
        row->addWidget(kitLabel(rank, homeFont(600, AppColor::textSecondaryColor(), 11 * s)));
}

void TestScoreBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill(m_score.low(), AppColor::isDark(this)));
    const qreal radius = 10 * testScale();
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

// ---- Dashed rule ----

TestDashedLine::TestDashedLine(const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Returns the start and end of each dash: 4 long, then a gap of 3, which makes the step of 7. The
// last dash is cut at the width, so a width of 10 gives 0 to 4 and 7 to 10. A width of zero gives
// no dashes.
std::vector<std::pair<qreal, qreal>> TestDashedLine::dashes(qreal width)
{
    std::vector<std::pair<qreal, qreal>> result;
    for (qreal x = 0; x < width; x += 7)
        result.emplace_back(x, qMin(x + 4, width));
    return result;
}

void TestDashedLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The flat cap ends a line exactly at its end point. A square or round cap would add half the
    // pen width at both ends and eat into the gaps that dashes() laid out.
    painter.setPen(QPen(m_color, height(), Qt::SolidLine, Qt::FlatCap));
    const qreal y = height() / 2.0;
    for (const auto &[from, to] : dashes(width()))
        painter.drawLine(QPointF(from, y), QPointF(to, y));
}

// ---- Test card ----

QColor TestCard::_stripe(TestCardState state, bool dark)
{
    switch (state) {
    case TestCardState::attempted:
        return TestColors::green;
    case TestCardState::ready:
        return TestColors::indigo;
    case TestCardState::upcoming:
        return TestColors::amber;
    case TestCardState::locked:
        break;
    }
    return dark ? TestColors::slate : TestColors::slateLight;
}

// In the coloured states the theme changes only the fill, a translucent tone when dark and a solid
// tint when light, and the ink stays put. Locked and unknown states share the muted pair, the same
// one a muted action button uses.
TestInkPair TestCard::_badgeColors(TestCardState state, bool dark)
{
    switch (state) {
    case TestCardState::attempted:
        return { dark ? testAlpha(TestColors::green, 0.20) : TestColors::greenTint, TestColors::green };
    case TestCardState::ready:
        return { dark ? testAlpha(TestColors::indigo, 0.25) : TestColors::indigoTint, TestColors::indigo };
    case TestCardState::upcoming:
        return { dark ? testAlpha(TestColors::amber, 0.20) : TestColors::amberTint, TestColors::darkAmber };
    case TestCardState::locked:
        break;
    }
    return { AppColor::surfaceMutedColor(), AppColor::textMutedColor() };
}

namespace {

// The number badge of a card: a rounded square with the text centred.
class CardBadge : public QWidget
{
public:
    // The badge has a fixed square size and does not grow with its text, so it suits short
    // numbers. The text doubles as the accessible name because painted text is not visible to a
    // screen reader.
    CardBadge(const QString &text, const TestInkPair &colors, qreal side)
        : m_text(text)
        , m_colors(colors)
    {
        setFixedSize(px(side), px(side));
        setAccessibleName(text);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colors.fill);
        const qreal radius = 9 * testScale();
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        painter.setFont(homeFont(800, m_colors.ink, 12 * testScale(), 1).font());
        painter.setPen(m_colors.ink);
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    TestInkPair m_colors;
};

} // namespace

// Builds the card from top to bottom: head, optional facts, optional score, dashed rule, foot. The
// card takes over the widgets passed in tag and extras, so an Inputs holding them cannot be used
// for a second card. The one onTap serves the card surface, the primary button and, as a fallback,
// the secondary button.
TestCard::TestCard(const Inputs &in, QWidget *parent)
    : PhoneTapCard(in.onTap, parent)
    , m_state(in.state)
    , m_highlighted(in.highlighted)
{
    const double s = testScale();
    const bool dark = AppColor::isDark();
    setAccessibleName(in.title);
    setAccessibleDescription(spokenText(in.state));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The radius of 16 has to match the one in _shape(), or the shadow would not follow the card's
    // corners. Like that one, it is not scaled.
    new KitShadowUnderlay(this, learnCard(this).shadow, 16);
    KitShadowUnderlay::markSurface(this);

    auto *column = new QVBoxLayout(this);
    // The left margin is the 5 wide stripe drawn in paintEvent plus the normal gap of 12. Both use
    // the same scale, so changing the stripe's width means changing it here too.
    column->setContentsMargins(px(5 * s + 12 * s), px(12 * s), px(12 * s), px(12 * s));
    column->setSpacing(px(10 * s));

    auto *head = new QHBoxLayout;
    head->setSpacing(px(10 * s));
    if (in.badgeText)
        head->addWidget(new CardBadge(*in.badgeText, _badgeColors(in.state, dark), 30 * s), 0, Qt::AlignTop);
    auto *title = kitLabel(in.title, homeFont(700, AppColor::textPrimaryColor(), 14.5 * s, 1.3), 2);
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Beside a badge the title moves down so that the two line up.
    auto *titleColumn = new QVBoxLayout;
    titleColumn->setContentsMargins(0, in.badgeText ? px(5 * s) : 0, 0, 0);
    titleColumn->addWidget(title);
    titleColumn->addStretch(1);
    head->addLayout(titleColumn, 1);
    if (in.tag) {
        in.tag->setParent(this);
        head->addWidget(in.tag, 0, Qt::AlignTop);
    }
    column->addLayout(head);

    // The wrapping holder is created only when there are facts; an empty one would still cost the
    // column an extra spacing.
    if (!in.meta.isEmpty()) {
        auto *meta = new QWidget;
        auto *wrap = new KitWrapLayout(px(8 * s), px(3 * s), meta);
        wrap->setContentsMargins(0, 0, 0, 0);
        for (const TestMeta &item : in.meta) {
            auto *entry = new TestIconText(
                item.icon, 14 * s, item.text, homeFont(500, AppColor::textSecondaryColor(), 11.5 * s), Qt::transparent);
            entry->setIconColor(AppColor::textMutedColor());
            wrap->addWidget(entry);
        }
        column->addWidget(meta);
    }
    if (in.score)
        column->addWidget(new TestScoreBar(*in.score));
    column->addWidget(new TestDashedLine(AppColor::borderColor()));

    auto *foot = new QHBoxLayout;
    foot->setSpacing(px(8 * s));
    auto *status = new QHBoxLayout;
    status->setSpacing(px(5 * s));
    status->addWidget(new TestGlyph(in.statusIcon, 16 * s, in.statusColor), 0, Qt::AlignVCenter);
    status->addWidget(kitLabel(in.statusText, homeFont(700, in.statusColor, 11.5 * s, 1.25), 2), 1);
    foot->addLayout(status, 1);
    if (in.secondaryLabel) {
        // A secondary button without its own callback does the same as the card. The copy is made
        // before the button is built, so the button does not depend on the lifetime of the Inputs.
        const std::function<void()> secondary = in.onSecondary ? in.onSecondary : in.onTap;
        m_secondary = new TestActionButton(*in.secondaryLabel, {}, TestActionKind::view, secondary);
        foot->addWidget(m_secondary);
        // The caller has given these widgets away, and in this branch no layout adopts them, so
        // they must be deleted here or they would leak.
        for (QWidget *extra : in.extras)
            delete extra; // not shown beside a secondary button
    } else {
        for (QWidget *extra : in.extras)
            foot->addWidget(extra);
    }
    m_primary = new TestActionButton(in.primaryLabel, in.primaryIcon, in.primaryKind, in.onTap);
    foot->addWidget(m_primary);
    column->addLayout(foot);
}

// The outline shared by the surface, the stripe's clip and the ripple, so all three end at the
// same rounded edge. It is rebuilt from the current size on each paint and needs no update on
// resize.
QPainterPath TestCard::_shape() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 16, 16);
    return path;
}

// The order of layers matters: surface, stripe, ripple, then border. The ripple tints the stripe
// too, and the border comes last so that nothing covers it.
void TestCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = _shape();
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColor::surfaceColor(this));
    painter.drawPath(shape);
    // The clip makes the straight stripe follow the card's rounded left corners. Save and restore
    // confine it to this one fill; left in place, it would also cut the antialiased edge of the
    // border.
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(QRectF(0, 0, 5 * testScale(), height()), _stripe(m_state, AppColor::isDark(this)));
    painter.restore();
    ripple()->paint(painter, shape, testAlpha(AppColor::textPrimaryColor(this), 0.08));
    const qreal border = m_highlighted ? 1.5 : 1;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_highlighted ? TestColors::accent : AppColor::borderColor(this), border));
    // A stroke is centred on its path, so the path moves inwards by half the border to keep the
    // whole line inside the widget. A highlighted card has a border of 1.5, an inset of 0.75 and a
    // corner radius of 15.25, which keeps the outer edge at 16.
    const qreal inset = border / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 16 - inset, 16 - inset);
}

// ---- Icon button ----

TestIconButton::TestIconButton(const KitIcon &icon, const QString &tooltip, std::function<void()> onTap,
    const std::optional<QColor> &color, QWidget *parent)
    : TestKitButton(QString(), homeFont(700, Qt::black, 12), 32 * testScale(), std::move(onTap), parent)
{
    const double s = testScale();
    setFixedSize(px(32 * s), px(32 * s));
    setPlainToolTip(this, tooltip);
    setAccessibleName(tooltip);
    Look look;
    look.fill = AppColor::surfaceColor();
    look.border = AppColor::borderColor();
    look.borderWidth = 1;
    look.ink = color.value_or(AppColor::textSecondaryColor());
    setLook(look);
    setRadius(9 * s);
    setPadding(0);
    setLeadingIcon(icon, 18 * s);
}

// ---- Filter chips ----

TestKitButton::Look TestFilterChips::chipLook(
    int index, int selected, const QList<std::optional<QColor>> &labelColors, bool dark)
{
    TestKitButton::Look look;
    if (index == selected) {
        look.fill = dark ? TestColors::accent : TestColors::navy;
        look.ink = dark ? TestColors::accentInk : QColor(Qt::white);
        look.border = Qt::transparent;
        // The transparent border keeps the width of the unselected look, so the two looks differ
        // in colours only and not in geometry.
        look.borderWidth = 1;
        return look;
    }
    look.fill = AppColor::surfaceColor();
    look.border = AppColor::borderColor();
    look.borderWidth = 1;
    // The colour list may be shorter than the label list, or empty: a chip past its end, or one
    // whose entry is unset, uses the secondary text colour.
    const bool coloured = index >= 0 && index < labelColors.size() && labelColors[index].has_value();
    look.ink = coloured ? *labelColors[index] : AppColor::textSecondaryColor();
    return look;
}

// A tap only reports the chip's index through onSelect. The highlight does not move until the
// owner calls setSelectedIndex(), so an owner can refuse a choice. The label colours are kept
// because later looks need them again.
TestFilterChips::TestFilterChips(const QStringList &labels, int selected, std::function<void(int)> onSelect,
    const QString &trailing, const QList<std::optional<QColor>> &labelColors, QWidget *parent)
    : QWidget(parent)
    , m_labelColors(labelColors)
{
    const double s = testScale();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(8 * s));
    auto *strip = new QWidget;
    auto *chips = new QHBoxLayout(strip);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(px(8 * s));
    const bool dark = AppColor::isDark();
    for (int i = 0; i < labels.size(); ++i) {
        // The index is captured by value, so each chip reports its own position and not the loop's
        // last one. The callback is copied into every chip, hence no std::move here.
        auto *chip = new TestKitButton(labels[i], homeFont(600, Qt::black, 12.5 * s), 34 * s, [onSelect, i] {
            if (onSelect)
                onSelect(i);
        });
        chip->setRadius(99);
        chip->setPadding(14 * s);
        chip->setLook(chipLook(i, selected, labelColors, dark));
        m_chips.append(chip);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    QScrollArea *scroll = PhoneParts::chipStrip(strip);
    testClearScrollArea(scroll);
    // The strip is held to the height of one chip, so chips that do not fit in width cannot push
    // the row taller.
    scroll->setFixedHeight(px(34 * s));
    row->addWidget(scroll, 1);
    if (!trailing.isEmpty())
        row->addWidget(kitLabel(trailing, homeFont(500, AppColor::textMutedColor(), 11.5 * s)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Recomputes every chip, so the old selection fades out as the new one fades in, without storing
// which was selected. It does not call onSelect, so the owner can use it inside that callback
// without a loop. An index that matches no chip, such as -1, clears the highlight.
void TestFilterChips::setSelectedIndex(int index)
{
    const bool dark = AppColor::isDark(this);
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->animateTo(chipLook(i, index, m_labelColors, dark), 160);
}

// ---- Search field ----

TestSearchField::TestSearchField(const QString &text, const QString &hint,
    std::function<void(const QString &)> onChanged, std::function<void()> onClear, const QString &query,
    QWidget *parent)
    : QWidget(parent)
{
    const double s = testScale();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(px(44 * s));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(px(12 * s), 0, px(6 * s), 0);
    row->setSpacing(px(8 * s));
    row->addWidget(new TestGlyph(IconName::search, 20 * s, AppColor::textMutedColor()));
    m_edit = new QLineEdit(text);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(hint);
    m_edit->setAccessibleName(hint);
    m_edit->setFont(homeFont(500, AppColor::textPrimaryColor(), 13.5 * s).font());
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, AppColor::textPrimaryColor());
    palette.setColor(QPalette::PlaceholderText, AppColor::textMutedColor());
    m_edit->setPalette(palette);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    // textEdited fires for the user's typing but not for setText(), so filling the box from code
    // does not come back as a change.
    connect(m_edit, &QLineEdit::textEdited, this, [onChanged](const QString &value) {
        if (onChanged)
            onChanged(value);
    });
    row->addWidget(m_edit, 1);
    m_clear = new TestKitButton(QString(), homeFont(500, Qt::black, 12), 32 * s, std::move(onClear));
    m_clear->setFixedWidth(px(32 * s));
    TestKitButton::Look look;
    look.ink = AppColor::textMutedColor();
    m_clear->setLook(look);
    m_clear->setRadius(16 * s);
    m_clear->setPadding(0);
    m_clear->setLeadingIcon(IconName::close, 18 * s);
    m_clear->setToolTip(QStringLiteral("Clear"));
    m_clear->setAccessibleName(QStringLiteral("Clear"));
    row->addWidget(m_clear);
    // Must come after the button has joined the row. The row belongs to this widget and gives the
    // button its parent; showing a button that has no parent would open it as a window of its own.
    setQuery(query);
}

void TestSearchField::setQuery(const QString &query)
{
    m_clear->setVisible(!query.isEmpty());
}

void TestSearchField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    KitDecoration box;
    box.fill = AppColor::surfaceColor(this);
    box.borderColor = AppColor::borderColor(this);
    box.borderWidth = 1;
    box.radius = 12 * testScale();
    kitPaintDecoration(painter, QRectF(rect()), box, false);
}

// ---- Language toggle ----

TestKitButton::Look TestLangToggle::optionLook(bool selected, bool dark)
{
    TestKitButton::Look look;
    look.borderWidth = 1.5;
    if (selected) {
        look.fill = dark ? testAlpha(TestColors::indigo, 0.30) : TestColors::indigoTint;
        look.border = TestColors::navy;
        look.ink = dark ? QColor(Qt::white) : TestColors::navy;
        return look;
    }
    look.fill = AppColor::surfaceColor();
    look.border = AppColor::borderColor();
    look.ink = AppColor::textSecondaryColor();
    return look;
}

// Works like the filter chips: a tap reports the index, and the look changes when the owner calls
// setSelectedIndex(). The options share the width through an equal stretch of 1 and an Expanding
// policy.
TestLangToggle::TestLangToggle(
    const QStringList &labels, int selected, std::function<void(int)> onChanged, QWidget *parent)
    : QWidget(parent)
{
    const double s = testScale();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(8 * s));
    const bool dark = AppColor::isDark();
    for (int i = 0; i < labels.size(); ++i) {
        auto *option = new TestKitButton(labels[i], homeFont(700, Qt::black, 13.5 * s), 46 * s, [onChanged, i] {
            if (onChanged)
                onChanged(i);
        });
        option->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        option->setRadius(12 * s);
        option->setLook(optionLook(i == selected, dark));
        m_options.append(option);
        row->addWidget(option, 1);
    }
}

// Restyles every option without calling onChanged. An index outside the list leaves none of them
// selected.
void TestLangToggle::setSelectedIndex(int index)
{
    const bool dark = AppColor::isDark(this);
    for (int i = 0; i < m_options.size(); ++i)
        m_options[i]->animateTo(optionLook(i == index, dark), 160);
}

// ---- Call to action ----

TestCta::TestCta(
    const QString &label, std::function<void()> onTap, const KitIcon &icon, bool busy, qreal height, QWidget *parent)
    : TestKitButton(
        label, homeFont(800, TestColors::accentInk, 14.5 * testScale()), height * testScale(), std::move(onTap), parent)
{
    const double s = testScale();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setRadius(14 * s);
    setLeadingIcon(icon, 20 * s);
    setIconGap(8 * s);
    setCtaBusy(busy);
}

// Sets fill, shadow and busy indicator together on each call, so passing false fully undoes an
// earlier true. While busy the fill drops to half opacity and the shadow goes.
void TestCta::setCtaBusy(bool busy)
{
    Look look;
    look.fill = busy ? testAlpha(TestColors::accent, 0.5) : TestColors::accent;
    look.ink = TestColors::accentInk;
    setLook(look);
    setShadow(busy ? KitShadow {}
                   : KitShadow { KitShadowLayer { testAlpha(TestColors::accent, 0.35), QPointF(0, 6), 16 } });
    setBusy(busy, 22 * testScale(), 2.5);
}

// ---- Button pair ----

TestSheetButtons::TestSheetButtons(const QString &cancelLabel, const QString &confirmLabel,
    std::function<void()> onCancel, std::function<void()> onConfirm, bool danger, bool busy, QWidget *parent)
    : QWidget(parent)
{
    const double s = testScale();
    m_spacing = px(10 * s);
    const KitTextStyle style = homeFont(800, Qt::black, 14 * s);
    // Busy: both ignore taps, so neither gets its action.
    m_cancel = new TestKitButton(
        cancelLabel, style, 46 * s, busy ? std::function<void()>() : std::move(onCancel), this);
    m_confirm = new TestKitButton(
        confirmLabel, style, 46 * s, busy ? std::function<void()>() : std::move(onConfirm), this);
    TestKitButton::Look cancel;
    cancel.fill = AppColor::surfaceColor();
    cancel.border = AppColor::borderColor();
    cancel.borderWidth = 1.5;
    cancel.ink = AppColor::textPrimaryColor();
    m_cancel->setLook(cancel);
    TestKitButton::Look confirm;
    confirm.fill = danger ? TestColors::red : TestColors::accent;
    confirm.ink = danger ? QColor(Qt::white) : TestColors::accentInk;
    // Only the fill fades, on top of either the danger or the accent colour, so this has to follow
    // the choice above. The ink keeps its full strength.
    if (busy)
        confirm.fill = testAlpha(confirm.fill, 0.6);
    m_confirm->setLook(confirm);
    for (TestKitButton *button : { m_cancel, m_confirm }) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setRadius(13 * s);
    }
    // Not Fixed: a fixed policy would cap the height at the side-by-side hint when the pair stacks.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells the surrounding layout to ask heightForWidth(). Without it the layout would reserve
    // one row and a stacked pair would not get its second.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (busy)
        m_confirm->setBusy(true, 20 * s, 2.5);
}

int TestSheetButtons::_buttonHeight() const
{
    return qMax(m_cancel->sizeHint().height(), m_confirm->sizeHint().height());
}

// The integer division rounds down, so the test uses the narrower half when the width is odd. With
// hints of 120 and 90 and a spacing of 10, a width of 250 gives halves of 120 and fits, while 240
// gives 115 and does not.
bool TestSheetButtons::_fitsSideBySide(int width) const
{
    const int half = (width - m_spacing) / 2;
    return half >= m_cancel->sizeHint().width() && half >= m_confirm->sizeHint().width();
}

// Reflects the last resize, so the answer means something only once the pair has been given a
// size.
bool TestSheetButtons::isStacked() const
{
    return m_stacked;
}

// Uses the same test as resizeEvent(), so the height promised is the height used. With buttons 46
// high and a spacing of 10, the pair needs 46 side by side and 102 stacked.
int TestSheetButtons::heightForWidth(int width) const
{
    return _fitsSideBySide(width) ? _buttonHeight() : 2 * _buttonHeight() + m_spacing;
}

// The least width at which both labels fit side by side: the wider hint twice plus the gap. Hints
// of 120 and 90 with a gap of 10 give 250, which _fitsSideBySide() just accepts.
QSize TestSheetButtons::sizeHint() const
{
    const int half = qMax(m_cancel->sizeHint().width(), m_confirm->sizeHint().width());
    return QSize(2 * half + m_spacing, _buttonHeight());
}

// The width may shrink to that of the wider button alone, since the pair can stack. The height
// stays at one row; the taller stack is reported by heightForWidth().
QSize TestSheetButtons::minimumSizeHint() const
{
    return QSize(qMax(m_cancel->minimumSizeHint().width(), m_confirm->minimumSizeHint().width()), _buttonHeight());
}

void TestSheetButtons::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Equal halves side by side; a label that would be cut there (a long word, a large text scale)
    // puts the pair one above the other, each button the whole width.
    const int height = _buttonHeight();
    m_stacked = !_fitsSideBySide(width());
    if (m_stacked) {
        m_cancel->setGeometry(0, 0, width(), height);
        m_confirm->setGeometry(0, height + m_spacing, width(), height);
    } else {
        // The added 1 gives an odd pixel to the cancel button, and the confirm button takes
        // exactly what is left. A width of 301 with a gap of 10 gives 146 and 145, so the pair
        // ends flush with the right edge.
        const int half = (width() - m_spacing + 1) / 2;
        m_cancel->setGeometry(0, 0, half, height);
        m_confirm->setGeometry(half + m_spacing, 0, width() - half - m_spacing, height);
    }
}

// ---- Dialog ----

TestDialogPanel::TestDialogPanel(const QString &title, const QString &message, const QString &cancelLabel,
    const QString &confirmLabel, std::function<void()> onCancel, std::function<void()> onConfirm, bool danger,
    QWidget *parent)
    : QWidget(parent)
{
    const double s = testScale();
    setAccessibleName(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(px(20 * s), px(20 * s), px(20 * s), px(18 * s));
    column->setSpacing(px(8 * s));
    column->addWidget(kitLabel(title, homeFont(800, AppColor::textPrimaryColor(), 17 * s), 3));
    column->addWidget(kitLabel(message, homeFont(500, AppColor::textSecondaryColor(), 13.5 * s, 1.5), 12));
    column->addSpacing(px(10 * s));
    m_buttons
        = new TestSheetButtons(cancelLabel, confirmLabel, std::move(onCancel), std::move(onConfirm), danger, false);
    column->addWidget(m_buttons);
}

void TestDialogPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    KitDecoration panel;
    panel.fill = AppColor::surfaceColor(this);
    panel.radius = 18 * testScale();
    kitPaintDecoration(painter, QRectF(rect()), panel, false);
}

// The parameters are taken by value because this is a coroutine: they live in its frame, where
// references could dangle once it suspends. The order of the three leading strings differs from
// the panel's constructor, which starts with the title, and the compiler cannot notice a swap.
// Without a Navigator the result is an invalid QVariant and neither callback runs.
QCoro::Task<QVariant> showTestDialog(QString cancelLabel, QString message, std::function<void()> onCancel,
    std::function<void()> onConfirm, QString confirmLabel, QString title, bool danger, bool dismissible)
{
    QPointer<Navigator> navigator = Navigator::instance();
    if (!navigator)
        co_return QVariant();
    auto *panel = new TestDialogPanel(
        title, message, cancelLabel, confirmLabel, std::move(onCancel), std::move(onConfirm), danger);
    // The barrier keeps 24 on each side; the panel takes the rest of the width.
    if (QWidget *host = navigator->host()) {
        // A host 360 wide gives a panel of 312. Below 248 the floor of 200 takes over, so the
        // content keeps a usable width.
        const int width = qMax(200, host->width() - 48);
        // The height has to be asked for at this very width, because wrapped text and a stacked
        // button pair both grow as it narrows. The layout can answer since the button pair sets a
        // height-for-width policy.
        panel->setFixedSize(width, panel->layout()->totalHeightForWidth(width));
    }
    DialogOptions options;
    options.barrierDismissible = dismissible;
    // Black at 153 of 255, which is 60 % opacity.
    options.barrierColor = QColor(0, 0, 0, 153);
    const int route = navigator->openDialog(panel, options, QStringLiteral("TestDialog"));
    // The route's result is requested before suspending and kept as a local, so nothing reads the
    // navigator pointer after the wait.
    QCoro::Task<QVariant> closed = navigator->result(route);
    co_return co_await std::move(closed);
}

// ---- Bottom sheet ----

namespace {

// The full-screen layer of a sheet: closes on a tap outside the panel, holds the panel at the foot
// and lets the student drag it down to close it.
class SheetLayer : public QWidget
{
public:
    // Takes the panel as a child, so it is destroyed with the layer. The filter on the head lets
    // this class handle drags without the panel knowing about them. A maxWidth of 0 means no
    // limit.
    explicit SheetLayer(TestSheetPanel *panel, int maxWidth = 0)
        : m_panel(panel)
        , m_maxWidth(maxWidth)
    {
        panel->setParent(this);
        panel->head()->installEventFilter(this);
        // Named after its title: the dialog a reader hears as focus enters the sheet.
        setAccessibleName(panel->accessibleName().isEmpty() ? QStringLiteral("Sheet") : panel->accessibleName());
    }

    // Asks for the whole host area so that the layer covers the screen; 375 by 812 stands in when
    // there is no host to measure.
    QSize sizeHint() const override
    {
        const Navigator *navigator = Navigator::instance();
        return navigator && navigator->host() ? navigator->host()->size() : QSize(375, 812);
    }

protected:
    // Placing with no drop also puts a half-dragged sheet back at the foot when the window changes
    // size.
    void resizeEvent(QResizeEvent *) override { _place(0); }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepting keeps the press from travelling on to the widget behind the layer. Presses
        // inside the panel that its children leave unhandled arrive here as well and are simply
        // swallowed.
        event->accept();
        if (!m_panel->geometry().contains(event->position().toPoint()))
            _close();
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // Dragging the head moves the sheet; far enough down closes it.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Positions are global because the head moves with the sheet; in local coordinates
            // each step would shift the origin under the pointer and the drag would jitter.
            m_dragFrom = static_cast<QMouseEvent *>(event)->globalPosition().y();
            m_dragging = true;
            return true;
        case QEvent::MouseMove:
            if (m_dragging)
                _place(qMax<qreal>(0, static_cast<QMouseEvent *>(event)->globalPosition().y() - m_dragFrom));
            return m_dragging;
        case QEvent::MouseButtonRelease: {
            if (!m_dragging)
                return false;
            m_dragging = false;
            const qreal moved = static_cast<QMouseEvent *>(event)->globalPosition().y() - m_dragFrom;
            // A sheet 400 high closes once it has moved more than 100 down; at 100 or less it
            // returns to its place.
            if (moved > m_panel->height() * 0.25)
                _close();
            else
                _place(0);
            return true;
        }
        default:
            return false;
        }
    }

private:
    // Puts the panel at the foot, centred and moved down by drop. On a layer 1000 wide with a
    // limit of 600 it starts at x 200. Its height is at most 88 % of the layer, so a layer 800
    // high allows 704 and a strip above stays free for the closing tap. Dragging changes the
    // position and keeps the height, so the lower part slides out of view.
    void _place(qreal drop)
    {
        const int panelWidth = m_maxWidth > 0 ? qMin(width(), m_maxWidth) : width();
        const int panelHeight = m_panel->heightFor(panelWidth, int(height() * 0.88));
        m_panel->setGeometry((width() - panelWidth) / 2, height() - panelHeight + int(drop), panelWidth, panelHeight);
    }

    // Navigator is looked up afresh because it may be gone by now, in which case nothing happens.
    // No result value is passed along.
    void _close()
    {
        if (Navigator *navigator = Navigator::instance())
            navigator->closeDialog(this);
    }

    TestSheetPanel *m_panel;
    int m_maxWidth;
    // The global y of the press, which has a meaning only while m_dragging is true.
    qreal m_dragFrom = 0;
    bool m_dragging = false;
};

// Estimates the height a widget wants at a given width, preferring heightForWidth() to the plain
// hint where it is supported. The result is raised to the widget's minimum, which also turns the
// -1 of a missing size hint into 0 or more. A null widget counts as 0.
int naturalHeight(QWidget *widget, int width)
{
    if (!widget)
        return 0;
    int height = widget->sizeHint().height();
    if (widget->hasHeightForWidth())
        height = widget->heightForWidth(width);
    return qMax(height, qMax(widget->minimumHeight(), widget->minimumSizeHint().height()));
}

} // namespace

// Stacks a fixed head, a scrolling body and an optional foot. Only the scroll area has a stretch,
// so when the height is limited the body gives way and scrolls while head and foot stay in view.
// The panel takes over body and bottom.
TestSheetPanel::TestSheetPanel(
    QWidget *body, const QString &subtitle, const QString &title, QWidget *bottom, QWidget *parent)
    : QWidget(parent)
    , m_body(body)
    , m_bottom(bottom)
{
    const double s = testScale();
    setAccessibleName(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_head = new QWidget;
    auto *head = new QVBoxLayout(m_head);
    head->setContentsMargins(px(20 * s), px(10 * s), px(20 * s), px(8 * s));
    head->setSpacing(px(4 * s));
    auto *handle = new TestBox(KitDecoration { AppColor::borderColor(), 4, QColor(), 0, {} });
    handle->setFixedSize(40, 4);
    handle->setAccessibleName(QStringLiteral("Drag handle"));
    head->addWidget(handle, 0, Qt::AlignHCenter);
    head->addSpacing(px(8 * s));
    if (!title.isEmpty())
        head->addWidget(kitLabel(title, homeFont(800, AppColor::textPrimaryColor(), 17 * s), 2));
    if (!subtitle.trimmed().isEmpty())
        head->addWidget(kitLabel(subtitle, homeFont(500, AppColor::textSecondaryColor(), 12.5 * s), 2));
    column->addWidget(m_head);

    // The space under the body is smaller when a foot follows, as the foot brings margins of its
    // own. It is stored because heightFor() has to count the same inset.
    m_footInset = px((bottom ? 8 : 18) * s);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget;
    auto *innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(px(20 * s), px(8 * s), px(20 * s), m_footInset);
    innerColumn->addWidget(body);
    innerColumn->addStretch(1);
    m_scroll->setWidget(inner);
    testClearScrollArea(m_scroll);
    column->addWidget(m_scroll, 1);

    if (bottom) {
        auto *foot = new QWidget;
        auto *footRow = new QVBoxLayout(foot);
        footRow->setContentsMargins(px(20 * s), px(8 * s), px(20 * s), px(16 * s));
        footRow->addWidget(bottom);
        column->addWidget(foot);
        // From here on the member points to the wrapper and not to the caller's widget, so
        // heightFor() measures the foot with its margins included.
        m_bottom = foot;
    }
}

// Adds up the natural heights and cuts the sum at limit. The body is measured without the 20 on
// either side, then its top margin and foot inset are added. With a head of 60, a body of 500 plus
// 8 plus 8 and a foot of 70 the sum is 646; a limit of 600 returns 600 and the body scrolls. The
// scroll area's own hint is not used, since it does not reflect the full content.
int TestSheetPanel::heightFor(int width, int limit) const
{
    const double s = testScale();
    const int head = naturalHeight(m_head, width);
    const int foot = m_bottom ? naturalHeight(m_bottom, width) : 0;
    const int body = naturalHeight(m_body, width - px(40 * s)) + px(8 * s) + m_footInset;
    return qMin(limit, head + body + foot);
}

void TestSheetPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal r = 22 * testScale();
    QPainterPath path;
    const QRectF box(rect());
    // Only the upper corners are round. The path starts and ends 1 below the widget, so the
    // antialiased lower edge falls outside and leaves no faint line at the foot.
    path.moveTo(box.left(), box.bottom() + 1);
    path.lineTo(box.left(), box.top() + r);
    // Qt counts angles counter-clockwise from three o'clock, so this goes from 180 by -90, from
    // the left side up to the top. The second arc carries on from 90 down to the right side.
    path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
    path.lineTo(box.right() - r, box.top());
    path.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
    path.lineTo(box.right(), box.bottom() + 1);
    path.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColor::surfaceColor(this));
    painter.drawPath(path);
}

// Takes ownership of body and bottom in every case. The parameters are by value since the
// coroutine outlives the call's arguments.
QCoro::Task<QVariant> showTestSheet(
    QWidget *body, QString subtitle, QString title, QWidget *bottom, int maxWidth)
{
    QPointer<Navigator> navigator = Navigator::instance();
    if (!navigator) {
        // There is no panel to adopt the widgets, so they are deleted here; deleting a null bottom
        // does nothing.
        delete body;
        delete bottom;
        co_return QVariant();
    }
    auto *layer = new SheetLayer(new TestSheetPanel(body, subtitle, title, bottom), maxWidth);
    const int route = navigator->openDialog(layer, DialogOptions {}, QStringLiteral("TestSheet"));
    // The sheet spans the whole screen: the dialog layer's margins and centring do not apply to it.
    if (QWidget *barrier = layer->parentWidget(); barrier && barrier->layout()) {
        barrier->layout()->setContentsMargins(0, 0, 0, 0);
        barrier->layout()->setAlignment(layer, Qt::Alignment());
    }
    QCoro::Task<QVariant> closed = navigator->result(route);
    co_return co_await std::move(closed);
}

// ---- Page before a test ----

TestSummaryCard::TestSummaryCard(
    const QString &title, const QList<QWidget *> &chips, const KitIcon &icon, QWidget *parent)
    : QWidget(parent)
{
    const double s = testScale();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new LearnCardBox(16);
    outer->addWidget(card);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(px(14 * s), px(14 * s), px(14 * s), px(14 * s));
    row->setSpacing(px(12 * s));
    const bool dark = AppColor::isDark();
    auto *tile = new TestBox(KitDecoration {
        dark ? testAlpha(TestColors::amber, 0.20) : TestColors::amberTintStrong, 14 * s, QColor(), 0, {} });
    tile->setFixedSize(px(46 * s), px(46 * s));
    auto *tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->addWidget(new TestGlyph(icon, 24 * s, TestColors::darkAmber), 0, Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(px(8 * s));
    texts->addWidget(kitLabel(title, homeFont(800, AppColor::textPrimaryColor(), 15.5 * s), 3));
    // The chips become children of the holder and are owned by the card from then on. With no
    // chips the holder is left out, so the title does not carry an empty row below it.
    if (!chips.isEmpty()) {
        auto *holder = new QWidget;
        auto *wrap = new KitWrapLayout(px(6 * s), px(6 * s), holder);
        wrap->setContentsMargins(0, 0, 0, 0);
        for (QWidget *chip : chips)
            wrap->addWidget(chip);
        texts->addWidget(holder);
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);
}

TestFactGrid::TestFactGrid(const QList<TestFact> &facts, QWidget *parent)
    : QWidget(parent)
{
    const double s = testScale();
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(px(8 * s));
    // Equal stretches keep both columns at half the width, even when an odd number of facts leaves
    // the last cell on the right empty.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    for (int i = 0; i < facts.size(); ++i) {
        const TestFact &fact = facts[i];
        auto *cell = new LearnCardBox(12 * s);
        cell->setAccessibleName(fact.label);
        auto *column = new QVBoxLayout(cell);
        column->setContentsMargins(px(12 * s), px(10 * s), px(12 * s), px(10 * s));
        column->setSpacing(px(2 * s));
        // A fact reads in full ("3 of 3 attempts left" in half a phone's width): it wraps, never cut.
        column->addWidget(
            kitLabel(fact.value, homeFont(800, fact.color.value_or(AppColor::textPrimaryColor()), 16 * s), 3));
        column->addWidget(kitLabel(fact.label, homeFont(500, AppColor::textMutedColor(), 11 * s), 2));
        column->addStretch(1);
        // Fills row by row: the third fact, index 2, lands in row 1, column 0.
        grid->addWidget(cell, i / 2, i % 2);
    }
}

TestRule::TestRule(const KitIcon &icon, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    const double s = testScale();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(10 * s));
    row->addWidget(new TestGlyph(icon, 18 * s, TestColors::indigo), 0, Qt::AlignTop);
    auto *label = kitLabel(text, homeFont(500, AppColor::textSecondaryColor(), 13 * s, 1.4), 20);
    // The Expanding policy and the stretch give the text all the width beside the icon, so it
    // wraps as late as possible. The icon is aligned to the top and stays by the first line.
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(label, 1);
}

// ---- Foot bars ----

LearnBuyBar::LearnBuyBar(const QString &price, const QString &offerPrice, std::function<void()> onBuy,
    const QString &buttonLabel, QWidget *parent)
    : TestFootBar(true, parent)
{
    const double s = testScale();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(px(16 * s), px(12 * s), px(16 * s), px(12 * s));
    row->setSpacing(px(12 * s));
    row->addWidget(new LearnPriceLine(price, offerPrice, true, true), 1);
    m_buy = new TestKitButton(buttonLabel, homeFont(800, TestColors::accentInk, 14 * s), 46 * s, std::move(onBuy));
    TestKitButton::Look look;
    look.fill = TestColors::accent;
    look.ink = TestColors::accentInk;
    m_buy->setLook(look);
    m_buy->setRadius(13 * s);
    m_buy->setPadding(18 * s);
    m_buy->setTrailingIcon(IconName::arrowForward, 18 * s);
    m_buy->setShadow({ KitShadowLayer { testAlpha(TestColors::accent, 0.35), QPointF(0, 5), 14 } });
    row->addWidget(m_buy);
}

// Shows a message where the buy bar would show a price, with a coupon button as the one action.
// The button gets a border and ink but no fill is set, which makes it look quieter than the accent
// button of the buy bar.
LearnRestrictedBar::LearnRestrictedBar(const QString &message, std::function<void()> onCoupon, QWidget *parent)
    : TestFootBar(false, parent)
{
    const double s = testScale();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(px(16 * s), px(12 * s), px(16 * s), px(12 * s));
    row->setSpacing(px(12 * s));
    auto *tile = new TestBox(KitDecoration { TestColors::indigoTint, 11 * s, QColor(), 0, {} });
    tile->setFixedSize(px(38 * s), px(38 * s));
    auto *tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->addWidget(new TestGlyph(IconName::adminPanelSettings, 20 * s, TestColors::indigo), 0, Qt::AlignCenter);
    row->addWidget(tile);
    auto *text = kitLabel(message, homeFont(500, AppColor::textPrimaryColor(), 12.5 * s), 3);
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(text, 1);
    m_coupon = new TestKitButton(
        QStringLiteral("Use coupon"), homeFont(700, TestColors::indigo, 12.5 * s), 36 * s, std::move(onCoupon));
    TestKitButton::Look look;
    look.border = TestColors::indigo;
    look.borderWidth = 1;
    look.ink = TestColors::indigo;
    m_coupon->setLook(look);
    m_coupon->setRadius(10 * s);
    m_coupon->setPadding(12 * s);
    row->addWidget(m_coupon);
}
