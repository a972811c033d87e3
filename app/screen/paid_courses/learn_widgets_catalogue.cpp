/*
 * Builds the course catalogue's phone widgets: count chips and tags, the exam tile, the price
 * line, the course row, the course header, and the subject and progress cards. Constructors lay
 * out child widgets once from the values handed in, so changed data needs a new widget. Decisions
 * about what to show sit in small functions (choose, footerOf, progressShown, isDone, percentText)
 * that the constructors call and that can be used without building a widget. Sizes follow
 * learnScale() or scaled(), while corner radii are mostly plain pixels. Colours passed to labels
 * and pills are picked at construction, whereas the progress ring and progress card ask for the
 * theme again at each paint.
 */
#include "app/screen/paid_courses/learn_widgets_catalogue.h"

#include "app/screen/common/home_style.h"
#include "app/theme/app_color.h"
#include "app/theme/home_scale.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/shadow_underlay.h"
#include "app/widget/kit/wrap_layout.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

using namespace LearnParts;

namespace {

// The green tint is paired with LearnColors::green on the enrolled, free and discount pills. The
// indigo one backs the kind tags and the light ground of the progress card.
const QColor kGreenTint = PhonePalette::successTint;
const QColor kIndigoTint = PhonePalette::brandTint;
const QColor kRose = PhonePalette::rose;

// An amount text as a number: commas removed, blanks trimmed; nothing when it is not a finite number.
std::optional<double> parseAmount(const QString &text)
{
    // Commas go wherever they stand, so grouping style does not matter: "1,299.50" and "12,99.50"
    // both give 1299.5. An empty text fails the conversion and gives nothing, which callers turn
    // into 0 or show unchanged.
    QString cleaned = text;
    cleaned.remove(QLatin1Char(','));
    bool ok = false;
    const double value = cleaned.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A text struck through.
class StruckLabel : public QWidget
{
public:
    StruckLabel(const QString &text, const KitTextStyle &style)
        : m_text(text)
        , m_style(style)
    {
        setAccessibleName(text);
        // Fixed in both directions keeps the label at its size hint, so a layout with room to
        // spare does not stretch it.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // The width is rounded up and given one more pixel so that a fractional advance does not
        // cut the last character.
        return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))) + 1, int(std::ceil(metrics.height())));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(m_style.color);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    // Both sizeHint() and paintEvent() must take their font from here, so that the text is
    // measured with the font it is drawn in. It hides QWidget::font(), which knows nothing of
    // m_style.
    QFont font() const
    {
        QFont result = m_style.font();
        result.setStrikeOut(true);
        return result;
    }
    QString m_text;
    KitTextStyle m_style;
};

// The amber strip behind a header's notice.
class NoticeStrip : public QWidget
{
public:
    explicit NoticeStrip(const QColor &fill)
        : m_fill(fill)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }

private:
    QColor m_fill;
};

// The progress ring of the progress card.
class ProgressRing : public QWidget
{
public:
    // The fraction is clamped before it is stored, so the arc and the full test in paintEvent()
    // can use it as it is. The accessible name gets the raw value because percentText() clamps for
    // itself.
    explicit ProgressRing(double fraction)
        : m_fraction(LearnBar::clampValue(fraction))
    {
        setFixedSize(scaled(52), scaled(52));
        setAccessibleName(LearnProgressCard::percentText(fraction));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal stroke = 5 * learnScale();
        // A pen is centred on its path, so the circle is drawn half a stroke inside the widget.
        // Otherwise the outer half of the ring would be cut off at the edges.
        const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(
            QPen(AppColor::isDark(this) ? PhonePalette::slateNight : PhonePalette::brandHalo, stroke));
        painter.drawEllipse(ring);
        // At 0 the arc is left out altogether and only the track shows. The colour turns green
        // only at a full 1.
        if (m_fraction > 0) {
            QPen pen(m_fraction >= 1 ? LearnColors::green : LearnColors::navyAction, stroke);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
            // Starting at 90 * 16 puts the beginning at the top, and the minus sign makes it run
            // clockwise: 0.25 gives a span of -1440, a quarter turn ending at three o'clock.
            painter.drawArc(ring, 90 * 16, -int(std::round(m_fraction * 360 * 16)));
        }
        const QColor ink = AppColor::textPrimaryColor(this);
        painter.setFont(homeFont(800, ink, 12.5 * learnScale(), 1).font());
        painter.setPen(ink);
        painter.drawText(rect(), Qt::AlignCenter, LearnProgressCard::percentText(m_fraction));
    }

private:
    double m_fraction;
};

} // namespace

// ---- Chips and tags ----

QString learnCountLabel(LearnCount kind, int count)
{
    // Only a count of exactly 1 drops the "s": "1 video", "0 videos", "3 tests".
    const auto counted = [count](const char *noun) {
        return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(noun)).arg(count == 1 ? "" : "s");
    };
    switch (kind) {
    case LearnCount::videos:
        return counted("video");
    case LearnCount::tests:
        return counted("test");
    case LearnCount::pdfs:
        return counted("PDF");
    // A single PDF item has no number to tell, so it leaves the switch for the bare "PDF" below
    // and its count is ignored.
    case LearnCount::pdfItem:
        break;
    }
    return QStringLiteral("PDF");
}

// The two PDF kinds share the icon and colours after the switch and differ only in the text that
// learnCountLabel() returns.
KitPill *learnCountChip(LearnCount kind, int count)
{
    switch (kind) {
    case LearnCount::videos:
        return learnChip(KitIcon(IconName::playCircle), learnCountLabel(kind, count), PhonePalette::skyTint,
            PhonePalette::skyDeep);
    case LearnCount::tests:
        return learnChip(KitIcon(IconName::checkCircle), learnCountLabel(kind, count), PhonePalette::violetTint,
            PhonePalette::violetDeep);
    case LearnCount::pdfs:
    case LearnCount::pdfItem:
        break;
    }
    return learnChip(KitIcon(IconName::description), learnCountLabel(kind, count), PhonePalette::errorTint,
        PhonePalette::errorDeep);
}

// Counts of zero or less make no chip, so the list may be empty and callers test for that before
// adding a row. The order is fixed: videos, tests, PDFs. No parent is passed to the chips here, so
// the caller has to place them.
QList<QWidget *> learnCountChips(int videos, int tests, int pdfs)
{
    QList<QWidget *> chips;
    if (videos > 0)
        chips.append(learnCountChip(LearnCount::videos, videos));
    if (tests > 0)
        chips.append(learnCountChip(LearnCount::tests, tests));
    if (pdfs > 0)
        chips.append(learnCountChip(LearnCount::pdfs, pdfs));
    return chips;
}

KitPill *learnEnrolledTag()
{
    return learnTag(QStringLiteral("Enrolled"), kGreenTint, LearnColors::green);
}

KitPill *learnFreeTag()
{
    return learnTag(QStringLiteral("FREE"), kGreenTint, LearnColors::green);
}

KitPill *learnKindTag(const QString &label)
{
    return learnTag(label, kIndigoTint, LearnColors::navyAction);
}

// ---- Exam tile ----

ExamTile::ExamTile(const QString &title, const QString &image, std::function<void()> onTap, QWidget *parent)
    : LearnTapCard(16, std::move(onTap), parent)
{
    setAccessibleName(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(scaled(10), scaled(16), scaled(10), scaled(14));
    column->setSpacing(scaled(10));
    // The logo's box is square and its radius is half the side, which together with setCircle()
    // gives a round logo. The shadow further down takes the same radius so that its outline
    // matches.
    const int side = scaled(68);
    auto *logo = new LearnPicture(image, learnPlaceholder(IconName::school, scaled(30), LearnColors::navyAction),
        HomeImageFit::contain, QSize(side, side), side / 2.0, Qt::white, AppColor::surfaceColor());
    logo->setCircle(true);
    logo->setInset(scaled(12));
    logo->setOverlay([](QPainter &painter, const QRectF &box) {
        painter.setPen(QPen(AppColor::borderColor(), 1));
        painter.setBrush(Qt::NoBrush);
        // The box is drawn in by half a pixel on each side because the 1 px pen is centred on the
        // outline. The rim then stays within the logo's box instead of straddling its edge.
        painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    });
    new KitShadowUnderlay(
        logo, { KitShadowLayer { AppColor::shadowColor(nullptr, 0.08), QPointF(0, 2), 8 } }, side / 2.0);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    auto *name = kitLabel(title, homeFont(700, AppColor::textPrimaryColor(), 13 * learnScale(), 1.3), 2);
    name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(name);
    // The stretch takes up spare height below the name, so tiles made taller than their content
    // keep logo and name at the top.
    column->addStretch(1);
    m_chevron = glyph(IconName::chevronRight, 16, 16, AppColor::textMutedColor());
    // The chevron is a child of the tile but not part of the column, so the layout neither places
    // it nor leaves room for it. resizeEvent() does the placing.
    m_chevron->setParent(this);
}

// Pins the chevron 8 px from the top and right edges, unscaled: in a tile 120 wide a chevron of 16
// stands at x = 96. It has to be moved at each resize since it is outside the layout, and raising
// it keeps it above its siblings.
void ExamTile::resizeEvent(QResizeEvent *event)
{
    LearnTapCard::resizeEvent(event);
    m_chevron->move(width() - 8 - m_chevron->width(), 8);
    m_chevron->raise();
}

// ---- Price line ----

QString LearnPriceLine::rupees(const QString &amount)
{
    const std::optional<double> value = parseAmount(amount);
    const double rounded = value ? std::round(*value) : 0;
    // Text that is no number is returned as it came, so wording in the amount field still shows.
    // So is an amount too large for qint64, whose limit is about 9.22e18: converting such a double
    // would be undefined. The bound also keeps the negation below from overflowing.
    if (!value || std::fabs(rounded) >= 9.2e18)
        return amount;
    // Rounding comes before the sign is taken, so "1299.5" is shown as ₹1,300 and "-0.4" becomes
    // plain ₹0 without a minus.
    const qint64 whole = qint64(rounded);
    // A minus sign stands before the symbol; the digits are grouped alone.
    const QString sign = whole < 0 ? QStringLiteral("-") : QString();
    const QString digits = QString::number(whole < 0 ? -whole : whole);
    if (digits.size() <= 3)
        return sign + QStringLiteral("₹") + digits;
    // Indian grouping keeps the last three digits together and splits the rest into pairs from the
    // right. For 1234567 the rest is "1234": the loop takes "34", "12" is left as the leading
    // group, and the result is ₹12,34,567. The leading group has one or two digits and is never
    // empty, since at least four digits get here.
    QString rest = digits.left(digits.size() - 3);
    QStringList groups;
    while (rest.size() > 2) {
        groups.prepend(rest.right(2));
        rest.chop(2);
    }
    groups.prepend(rest);
    return sign + QStringLiteral("₹") + groups.join(QLatin1Char(',')) + QLatin1Char(',') + digits.right(3);
}

// The saving as a whole percentage of the price: 1000 offered at 749 gives 25.1, so 25. The result
// is 0 unless both amounts are above 0 and the offer is lower, which also keeps the division away
// from a zero price. Rounding can reach both ends: 998 of 1000 gives 0, and 1 of 1000 gives 100.
int LearnPriceLine::discount(const QString &price, const QString &offerPrice)
{
    const double p = parseAmount(price).value_or(0);
    const double o = parseAmount(offerPrice).value_or(0);
    if (p > 0 && o > 0 && o < p)
        return int(std::round((p - o) / p * 100));
    return 0;
}

// Decides what the price line says without making a widget. Unreadable amounts count as 0 here, so
// two of them end as free.
LearnPriceLine::Choice LearnPriceLine::choose(const QString &price, const QString &offerPrice, bool showPrice)
{
    Choice choice;
    const double p = parseAmount(price).value_or(0);
    const double o = parseAmount(offerPrice).value_or(0);
    // Hidden prices are treated like missing ones: with showPrice false the answer is free
    // whatever the amounts are.
    if (!showPrice || (p <= 0 && o <= 0)) {
        choice.free = true;
        return choice;
    }
    // An offer counts only when it is above 0 and strictly below the price. With both at 500 the
    // line shows ₹500 alone, with nothing struck through and no pill.
    const bool offer = o > 0 && o < p;
    choice.amount = rupees(offer ? offerPrice : price);
    if (offer) {
        choice.struck = rupees(price);
        // A saving that rounds to 0 gets no pill though the old price is still struck: 1000
        // offered at 998 shows both amounts but not "0% off".
        if (const int off = discount(price, offerPrice); off > 0)
            choice.pill = QStringLiteral("%1% off").arg(off);
    }
    return choice;
}

LearnPriceLine::LearnPriceLine(
    const QString &price, const QString &offerPrice, bool showPrice, bool large, QWidget *parent)
    : QWidget(parent)
{
    const double s = learnScale();
    const Choice choice = choose(price, offerPrice, showPrice);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(scaled(6));
    const qreal amountSize = (large ? 20 : 15) * s;
    // The free case is complete after one label and leaves the constructor here, because amount,
    // struck and pill are empty in that choice.
    if (choice.free) {
        row->addWidget(kitLabel(QStringLiteral("Free"), homeFont(800, LearnColors::green, amountSize, 1.2)));
        row->addStretch(1);
        setAccessibleName(QStringLiteral("Free"));
        return;
    }
    row->addWidget(kitLabel(choice.amount, homeFont(800, AppColor::textPrimaryColor(), amountSize, 1.2)));
    if (!choice.struck.isEmpty())
        row->addWidget(
            new StruckLabel(choice.struck, homeFont(500, AppColor::textMutedColor(), (large ? 12 : 11.5) * s, 1.2)));
    // The stretch stands between the amounts and the pill, so the pill sits at the right end of
    // the line.
    row->addStretch(1);
    if (!choice.pill.isEmpty()) {
        const auto [fill, ink] = learnTintedColors(kGreenTint, LearnColors::green, AppColor::isDark());
        auto *pill = new KitPill(choice.pill, homeFont(800, ink, 11 * s), fill, 999);
        pill->setPadding(8 * s, 3 * s);
        row->addWidget(pill);
    }
    // A pill is only set together with a struck price, so empty parts can only come last and
    // trimming removes the blanks they leave. A full line reads "₹749 ₹1,000 25% off".
    setAccessibleName(QStringList { choice.amount, choice.struck, choice.pill }.join(QLatin1Char(' ')).trimmed());
}

// ---- Course row ----

LearnCourseRow::Footer LearnCourseRow::footerOf(bool enrolled, bool restricted)
{
    // Enrolment is tested first, so an enrolled learner gets the call to action even on a
    // restricted course.
    if (enrolled)
        return Footer::cta;
    if (restricted)
        return Footer::restricted;
    return Footer::price;
}

LearnCourseRow::LearnCourseRow(const Inputs &in, QWidget *parent)
    : LearnTapCard(16, in.onTap, parent)
    , m_title(in.title)
{
    const double s = learnScale();
    const bool dark = AppColor::isDark();
    setAccessibleName(in.title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(scaled(10), scaled(10), scaled(12), scaled(10));
    row->setSpacing(scaled(12));
    const int thumbWidth = scaled(124);
    // The thumbnail has a 3:2 shape: a width of 124 gives a height of 82.67, rounded to 83.
    auto *thumb = new LearnPicture(in.image, learnPlaceholder(IconName::school, scaled(30), AppColor::textMutedColor()),
        HomeImageFit::contain, QSize(thumbWidth, int(std::round(thumbWidth * 2.0 / 3))), 12,
        dark ? PhonePalette::slateNight : PhonePalette::slateWash, AppColor::surfaceColor());
    row->addWidget(thumb, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(scaled(6));
    auto *top = new QHBoxLayout;
    top->setSpacing(scaled(6));
    // The enrolled tag takes the place of the kind tag here, while the course header shows the two
    // side by side.
    top->addWidget(in.enrolled ? learnEnrolledTag() : learnKindTag(in.kindLabel));
    top->addStretch(1);
    top->addWidget(new LearnRating(in.rating, in.reviewCount));
    column->addLayout(top);
    column->addWidget(kitLabel(in.title, homeFont(700, AppColor::textPrimaryColor(), 14 * s, 1.3), 2));
    const QList<QWidget *> chips = learnCountChips(in.videoCount, in.testCount, in.pdfCount);
    // Without chips the row is not added at all, as an empty one would still cost the column's
    // spacing.
    if (!chips.isEmpty())
        column->addWidget(KitWrapLayout::wrapping(chips, scaled(6)));
    column->addSpacing(scaled(2));
    column->addWidget(divider());
    column->addWidget(_footer(in));
    row->addLayout(column, 1);
}

// Makes the one widget that footerOf() calls for. The price case falls out of the switch to the
// final return, so the function always hands back a widget for the constructor to add.
QWidget *LearnCourseRow::_footer(const Inputs &in)
{
    const double s = learnScale();
    switch (footerOf(in.enrolled, in.restricted)) {
    case Footer::cta: {
        auto *holder = new QWidget;
        auto *line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(kitLabel(in.ctaText, homeFont(700, LearnColors::navyAction, 13 * s)), 1);
        line->addWidget(glyph(IconName::arrowForward, scaled(18), scaled(18), LearnColors::navyAction));
        return holder;
    }
    case Footer::restricted: {
        const QColor ink = AppColor::textSecondaryColor();
        return row({ glyph(KitIcon(IconName::lock, true), scaled(14), scaled(14), ink),
                       kitLabel(QStringLiteral("Enrolment by admin only"), homeFont(600, ink, 12 * s)) },
            scaled(4));
    }
    case Footer::price:
        break;
    }
    return new LearnPriceLine(in.price, in.offerPrice, in.showPrice, false);
}

// ---- Course header ----

int LearnCourseHeader::factColumns(bool wide)
{
    return wide ? 4 : 3;
}

std::pair<QColor, QColor> LearnCourseHeader::factColors(int position, bool dark)
{
    // Brings any position into 0 to 3 so that the colours repeat every four cells. The remainder
    // of a negative number is negative in C++, hence the added 4: -1 gives 3, and 5 gives 1.
    const LearnNumberBadge::Colors pair = LearnNumberBadge::palette(((position % 4) + 4) % 4, false);
    // In the dark theme the pair swaps roles: the ink at 20 % becomes the fill and the light tint
    // colours the icon.
    if (dark)
        return { withAlpha(pair.ink, 0.20), pair.tint };
    return { pair.tint, pair.ink };
}

namespace {

// One cell of the fact grid: icon tile, value, and the label pinned to the bottom.
class FactCell : public LearnCardBox
{
public:
    FactCell(const LearnFact &fact, int position)
        : LearnCardBox(12)
    {
        const double s = learnScale();
        setAccessibleName(fact.label + QStringLiteral(": ") + fact.value);
        // Ignoring the width hint lets the grid's equal stretches alone set the column widths, so
        // a long value wraps instead of widening its column. The height-for-width flag has to be
        // set on this new policy, because the height needed depends on how the texts wrap.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(scaled(6), scaled(10), scaled(6), scaled(10));
        column->setSpacing(scaled(5));
        const auto [fill, ink] = LearnCourseHeader::factColors(position, AppColor::isDark());
        auto *tile = new LearnIconButton(fact.icon, QString(), scaled(30), scaled(17));
        tile->setFill(fill, 9);
        tile->setIconColor(ink);
        // The icon button serves only as a coloured tile here. Disabled, it takes no presses, and
        // its name is left empty because the cell's own accessible name already gives label and
        // value.
        tile->setEnabled(false);
        tile->setAccessibleName(QString());
        column->addWidget(tile, 0, Qt::AlignHCenter);
        auto *value = kitLabel(fact.value, homeFont(700, AppColor::textPrimaryColor(), 12.5 * s, 1.25), 3);
        value->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(value);
        // Cells in one grid row share the height of the tallest. The stretch puts the spare height
        // between value and label, so the labels of a row line up along the bottom.
        column->addStretch(1);
        auto *name = kitLabel(fact.label, homeFont(500, withAlpha(AppColor::textPrimaryColor(), 0.52), 10.5 * s, 1.2));
        name->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        column->addWidget(name);
    }
};

} // namespace

LearnCourseHeader::LearnCourseHeader(const Inputs &in, QWidget *parent)
    : QWidget(parent)
{
    const double s = learnScale();
    setAccessibleName(in.title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(scaled(10));
    auto *picture
        = new LearnPicture(in.image, learnPlaceholder(IconName::school, scaled(44), withAlpha(Qt::white, 0.38)),
            HomeImageFit::cover, QSize(), 16, PhonePalette::ink, QColor());
    // No fixed size is given to the picture. Its height follows from the width at 16:9, so 320
    // wide means 180 high.
    picture->setProportion(16.0 / 9.0);
    column->addWidget(picture);
    auto *tags = new QHBoxLayout;
    tags->setSpacing(scaled(6));
    tags->addWidget(learnKindTag(in.kindLabel));
    if (in.enrolled)
        tags->addWidget(learnEnrolledTag());
    tags->addStretch(1);
    tags->addWidget(new LearnRating(in.rating, in.reviewCount));
    column->addLayout(tags);
    column->addWidget(kitLabel(in.title, homeFont(800, AppColor::textPrimaryColor(), 19 * s, 1.3), 1000));
    if (!in.chips.isEmpty())
        column->addWidget(KitWrapLayout::wrapping(in.chips, scaled(6)));
    if (!in.facts.isEmpty()) {
        // The column count is settled when the header is built; nothing here lays the facts out
        // again if the screen changes later.
        const int columns = factColumns(HomeScale::wide(static_cast<const QWidget *>(nullptr)));
        auto *grid = new QGridLayout;
        grid->setSpacing(scaled(8));
        for (int c = 0; c < columns; ++c)
            grid->setColumnStretch(c, 1);
        for (int i = 0; i < in.facts.size(); ++i) {
            auto *cell = new FactCell(in.facts[i], i);
            m_cells.append(cell);
            // Facts fill the grid row by row: with three columns, fact 4 goes to row 1, column 1.
            // The same index picks the cell's colours, so four columns give each column one colour
            // pair, while three shift the pairs from row to row.
            grid->addWidget(cell, i / columns, i % columns);
        }
        column->addLayout(grid);
    }
    // A notice made only of blanks counts as none, so no empty strip appears.
    const QString notice = in.notice.trimmed();
    if (!notice.isEmpty()) {
        const bool dark = AppColor::isDark();
        const QColor ink = dark ? PhonePalette::amberLight : PhonePalette::amberInk;
        auto *strip
            = new NoticeStrip(dark ? withAlpha(PhonePalette::amberDeep, 0.20) : PhonePalette::amberTint);
        auto *line = new QHBoxLayout(strip);
        line->setContentsMargins(scaled(12), scaled(8), scaled(12), scaled(8));
        line->setSpacing(scaled(8));
        line->addWidget(glyph(IconName::campaign, scaled(18), scaled(18), ink));
        line->addWidget(kitLabel(notice, homeFont(600, ink, 12 * s)), 1);
        column->addWidget(strip);
    }
}

// ---- Subject card ----

bool LearnSubjectCard::progressShown(const Inputs &in)
{
    // Progress needs a known total of at least 1. isDone() and the constructor rely on this test
    // before they read the optional total or divide by it.
    return in.total && *in.total >= 1;
}

bool LearnSubjectCard::isDone(const Inputs &in)
{
    // A missing completed count is taken as 0, which can never reach a total of 1 or more.
    // Reaching or passing the total is done: 10 of 10 and 12 of 10 alike.
    return progressShown(in) && in.completed.value_or(0) >= *in.total;
}

// The order of the tests matters: done first, then nothing completed, and what remains is in
// progress. A card without a total is never done, so its colour depends on the completed count
// alone.
QColor LearnSubjectCard::figureColor(const Inputs &in)
{
    if (isDone(in))
        return LearnColors::green;
    if (in.completed.value_or(0) < 1)
        return AppColor::textMutedColor();
    return LearnColors::navyAction;
}

LearnSubjectCard::LearnSubjectCard(const Inputs &in, QWidget *parent)
    : LearnTapCard(16, in.onTap, parent)
    , m_title(in.title)
{
    const double s = learnScale();
    setAccessibleName(in.title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const bool shown = progressShown(in);
    const bool done = isDone(in);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(scaled(12), scaled(12), scaled(10), scaled(12));
    outer->setSpacing(scaled(10));
    auto *top = new QHBoxLayout;
    top->setSpacing(scaled(12));
    top->addWidget(
        new LearnNumberBadge(in.index, done, 42 * s, in.pdfItem ? KitIcon(IconName::description) : KitIcon()), 0,
        Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(scaled(6));
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(scaled(6));
    titleLine->addWidget(kitLabel(in.title, homeFont(700, AppColor::textPrimaryColor(), 14 * s, 1.3), 2), 1);
    if (in.free)
        titleLine->addWidget(learnFreeTag(), 0, Qt::AlignTop);
    column->addLayout(titleLine);
    if (in.videoCount > 0 || in.pdfCount > 0 || in.pdfItem) {
        QList<QWidget *> chips;
        if (in.videoCount > 0)
            chips.append(learnCountChip(LearnCount::videos, in.videoCount));
        // A PDF count wins over the single-item mark, so a card never carries two PDF chips.
        if (in.pdfCount > 0)
            chips.append(learnCountChip(LearnCount::pdfs, in.pdfCount));
        else if (in.pdfItem)
            chips.append(learnCountChip(LearnCount::pdfItem));
        column->addWidget(KitWrapLayout::wrapping(chips, scaled(6)));
    }
    // The conversion to double comes before the division, so 3 of 8 gives 0.375 where whole
    // numbers would give 0. The divisor is at least 1 because shown is true.
    if (shown)
        column->addWidget(new LearnBar(double(in.completed.value_or(0)) / *in.total, 5));
    top->addLayout(column, 1);
    if (shown) {
        top->addWidget(kitLabel(QStringLiteral("%1/%2").arg(in.completed.value_or(0)).arg(*in.total),
                           homeFont(800, figureColor(in), 13 * s)),
            0, Qt::AlignVCenter);
    }
    if (!in.pdfItem)
        top->addWidget(chevron(), 0, Qt::AlignVCenter);
    outer->addLayout(top);
    // The view action decides whether the PDF row exists at all. A download action without a view
    // action therefore shows no button.
    if (in.onView) {
        outer->addWidget(divider());
        auto *pdfRow = new QHBoxLayout;
        pdfRow->setSpacing(scaled(8));
        if (in.pdfItem) {
            // On a PDF item the card's title already names the document, so it is not repeated.
            // The stretch fills its place and keeps the buttons at the right.
            pdfRow->addStretch(1);
        } else {
            pdfRow->addWidget(glyph(IconName::description, scaled(18), scaled(18), kRose));
            pdfRow->addWidget(kitLabel(in.title, homeFont(700, AppColor::textPrimaryColor(), 12.5 * s)), 1);
        }
        pdfRow->addWidget(new LearnMiniButton(KitIcon(IconName::visibility, true), QStringLiteral("View"), kRose,
            Qt::white, QColor(), scaled(32), in.onView));
        if (in.onDownload) {
            auto *download = new LearnMiniButton(IconName::download, QString(), Qt::transparent,
                AppColor::textSecondaryColor(), AppColor::borderColor(), scaled(32), in.onDownload);
            // This button has an icon and no text, so the word is supplied through the accessible
            // name and the tooltip.
            download->setAccessibleName(QStringLiteral("Download"));
            download->setToolTip(QStringLiteral("Download"));
            pdfRow->addWidget(download);
        }
        outer->addLayout(pdfRow);
    }
    // The notice is a ready-made widget. Adding it to the layout makes it a child of this card,
    // which then deletes it, so one notice must not be handed to two cards.
    if (in.notice)
        outer->addWidget(in.notice);
}

// ---- Progress card ----

QString LearnProgressCard::percentText(double fraction)
{
    // The percentage is rounded, so it can read 100% a little early: 0.996 shows "100%" while the
    // ring, which tests the fraction itself, is not yet green.
    return QStringLiteral("%1%").arg(qint64(std::round(LearnBar::clampValue(fraction) * 100)));
}

LearnProgressCard::LearnProgressCard(const QString &title, const QString &subtitle, double fraction, QWidget *parent)
    : LearnCardBox(16, parent)
{
    const double s = learnScale();
    setAccessibleName(title);
    // Ring and bar are given the same clamped value, so they cannot disagree when the caller's
    // fraction is out of range.
    const double clamped = LearnBar::clampValue(fraction);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(scaled(14), scaled(14), scaled(14), scaled(14));
    row->setSpacing(scaled(14));
    row->addWidget(new ProgressRing(clamped));
    auto *column = new QVBoxLayout;
    column->setSpacing(scaled(3));
    column->addWidget(kitLabel(title, homeFont(800, AppColor::textPrimaryColor(), 15 * s)));
    column->addWidget(kitLabel(subtitle, homeFont(500, AppColor::textSecondaryColor(), 12 * s)));
    column->addSpacing(scaled(4));
    column->addWidget(new LearnBar(clamped, 5));
    row->addLayout(column, 1);
}

// Replaces the base card's painting rather than adding to it, so the whole look has to be drawn
// here. In the dark theme that is the ordinary card; in the light one a gradient from indigo to
// white runs from left to right.
void LearnProgressCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    KitDecoration look = learnCard(this, 16);
    if (!AppColor::isDark(this)) {
        QLinearGradient ground(box.topLeft(), box.topRight());
        ground.setColorAt(0, kIndigoTint);
        ground.setColorAt(1, Qt::white);
        // The radius has to equal the 16 given to learnCard(), or the gradient would show outside
        // the border's corners or leave gaps in them.
        QPainterPath shape;
        shape.addRoundedRect(box, 16, 16);
        painter.fillPath(shape, ground);
        // The gradient is already on the widget, so the card's own fill is made transparent. An
        // opaque fill would cover it when the decoration is painted on top.
        look.fill = Qt::transparent;
    }
    kitPaintDecoration(painter, box, look, false);
}
