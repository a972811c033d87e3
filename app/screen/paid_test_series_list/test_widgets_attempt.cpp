/*
 * Builds the widgets shown while a test is being taken: countdown bar, section pills, progress
 * line, chips, question card, answer options, footer, question palette and summary tiles. Data and
 * callbacks go in through the constructors, and taps come back through those callbacks, so the
 * caller holds the state of the test. A few setters change a widget in place, such as the
 * remaining time, which moves only when the caller sets it. Colours for a state are mostly worked
 * out by small look functions, apart from the painting. Sizes are multiplied by testScale() and
 * mostly rounded to whole pixels.
 */
#include "app/screen/paid_test_series_list/test_widgets_attempt.h"

#include "app/screen/common/phone_parts.h"
#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/tap_area.h"
#include "app/widget/kit/wrap_layout.h"
#include "app/widget/pressable_accessibility.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include <cmath>

namespace {

int px(qreal value)
{
    return int(std::round(value));
}

QScrollArea *horizontalStrip(QWidget *strip)
{
    QScrollArea *scroll = PhoneParts::chipStrip(strip);
    testClearScrollArea(scroll);
    return scroll;
}

} // namespace

// The enum value is the index into the table, so the names must stand in the order of the enum's
// values, and a new kind needs its name here or the read runs past the end.
QString toString(ExamChipKind kind)
{
    static const char *const names[] = { "number", "plus", "minus", "subject", "review", "time" };
    return QStringLiteral("ExamChipKind.") + QLatin1String(names[int(kind)]);
}

// Indexed by the enum value like the chip names above, with the same need to keep table and enum
// in step.
QString toString(ExamOptionState state)
{
    static const char *const names[] = { "none", "selected", "correct", "wrong" };
    return QStringLiteral("ExamOptionState.") + QLatin1String(names[int(state)]);
}

// The words a screen reader gets for what a chip otherwise shows by colour alone; ExamChip sets
// them as its accessible description.
QString spokenText(ExamChipKind kind)
{
    switch (kind) {
    case ExamChipKind::number:
        return QStringLiteral("Question number");
    case ExamChipKind::plus:
        return QStringLiteral("Marks for a right answer");
    case ExamChipKind::minus:
        return QStringLiteral("Marks taken off for a wrong answer");
    case ExamChipKind::subject:
        return QStringLiteral("Subject");
    case ExamChipKind::review:
        return QStringLiteral("Marked for review");
    case ExamChipKind::time:
        return QStringLiteral("Time spent");
    }
    // Reached only by a value outside the enum. The switch has no default label, so compilers can
    // warn when a new kind is left out.
    return {};
}

// Used by ExamOption when it does not react to taps; a reacting option tells its state through the
// checked flag of a radio button instead.
QString spokenText(ExamOptionState state)
{
    switch (state) {
    case ExamOptionState::none:
        return QStringLiteral("Not selected");
    case ExamOptionState::selected:
        return QStringLiteral("Selected");
    case ExamOptionState::correct:
        return QStringLiteral("Correct answer");
    case ExamOptionState::wrong:
        return QStringLiteral("Wrong answer");
    }
    return {};
}

// ---- Timer ring ----

void TimerRingPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const qreal stroke = 3.5;
    const QPointF centre(size.width() / 2, size.height() / 2);
    // Half the stroke lies outside the circle's line, so the radius is cut by that much to keep
    // the ring inside its box: for a size of 22 it is (22 - 3.5) / 2 = 9.25, and the outer edge
    // lands at 11.
    const qreal r = (qMin(size.width(), size.height()) - stroke) / 2;
    const QRectF circle(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(track, stroke));
    painter.drawEllipse(circle);
    // A fraction that is not a number counts as 0 and leaves the bare track. A fraction of 0.25
    // gives a sweep of 90 degrees, drawn below as a span of -1440.
    const double sweep = std::isnan(fraction) ? 0 : fraction * 360;
    if (sweep != 0) {
        painter.setPen(QPen(progress, stroke, Qt::SolidLine, Qt::RoundCap));
        // Qt counts angles anticlockwise in sixteenths: start at 90° (12 o'clock), run clockwise.
        painter.drawArc(circle, 90 * 16, -int(std::round(sweep * 16)));
    }
    painter.restore();
}

// Tells whether the ring would look different from the old one. The track colour takes no part, so
// a change of the track alone does not count.
bool TimerRingPainter::shouldRepaint(const TimerRingPainter &old) const
{
    // NaN has no usable order or equality, so the answer is given outright: a ring with such a
    // fraction on either side counts as changed.
    if (std::isnan(fraction) || std::isnan(old.fraction))
        return true;
    return fraction != old.fraction || progress != old.progress;
}

// ---- Exam bar ----

namespace {

// The pill of the countdown: ring, gap, clock text.
class TimerPill : public QWidget
{
public:
    // The pill keeps exactly the size of its hint, which follows the clock text.
    TimerPill() { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

    // Takes over a new time and repaints only if something visible changed. Once the clock stands
    // at 00:00, for instance, a further negative time gives the same text and ring, and no update
    // is asked for.
    void set(int remaining, int total, int threshold)
    {
        const bool low = ExamBar::isLow(remaining, threshold);
        const TimerRingPainter ring { ExamBar::ringFraction(remaining, total),
            low ? QColor::fromRgba(0xFFF87171) : TestColors::accent, testAlpha(Qt::white, 0.25) };
        const QString text = ExamBar::format(remaining);
        // The comparison needs the old members, so it must come before they are overwritten below.
        // The first call has no old ring and counts as a change.
        const bool changed = text != m_text || low != m_low || !m_hasRing || ring.shouldRepaint(m_ring);
        if (!m_hasRing || ring.shouldRepaint(m_ring))
            ++m_ringRepaints;
        m_ring = ring;
        m_hasRing = true;
        m_text = text;
        m_low = low;
        setAccessibleName(text);
        setAccessibleDescription(low ? QStringLiteral("low time") : QString());
        // The width hint depends on the text, so the layout must ask again: going from 1:00:00 to
        // 59:59 makes the pill narrower.
        updateGeometry();
        if (changed)
            update();
    }

    // Counts the calls of set() that brought a changed ring, the first one included, not the paint
    // events that followed.
    int ringRepaints() const { return m_ringRepaints; }

    QSize sizeHint() const override
    {
        const double s = testScale();
        // Left padding, ring, gap, text and right padding. With a text 40 wide at scale 1 that is
        // 8 + 22 + 6 + 40 + 12 = 88. The first three numbers are repeated in paintEvent and must
        // change together with it; the sum is rounded up so the text is not cut.
        const qreal width = 8 * s + 22 * s + 6 * s + testTabularWidth(_font(), m_text) + 12 * s;
        return QSize(int(std::ceil(width)), px(34 * s));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double s = testScale();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_low ? testAlpha(TestColors::red, 0.30) : testAlpha(Qt::white, 0.12));
        const QRectF box(rect());
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        const qreal ring = 22 * s;
        // The ring painter draws from the origin, so the origin is moved to the ring's corner, and
        // restored before the text, whose box is given in the pill's own coordinates.
        painter.save();
        painter.translate(8 * s, (box.height() - ring) / 2);
        m_ring.paint(painter, QSizeF(ring, ring));
        painter.restore();
        const qreal x = 8 * s + ring + 6 * s;
        testPaintTabular(
            painter, QRectF(x, 0, box.width() - x, box.height()), m_text, _font(), Qt::white, Qt::AlignLeft);
    }

private:
    // Used both for measuring and for painting, so the width reserved by sizeHint fits the text
    // that is drawn.
    static QFont _font() { return homeFont(800, Qt::white, 14 * testScale(), 1).font(); }

    TimerRingPainter m_ring;
    bool m_hasRing = false;
    QString m_text;
    bool m_low = false;
    int m_ringRepaints = 0;
};

} // namespace

// Gives mm:ss below one hour and h:mm:ss from there on, the hours without padding: 59 is "00:59",
// 3599 is "59:59" and 3661 is "1:01:01". Negative times show as "00:00".
QString ExamBar::format(int seconds)
{
    const int s = qMax(0, seconds);
    const int hours = s / 3600;
    const int minutes = (s % 3600) / 60;
    const int rest = s % 60;
    const QString mmss
        = QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
    if (hours == 0)
        return mmss;
    return QString::number(hours) + QLatin1Char(':') + mmss;
}

// The threshold itself already counts as low: with a threshold of 300, 300 is low and 301 is not.
bool ExamBar::isLow(int remaining, int threshold)
{
    return remaining <= threshold;
}

// The share of time left, 90 of 120 being 0.75. A total of 0 or below gives an empty ring instead
// of a division by zero, and times outside 0 to total are held at the ends.
double ExamBar::ringFraction(int remaining, int total)
{
    if (total <= 0)
        return 0;
    return std::clamp(double(remaining) / double(total), 0.0, 1.0);
}

// Lays out, from left to right, the close button, the countdown, a stretch, the language button,
// the palette button when there is one, and the submit button. The inputs are kept because
// setRemaining needs the total and the low threshold again.
ExamBar::ExamBar(const Inputs &in, QWidget *parent)
    : QWidget(parent)
    , m_in(in)
{
    const double s = testScale();
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, px(10 * s), 0);
    row->setSpacing(0);
    auto *close = new LearnIconButton(IconName::arrowBack, QStringLiteral("Close test"), 48, 22);
    // A copy goes into the lambda, as the inputs are a reference that may be gone by the time of
    // the click. The check inside matters because calling an empty std::function throws.
    const std::function<void()> onClose = in.onClose;
    connect(close, &QAbstractButton::clicked, this, [onClose] {
        if (onClose)
            onClose();
    });
    row->addWidget(close);
    auto *timer = new TimerPill;
    timer->set(in.remaining, in.total, in.lowThreshold);
    m_timer = timer;
    row->addWidget(timer, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(new LearnBarIcon(
        IconName::translate, QStringLiteral("Switch language"), in.onLanguage, std::nullopt, in.languageBadge));
    // Without a palette handler there is no palette button at all, and m_palette is not set here.
    if (in.onPalette) {
        m_palette = new LearnBarIcon(IconName::gridView, QStringLiteral("Question palette"), in.onPalette,
            in.paletteOpen ? TestColors::accentInk : QColor(Qt::white));
        row->addWidget(m_palette);
    }
    row->addSpacing(px(8 * s));
    auto *submit = new TestKitButton(in.submitLabel, homeFont(800, TestColors::accentInk, 12.5 * s), 38, in.onSubmit);
    TestKitButton::Look look;
    look.fill = TestColors::accent;
    look.ink = TestColors::accentInk;
    submit->setLook(look);
    submit->setRadius(11 * s);
    submit->setPadding(14 * s);
    row->addWidget(submit, 0, Qt::AlignVCenter);
}

// Moves the countdown without rebuilding the bar: only the pill is given the new value, and it
// decides itself whether to repaint. The total and threshold stay those of construction.
void ExamBar::setRemaining(int remaining)
{
    m_in.remaining = remaining;
    // The cast is unchecked; it holds because the constructor puts a TimerPill into m_timer. The
    // class is local to this source file, so the member cannot carry its type.
    static_cast<TimerPill *>(m_timer)->set(remaining, m_in.total, m_in.lowThreshold);
}

int ExamBar::ringRepaints() const
{
    return static_cast<TimerPill *>(m_timer)->ringRepaints();
}

// The background is painted here, and the buttons and the pill are child widgets that lie on top
// of it.
void ExamBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    LearnAppBar::paintGradient(painter, QRectF(rect()));
}

// ---- Section pills ----

TestKitButton::Look ExamSectionPills::pillLook(bool selected, bool dark)
{
    TestKitButton::Look look;
    // Set before the branch, so both looks have the same border width and a change of selection is
    // a change of colours only; the selected pill hides its border by making it transparent.
    look.borderWidth = 1;
    if (selected) {
        look.fill = dark ? TestColors::accent : TestColors::navy;
        look.ink = dark ? TestColors::accentInk : QColor(Qt::white);
        look.border = Qt::transparent;
        look.badgeFill = testAlpha(Qt::white, 0.20);
        return look;
    }
    look.fill = AppColor::surfaceColor();
    look.border = AppColor::borderColor();
    look.ink = AppColor::textSecondaryColor();
    look.badgeFill = AppColor::surfaceMutedColor();
    return look;
}

// Makes one pill for each name in a strip that scrolls sideways. A selected index that fits no
// name simply leaves all pills in the plain look.
ExamSectionPills::ExamSectionPills(const QStringList &names, const QStringList &badges, int selected,
    std::function<void(int)> onSelect, QWidget *parent)
    : QWidget(parent)
{
    const double s = testScale();
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(6 * s));
    const bool dark = AppColor::isDark();
    for (int i = 0; i < names.size(); ++i) {
        // The index is captured by value, so each pill reports its own position. A tap only calls
        // back; the highlight moves when the caller answers with setSelectedIndex.
        auto *pill = new TestKitButton(names[i], homeFont(700, Qt::black, 12 * s), 34 * s, [onSelect, i] {
            if (onSelect)
                onSelect(i);
        });
        pill->setRadius(99);
        pill->setPadding(14 * s);
        pill->setLook(pillLook(i == selected, dark));
        // The badge list may be shorter than the names; a missing or empty entry leaves the pill
        // without a badge.
        if (i < badges.size() && !badges[i].isEmpty())
            pill->setBadge(badges[i], homeFont(800, Qt::black, 10 * s, 1));
        m_pills.append(pill);
        row->addWidget(pill);
    }
    row->addStretch(1);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = horizontalStrip(strip);
    scroll->setFixedHeight(px(34 * s));
    outer->addWidget(scroll);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Gives every pill its look anew without calling onSelect, so the caller can use it inside that
// callback. The theme is read again here, and an index outside the range deselects all pills.
void ExamSectionPills::setSelectedIndex(int index)
{
    const bool dark = AppColor::isDark(this);
    for (int i = 0; i < m_pills.size(); ++i)
        m_pills[i]->animateTo(pillLook(i == index, dark), 160);
}

// ---- Progress line ----

double ExamProgress::value(int number, int count)
{
    return count == 0 ? 0 : double(number) / double(count);
}

// The question number and count are fixed for the life of the widget; only the time text can be
// changed afterwards, through setTimeText.
ExamProgress::ExamProgress(int number, int count, const KitIcon &timeIcon, const QString &timeText, QWidget *parent)
    : QWidget(parent)
{
    const double s = testScale();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(10 * s));
    row->addWidget(kitLabel(QStringLiteral("Question %1 of %2").arg(number).arg(count),
        homeFont(700, AppColor::textPrimaryColor(), 12.5 * s)));
    row->addWidget(new LearnBar(value(number, count), 5), 1, Qt::AlignVCenter);
    const bool dark = AppColor::isDark();
    m_time = new TestIconText(timeIcon, 14 * s, timeText,
        homeFont(700, dark ? TestColors::lightIndigo : TestColors::indigo, 11 * s, 1.2),
        dark ? testAlpha(TestColors::indigo, 0.25) : TestColors::indigoTint);
    m_time->setPadding(8 * s, 4 * s);
    m_time->setTabular(true);
    row->addWidget(m_time);
    // Hidden or shown only once it has its place: shown without a parent it would be a window of its
    // own and take the activation from the program's window.
    m_time->setVisible(!timeText.isEmpty());
}

// An empty text hides the chip altogether, so no coloured pill without words is left, and a later
// text brings it back.
void ExamProgress::setTimeText(const QString &text)
{
    m_time->setText(text);
    m_time->setVisible(!text.isEmpty());
}

// ---- Chip ----

std::pair<QColor, QColor> ExamChip::kindColors(ExamChipKind kind)
{
    switch (kind) {
    case ExamChipKind::number:
        return { TestColors::indigoTint, TestColors::indigo };
    case ExamChipKind::plus:
        return { TestColors::greenTint, TestColors::green };
    case ExamChipKind::minus:
        return { PhonePalette::errorTint, TestColors::red };
    case ExamChipKind::subject:
    case ExamChipKind::time:
        return { PhonePalette::slateWash, TestColors::slate };
    case ExamChipKind::review:
        return { TestColors::amberTintStrong, PhonePalette::amberInk };
    }
    return {};
}

// On a dark theme the pale tint is replaced by the kind's own ink at 20 percent, with white text,
// so the hue still tells the kinds apart.
std::pair<QColor, QColor> ExamChip::shownColors(ExamChipKind kind, bool dark)
{
    const auto [tint, ink] = kindColors(kind);
    if (dark)
        return { testAlpha(ink, 0.20), Qt::white };
    return { tint, ink };
}

// The colours are worked out in the initializer list, before the base exists, from the theme at
// that moment; that is why shownColors must not touch the object.
ExamChip::ExamChip(const QString &text, ExamChipKind kind, const KitIcon &icon, QWidget *parent)
    : TestIconText(icon, 13 * testScale(), text,
        homeFont(700, shownColors(kind, AppColor::isDark()).second, 10.5 * testScale(), 1.2),
        shownColors(kind, AppColor::isDark()).first, parent)
{
    setPadding(8 * testScale(), 3 * testScale());
    setAccessibleDescription(spokenText(kind));
}

// ---- Question card ----

ExamQuestionCard::ExamQuestionCard(const QList<QWidget *> &chips, QWidget *body, QWidget *parent)
    : QWidget(parent)
{
    const double s = testScale();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new LearnCardBox(16);
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(px(14 * s), px(14 * s), px(14 * s), px(14 * s));
    column->setSpacing(0);
    // With no chips neither the row nor the gap of 10 below it is made, so the body starts right
    // at the card's padding. A null body is skipped as well.
    if (!chips.isEmpty()) {
        auto *holder = new QWidget;
        auto *wrap = new KitWrapLayout(px(5 * s), px(4 * s), holder);
        wrap->setContentsMargins(0, 0, 0, 0);
        for (QWidget *chip : chips)
            wrap->addWidget(chip);
        column->addWidget(holder);
        column->addSpacing(px(10 * s));
    }
    if (body)
        column->addWidget(body);
}

// ---- Answer option ----

ExamOption::Look ExamOption::look(ExamOptionState state, bool dark)
{
    switch (state) {
    case ExamOptionState::none:
        break;
    case ExamOptionState::selected:
        return { dark ? testAlpha(TestColors::indigo, 0.22) : TestColors::indigoTint, TestColors::navy,
            TestColors::navy, TestColors::navy, Qt::white };
    case ExamOptionState::correct:
        return { dark ? testAlpha(TestColors::green, 0.18) : PhonePalette::successWash, TestColors::green,
            TestColors::green, TestColors::green, Qt::white };
    case ExamOptionState::wrong:
        return { dark ? testAlpha(TestColors::red, 0.18) : QColor::fromRgba(0xFFFEF2F2), TestColors::red,
            TestColors::red, TestColors::red, Qt::white };
    }
    return { AppColor::surfaceColor(), AppColor::borderColor(), AppColor::borderColor(), AppColor::surfaceMutedColor(),
        AppColor::textSecondaryColor() };
}

// The content widget sits between the letter disc and the mark, which are painted and not widgets.
// The content may be null, which leaves only the painted parts.
ExamOption::ExamOption(
    const QString &label, QWidget *content, ExamOptionState state, std::function<void()> onTap, QWidget *parent)
    : PhoneTapCard(std::move(onTap), parent)
    , m_label(label)
    , m_state(state)
{
    const double s = testScale();
    setAccessibleName(QStringLiteral("Option ") + label);
    // An option that can be tapped is announced as a radio button with its checked state. One that
    // cannot, as when answers are only shown, has its state read out as a description instead.
    if (reacts()) {
        setPressableRole(this, QAccessible::RadioButton);
        setPressableChecked(this, state == ExamOptionState::selected);
    } else {
        setAccessibleDescription(spokenText(state));
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The margins below mirror the positions in paintEvent: at scale 1 they come to 56 on the left
    // and 44 on the right. Changing the disc or the mark there without changing them lets the
    // content run underneath.
    auto *row = new QHBoxLayout(this);
    // Room for the disc on the left and the mark on the right, painted by the option itself.
    row->setContentsMargins(px(12 * s + 32 * s + 12 * s), px(12 * s), px(12 * s + 22 * s + 10 * s), px(12 * s));
    row->setSpacing(0);
    // At scale 1 this is the disc of 32 with 12 above and below, so a one-line answer still has
    // room for it.
    setMinimumHeight(px(56 * s));
    if (content) {
        // Only the horizontal policy is replaced, so the content fills the width while its own way
        // of choosing a height is kept.
        content->setSizePolicy(QSizePolicy::Expanding, content->sizePolicy().verticalPolicy());
        row->addWidget(content, 1, Qt::AlignVCenter);
    }
}

// Turns an answer's HTML into one line of speech: the letter b with "<p>4 <b>cm</b></p>" gives "B.
// 4 cm". Line breaks and runs of spaces shrink to single spaces, and an answer without text is
// read as "-".
QString ExamOption::spokenName(const QString &letter, const QString &html)
{
    QString plain = QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
    if (plain.isEmpty())
        plain = QStringLiteral("-");
    return letter.toUpper() + QStringLiteral(". ") + plain;
}

void ExamOption::paintEvent(QPaintEvent *)
{
    const double s = testScale();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look shown = look(m_state, AppColor::isDark(this));
    // The inset is half the border width of 1.5, so the outline is not cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const qreal radius = 14 * s;
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shown.fill);
    painter.drawPath(shape);
    // The ripple goes after the fill and before the outline, so it tints the card but leaves the
    // border clear on top.
    ripple()->paint(painter, shape, testAlpha(AppColor::textPrimaryColor(this), 0.08));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(shown.border, 1.5));
    painter.drawPath(shape);

    // The letter disc.
    const qreal disc = 32 * s;
    const QRectF discBox(12 * s, (height() - disc) / 2, disc, disc);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shown.disc);
    painter.drawEllipse(discBox);
    painter.setFont(homeFont(800, shown.label, 12.5 * s, 1).font());
    painter.setPen(shown.label);
    painter.drawText(discBox, Qt::AlignCenter, m_label);

    // The mark at the end.
    const qreal mark = 22 * s;
    const QRectF markBox(width() - 12 * s - mark, (height() - mark) / 2, mark, mark);
    // A plain option gets an empty ring and the painting ends here, so the filled mark and its
    // glyph are for the other states only. The ring is inset by 1, half its pen width.
    if (m_state == ExamOptionState::none) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(AppColor::borderColor(this), 2));
        painter.drawEllipse(markBox.adjusted(1, 1, -1, -1));
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(shown.stateColor);
    painter.drawEllipse(markBox);
    // Wrong is the only state with a cross; selected and correct share the tick and differ by
    // colour.
    const KitIcon glyph(m_state == ExamOptionState::wrong ? IconName::close : IconName::check);
    glyph.paint(painter, markBox, 15 * s, Qt::white);
}

// ---- Footer ----

TestKitButton::Look ExamFooter::reviewLook(bool marked, bool dark)
{
    TestKitButton::Look look;
    look.borderWidth = 1.5;
    if (marked) {
        look.fill = TestColors::amber;
        look.border = TestColors::amber;
        look.ink = Qt::white;
        return look;
    }
    look.fill = dark ? testAlpha(TestColors::amber, 0.15) : TestColors::amberTint;
    look.border = PhonePalette::amberLight;
    look.ink = TestColors::darkAmber;
    return look;
}

// The marked state is read once here, for the colours, the flag icon and the spoken description.
// The handlers are moved into the buttons and must not be used in this constructor afterwards.
ExamFooter::ExamFooter(bool marked, std::function<void()> onReview, std::function<void()> onClear,
    const QString &nextLabel, std::function<void()> onNext, const QString &reviewLabel, const QString &clearLabel,
    QWidget *parent)
    : TestFootBar(false, parent)
{
    const double s = testScale();
    const KitTextStyle style = homeFont(800, Qt::black, 12.5 * s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(px(12 * s), px(10 * s), px(12 * s), px(10 * s));
    row->setSpacing(px(8 * s));

    m_review = new TestKitButton(reviewLabel, style, 44 * s, std::move(onReview));
    m_review->setLook(reviewLook(marked, AppColor::isDark()));
    m_review->setLeadingIcon(KitIcon(IconName::flag, marked), 18 * s);
    m_review->setAccessibleDescription(marked ? QStringLiteral("marked") : QString());

    m_clear = new TestKitButton(clearLabel, style, 44 * s, std::move(onClear));
    TestKitButton::Look clear;
    clear.fill = AppColor::surfaceColor();
    clear.border = AppColor::borderColor();
    clear.borderWidth = 1.5;
    clear.ink = AppColor::textSecondaryColor();
    m_clear->setLook(clear);
    m_clear->setLeadingIcon(IconName::backspace, 18 * s);

    m_next = new TestKitButton(nextLabel, style, 44 * s, std::move(onNext));
    TestKitButton::Look next;
    next.fill = TestColors::accent;
    next.border = TestColors::accent;
    next.borderWidth = 1.5;
    next.ink = TestColors::accentInk;
    m_next->setLook(next);
    m_next->setTrailingIcon(IconName::arrowForward, 18 * s);
    m_next->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The shape is set in one place for the three buttons so they stay alike. Only the next button
    // expands, and its stretch gives it the width the other two leave over.
    for (TestKitButton *button : { m_review, m_clear, m_next }) {
        button->setRadius(12 * s);
        button->setPadding(12 * s);
        button->setIconGap(6 * s);
    }
    row->addWidget(m_review);
    row->addWidget(m_clear);
    row->addWidget(m_next, 1);
}

// ---- Palette ----

PaletteBadge::PaletteBadge(
    const QString &text, const QColor &color, bool hollow, bool current, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
    , m_color(color)
    , m_hollow(hollow)
    , m_current(current)
    , m_onTap(std::move(onTap))
{
    setText(text);
    setAccessibleName(text);
    setAccessibleDescription(current ? QStringLiteral("current") : QString());
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
}

QSize PaletteBadge::sizeHint() const
{
    // The circle of 36 plus the ring room on both sides. Inside a PaletteSection this hint does
    // not decide the size, as the grid sets the geometry from the width of its cells.
    const int side = px(36 * testScale() + 2 * ringRoom);
    return QSize(side, side);
}

// Only the circle takes clicks, not the ring room or the corners. With a radius of 18, the corner
// of the inner square is about 25 from the centre and misses.
bool PaletteBadge::hitButton(const QPoint &pos) const
{
    const QRectF inner = QRectF(rect()).adjusted(ringRoom, ringRoom, -ringRoom, -ringRoom);
    const qreal r = qMin(inner.width(), inner.height()) / 2;
    return QLineF(inner.center(), QPointF(pos)).length() <= r;
}

void PaletteBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = QRectF(rect()).adjusted(ringRoom, ringRoom, -ringRoom, -ringRoom);
    const qreal side = qMin(inner.width(), inner.height());
    const QRectF circle(inner.center().x() - side / 2, inner.center().y() - side / 2, side, side);
    const QColor surface = AppColor::surfaceColor(this);
    // The ring is two discs, navy 4.5 beyond the circle and surface colour 2.5 beyond it, which
    // leaves a navy band 2 wide and a gap of 2.5. The ring room must be at least 4.5 or the band
    // is cut.
    if (m_current) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(TestColors::navy);
        painter.drawEllipse(circle.adjusted(-4.5, -4.5, 4.5, 4.5));
        painter.setBrush(surface);
        painter.drawEllipse(circle.adjusted(-2.5, -2.5, 2.5, 2.5));
    }
    QColor ink = Qt::white;
    if (m_hollow) {
        painter.setBrush(surface);
        painter.setPen(QPen(AppColor::borderColor(this), 1.5));
        painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
        ink = AppColor::textSecondaryColor(this);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(circle);
    }
    // A thin dark layer over the circle while pressed, painted before the number so the text keeps
    // its full strength.
    if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(testAlpha(Qt::black, 0.10));
        painter.drawEllipse(circle);
    }
    painter.setFont(homeFont(800, ink, 12 * testScale(), 1).font());
    painter.setPen(ink);
    painter.drawText(circle, Qt::AlignCenter, text());
}

namespace {

// Square cells in a fixed number of columns, 8 apart; each badge widget reaches into the gaps by its
// ring room so the current ring is not cut.
class SquareGrid : public QWidget
{
public:
    // The grid becomes the parent, and so the owner, of the items, which must not be null. It uses
    // no layout and places them itself in resizeEvent. At least one column is forced, since the
    // column count is a divisor.
    SquareGrid(const QList<QWidget *> &items, int columns, qreal gap)
        : m_items(items)
        , m_columns(qMax(1, columns))
        , m_gap(gap)
    {
        for (QWidget *item : items)
            item->setParent(this);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // Cells are as high as they are wide, so the height follows from the width. The row count is
    // rounded up: 11 items in 5 columns give (11 + 4) / 5 = 3 rows, with 2 gaps between them.
    // Without items the height is 0.
    int heightForWidth(int width) const override
    {
        if (m_items.isEmpty())
            return 0;
        const int rows = int((m_items.size() + m_columns - 1) / m_columns);
        const qreal cell = _cell(width);
        return int(std::ceil(rows * cell + (rows - 1) * m_gap + 2 * PaletteBadge::ringRoom));
    }
    QSize sizeHint() const override { return QSize(300, heightForWidth(300)); }

protected:
    // Item 7 in 5 columns lands in column 2 of row 1, both counted from 0. A badge gets the ring
    // room added on all sides, so its circle fills the cell exactly; other widgets get just the
    // cell.
    void resizeEvent(QResizeEvent *) override
    {
        const qreal cell = _cell(width());
        for (int i = 0; i < m_items.size(); ++i) {
            // The grid keeps the ring room inside its own edges so no ring is cut.
            const qreal x = PaletteBadge::ringRoom + (i % m_columns) * (cell + m_gap);
            const qreal y = PaletteBadge::ringRoom + (i / m_columns) * (cell + m_gap);
            const qreal room = qobject_cast<PaletteBadge *>(m_items[i]) ? PaletteBadge::ringRoom : 0;
            m_items[i]->setGeometry(QRectF(x - room, y - room, cell + 2 * room, cell + 2 * room).toRect());
            // Neighbouring badges reach into the same gap, so the current one is put on top to
            // keep its ring from being covered.
            if (qobject_cast<PaletteBadge *>(m_items[i]) && static_cast<PaletteBadge *>(m_items[i])->isCurrent())
                m_items[i]->raise();
        }
    }

private:
    // The width less the ring room at both edges and the gaps between columns, shared out evenly:
    // at a width of 300 with 5 columns and a gap of 8, it is 268 less twice the ring room, divided
    // by 5.
    qreal _cell(int width) const { return (width - 2 * PaletteBadge::ringRoom - (m_columns - 1) * m_gap) / m_columns; }

    QList<QWidget *> m_items;
    int m_columns;
    qreal m_gap;
};

} // namespace

// A card with a head that can be tapped and, when expanded, the grid of badges. The section does
// not open or close itself: the state is fixed here, and a tap on the head only goes to onToggle.
PaletteSection::PaletteSection(const QString &title, const QString &subtitle, bool expanded,
    std::function<void()> onToggle, const QList<QWidget *> &badges, int columns, QWidget *parent)
    : QWidget(parent)
{
    const double s = testScale();
    setAccessibleName(title);
    setAccessibleDescription(expanded ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, px(8 * s));
    auto *card = new LearnCardBox(14 * s);
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(px(14 * s), 0, px(14 * s), 0);
    column->setSpacing(0);
    m_head = new TapArea(std::move(onToggle));
    m_head->setAccessibleName(title);
    auto *head = new QHBoxLayout(m_head);
    head->setContentsMargins(0, px(12 * s), 0, px(12 * s));
    head->setSpacing(px(8 * s));
    auto *titleLabel = kitLabel(title, homeFont(700, AppColor::textPrimaryColor(), 13 * s));
    // With its width hint ignored, a long title cannot push the subtitle and the arrow out of the
    // card; it takes the space they leave.
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    head->addWidget(titleLabel, 1);
    head->addWidget(kitLabel(subtitle, homeFont(600, AppColor::textMutedColor(), 11 * s)));
    head->addWidget(
        new TestGlyph(expanded ? IconName::expandLess : IconName::expandMore, 20 * s, AppColor::textMutedColor()));
    column->addWidget(m_head);
    if (expanded) {
        m_grid = new SquareGrid(badges, columns, 8 * s);
        column->addWidget(m_grid);
        column->addSpacing(px(14 * s));
    } else {
        // The section owns the badges in both cases: expanded, the grid adopts them; collapsed,
        // they have no parent to free them and are deleted here. A caller must not keep pointers
        // to badges handed to a collapsed section, nor list one twice.
        for (QWidget *badge : badges)
            delete badge;
    }
}

// Joins label and count with a middle dot, for example "Marked · 4".
QString PaletteLegend::keyText(const PaletteKey &key)
{
    return key.label + QStringLiteral(" · ") + QString::number(key.count);
}

namespace {

// The dot of a legend key.
class LegendDot : public QWidget
{
public:
    LegendDot(const QColor &color, bool hollow)
        : m_color(color)
        , m_hollow(hollow)
    {
        const int side = px(13 * testScale());
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The hollow dot is drawn the way PaletteBadge draws a hollow badge, with the same outline
        // width and colours, so the key matches what it explains.
        if (m_hollow) {
            painter.setBrush(AppColor::surfaceColor(this));
            painter.setPen(QPen(AppColor::borderColor(this), 1.5));
            painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
    bool m_hollow;
};

} // namespace

// Fills two columns row by row, so keys 0 and 1 share the first row and key 2 starts the second.
PaletteLegend::PaletteLegend(const QList<PaletteKey> &keys, QWidget *parent)
    : QWidget(parent)
{
    const double s = testScale();
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(px(8 * s));
    grid->setVerticalSpacing(px(6 * s));
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    for (int i = 0; i < keys.size(); ++i) {
        auto *item = new QWidget;
        auto *row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(px(6 * s));
        row->addWidget(new LegendDot(keys[i].color, keys[i].hollow));
        auto *text = kitLabel(keyText(keys[i]), homeFont(500, AppColor::textSecondaryColor(), 11.5 * s));
        // Ignoring the text's own width, together with the equal column stretches, keeps both
        // columns the same width however long a label is.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(text, 1);
        grid->addWidget(item, i / 2, i % 2);
    }
    // Rounded up, so a last row with a single key counts: 5 keys make 3 rows.
    m_rows = int((keys.size() + 1) / 2);
}

// Shows four counts as tiles in two rows of two. The numbers are shown as passed in; nothing here
// derives one from another or checks that attempted and not attempted add up to the total.
TestSummaryGrid::TestSummaryGrid(int total, int attempted, int notAttempted, int marked, QWidget *parent)
    : QWidget(parent)
{
    const double s = testScale();
    struct Cell {
        KitIcon icon;
        QColor color;
        int number;
        QString label;
    };
    const Cell cells[] = {
        { KitIcon(IconName::helpOutline), TestColors::indigo, total, QStringLiteral("Total questions") },
        { KitIcon(IconName::checkCircle), TestColors::green, attempted, QStringLiteral("Attempted") },
        { KitIcon(IconName::cancel), TestColors::red, notAttempted, QStringLiteral("Not attempted") },
        { KitIcon(IconName::flag), TestColors::amber, marked, QStringLiteral("Marked for review") },
    };
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(px(8 * s));
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // The bound is the length of the cells array above and must change with it. Each index maps to
    // row i / 2 and column i % 2, so the third tile, index 2, starts the second row.
    for (int i = 0; i < 4; ++i) {
        auto *card = new LearnCardBox(12 * s);
        card->setAccessibleName(cells[i].label);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(px(12 * s), px(10 * s), px(12 * s), px(10 * s));
        row->setSpacing(px(10 * s));
        row->addWidget(new TestGlyph(cells[i].icon, 22 * s, cells[i].color));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(
            kitLabel(QString::number(cells[i].number), homeFont(800, AppColor::textPrimaryColor(), 18 * s, 1.2)));
        auto *label = kitLabel(cells[i].label, homeFont(500, AppColor::textSecondaryColor(), 11 * s));
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(label);
        row->addLayout(texts, 1);
        grid->addWidget(card, i / 2, i % 2);
    }
}
