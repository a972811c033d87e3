/*
 * Builds and paints the cards, chips, tabs and rows that make up lists of purchases,
 * notifications, search results, books and files. The card constructors lay out their child
 * widgets once, with sizes from the learn scale and mostly with colours of the theme as it is at
 * that moment, while CountTabs, DashedDivider, HeartButton and FileKind ask the theme again at
 * each paint. A search title runs through highlightSpans, which splits it into plain and marked
 * runs, into SpanLabel. SpanLabel sends those runs through fitSpans both when it measures its
 * height and when it paints, so the two passes break and cut the text alike at equal width. Tags,
 * actions and other widgets handed to a card are placed inside it and belong to it from then on.
 */
#include "app/screen/profile/account_list_widgets.h"

#include "app/screen/common/home_style.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/wrap_layout.h"
#include "platform/display/plain_tool_tip.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

using namespace LearnParts;

namespace {

const QColor kSlate = PhonePalette::ink;
const QColor kRed = PhonePalette::error;

// Shows around pictures placed with the contain fit, where the image need not fill its box. The
// purchase card and the search row share it so that both look alike.
QColor coverGround(bool dark)
{
    return dark ? PhonePalette::slateNight : PhonePalette::slateWash;
}

// A thin fully rounded bar with given track and fill (the resume strip's progress).
class ThinBar : public QWidget
{
public:
    // The value is clamped once here; paintEvent multiplies the width by it without checking
    // again.
    ThinBar(double value, int height, const QColor &fill, const QColor &track)
        : m_value(LearnBar::clampValue(value))
        , m_fill(fill)
        , m_track(track)
    {
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF box(rect());
        const qreal radius = box.height() / 2;
        painter.setBrush(m_track);
        painter.drawRoundedRect(box, radius, radius);
        // The track is already drawn, so without progress it stays as it is and no empty shape is
        // painted over it.
        if (m_value <= 0)
            return;
        painter.setBrush(m_fill);
        painter.drawRoundedRect(QRectF(box.topLeft(), QSizeF(box.width() * m_value, box.height())), radius, radius);
    }

private:
    double m_value;
    QColor m_fill;
    QColor m_track;
};

// A round tile with one icon (the resume strip's play button).
class RoundIcon : public QWidget
{
public:
    RoundIcon(const KitIcon &icon, const QColor &fill, const QColor &ink, int side, int iconSize)
        : m_icon(icon)
        , m_fill(fill)
        , m_ink(ink)
        , m_iconSize(iconSize)
    {
        setFixedSize(side, side);
        // Presses on the circle go through to the card behind it, so the whole strip stays one tap
        // target.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawEllipse(QRectF(rect()));
        m_icon.paint(painter, QRectF(rect()), m_iconSize, m_ink);
    }

private:
    KitIcon m_icon;
    QColor m_fill;
    QColor m_ink;
    int m_iconSize;
};

// The 8 x 8 unread dot.
class Dot : public QWidget
{
public:
    Dot()
    {
        setFixedSize(8, 8);
        // The dot has no text, so this name is what a screen reader gets for it.
        setAccessibleName(QStringLiteral("unread"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(LearnColors::navyAction);
        painter.drawEllipse(QRectF(rect()));
    }
};

// The kind tag at the start and the validity chip at the far end; the chip drops under the tag when
// both do not fit, so a long end date never widens the card past the screen.
class PurchaseHeadLine : public QWidget
{
public:
    // Either piece may be null. Those given become children of this widget and are placed by hand
    // in resizeEvent, since there is no layout here.
    PurchaseHeadLine(QWidget *tag, QWidget *chip, int gap)
        : m_tag(tag)
        , m_chip(chip)
        , m_gap(gap)
    {
        for (QWidget *child : { tag, chip }) {
            if (child)
                child->setParent(this);
        }
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The policy carries the same height-for-width answer as the override below, so code that
        // reads either of them learns that the height depends on the width.
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    // One line is as high as the taller piece, two lines are both heights plus the gap. With a tag
    // of 60 x 20, a chip of 120 x 22 and a gap of 6, one line needs 186: a width of 200 gives 22,
    // a width of 150 gives 20 + 6 + 22 = 48.
    int heightForWidth(int width) const override
    {
        const QSize tag = hint(m_tag);
        const QSize chip = hint(m_chip);
        if (fits(width))
            return std::max(tag.height(), chip.height());
        return tag.height() + m_gap + chip.height();
    }
    QSize sizeHint() const override
    {
        const QSize tag = hint(m_tag);
        const QSize chip = hint(m_chip);
        // The gap counts only between two pieces; a missing one has a zero hint and adds nothing.
        return QSize(tag.width() + (m_chip && m_tag ? m_gap : 0) + chip.width(), std::max(tag.height(), chip.height()));
    }
    QSize minimumSizeHint() const override
    {
        // The pieces may stack, so the width can shrink to the wider of the two. The height is
        // that of one line; heightForWidth adds the rest once they do stack.
        return QSize(std::max(hint(m_tag).width(), hint(m_chip).width()), sizeHint().height());
    }

protected:
    // Uses the same fits test as heightForWidth. The two must agree, or a chip put on the second
    // line would lie below the height the layout granted. Each piece keeps its hinted size and is
    // not stretched.
    void resizeEvent(QResizeEvent *) override
    {
        const QSize tag = hint(m_tag);
        const QSize chip = hint(m_chip);
        if (m_tag)
            m_tag->setGeometry(QRect(QPoint(0, 0), tag));
        if (!m_chip)
            return;
        if (fits(width()))
            m_chip->setGeometry(QRect(QPoint(width() - chip.width(), 0), chip));
        else
            m_chip->setGeometry(QRect(QPoint(0, tag.height() + m_gap), chip));
    }

private:
    // A null piece measures as zero, which lets the size arithmetic above do without null checks.
    static QSize hint(const QWidget *widget) { return widget ? widget->sizeHint() : QSize(0, 0); }
    bool fits(int width) const { return sizeHint().width() <= width; }

    QWidget *m_tag;
    QWidget *m_chip;
    int m_gap;
};

} // namespace

// ---- Count tabs ----

CountTabs::CountTabs(const QStringList &labels, const QList<int> &counts, int selected,
    std::function<void(int)> onSelect, QWidget *parent)
    : PhoneSegmentSelector(labels, selected, std::move(onSelect), 160, parent)
    , m_counts(counts)
{
    // The height is fixed from here on; sizeHint and tabRect both read it back through height().
    setFixedHeight(scaled(54));
}

// A tab without an entry in the counts, or with a count of zero or less, has no badge, so the
// counts may be shorter than the labels. paintEvent relies on this check before it indexes the
// counts.
bool CountTabs::badgeShown(const QList<int> &counts, int index)
{
    return index >= 0 && index < counts.size() && counts[index] > 0;
}

QSize CountTabs::sizeHint() const
{
    return QSize(scaled(375), height());
}

// Splits the width evenly after the side padding and the gaps. With unscaled sizes, a width of 375
// and three tabs, each tab is (375 - 24 - 12) / 3 = 113 wide, the second starts at 12 + 119 = 131,
// and the height is 54 - 1 - 16 = 37. The one unit taken off the height is the border line at the
// bottom.
QRectF CountTabs::tabRect(int index) const
{
    const qreal pad = scaled(12);
    const qreal gap = scaled(6);
    // At least one tab is assumed, so that an empty label list does not divide by zero.
    const qsizetype count = qMax<qsizetype>(1, labels().size());
    const qreal width = (this->width() - 2 * pad - (count - 1) * gap) / count;
    const qreal top = scaled(8);
    return QRectF(pad + index * (width + gap), top, width, height() - 1 - 2 * top);
}

void CountTabs::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), AppColor::surfaceColor(this));
    painter.fillRect(QRectF(0, height() - 1, width(), 1), AppColor::borderColor(this));
    const bool dark = AppColor::isDark(this);
    const double s = learnScale();
    const QColor selectedFill = dark ? LearnColors::accent : LearnColors::navy;
    const QColor selectedInk = dark ? LearnColors::accentInk : QColor(Qt::white);
    for (int i = 0; i < labels().size(); ++i) {
        const QRectF box = tabRect(i);
        // The strength of the fill follows the emphasis, so a tab can be partly filled. The text
        // colour below depends on the selected index alone and switches at once.
        const qreal filled = emphasis(i);
        if (filled > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(selectedFill, filled));
            painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        }
        const bool selected = i == selectedIndex();
        const QColor ink = selected ? selectedInk : AppColor::textSecondaryColor(this);
        const QFont font = homeFont(700, ink, 13 * s, 1).font();
        const QFontMetricsF metrics(font);
        const bool badge = badgeShown(m_counts, i);
        const QFont badgeFont = homeFont(800, ink, 10.5 * s, 1).font();
        const QFontMetricsF badgeMetrics(badgeFont);
        const QString count = badge ? QString::number(m_counts[i]) : QString();
        // The badge is never narrower than its height of 18 scaled units, so a short number sits
        // in a circle. At scale 1 a text 6 wide would need 16 and gets 18, while a text 19 wide
        // gets 29.
        const qreal badgeWidth = badge ? qMax(badgeMetrics.horizontalAdvance(count) + 10, 18.0 * s) : 0;
        const qreal gap = badge ? 6 : 0;
        // The label gives way, not the badge: what is left after the margins, the badge and the
        // gap is the label's room. In a tab 113 wide with a badge of 18 that is 113 - 16 - 18 - 6
        // = 73, and a longer label is cut with an ellipsis.
        const qreal room = box.width() - 16 - badgeWidth - gap;
        const QString text = metrics.elidedText(labels()[i], Qt::ElideRight, qMax<qreal>(0, room));
        const qreal textWidth = metrics.horizontalAdvance(text);
        // Label, gap and badge are centred as one group, so a tab with a badge has its label left
        // of the middle.
        qreal x = box.center().x() - (textWidth + gap + badgeWidth) / 2;
        painter.setFont(font);
        painter.setPen(ink);
        // One unit more than the measured advance leaves room for rounding at the last glyph.
        painter.drawText(QRectF(x, box.top(), textWidth + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
        if (badge) {
            x += textWidth + gap;
            const qreal h = 18 * s;
            const QRectF pill(x, box.center().y() - h / 2, badgeWidth, h);
            QColor fill = dark ? PhonePalette::slateNight : PhonePalette::slatePale;
            // The selected badge lies on the tab's strong fill, so it is a translucent white veil
            // there in place of the slate ground.
            if (selected)
                fill = withAlpha(Qt::white, 0.22);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(pill, h / 2, h / 2);
            painter.setFont(badgeFont);
            painter.setPen(ink);
            painter.drawText(pill, Qt::AlignCenter, count);
        }
    }
}

// ---- Validity chip ----

DaysChip::Look DaysChip::look(DaysKind kind, bool dark)
{
    // Each kind gives an icon, a light tint and an ink; the dark theme then derives its own pair
    // from that ink.
    Look result;
    switch (kind) {
    case DaysKind::ok:
        result = { IconName::event, PhonePalette::successTint, LearnColors::green };
        break;
    case DaysKind::warn:
        result = { IconName::event, PhonePalette::amberTint, PhonePalette::amberInk };
        break;
    case DaysKind::expired:
        result = { IconName::eventBusy, PhonePalette::errorTint, kRed };
        break;
    }
    if (dark) {
        // The fill has to be taken from the kind's ink before the ink turns white. In the other
        // order each kind would get the same white veil and the chips would differ only by icon.
        result.fill = withAlpha(result.ink, 0.20);
        result.ink = Qt::white;
    }
    return result;
}

// The base class needs its font, fill and icon before the body runs, so look is asked for each of
// them in the initialiser. The theme is read here, at construction.
DaysChip::DaysChip(const QString &text, DaysKind kind, QWidget *parent)
    : KitPill(text, homeFont(800, look(kind, AppColor::isDark()).ink, 10.5 * learnScale()),
        look(kind, AppColor::isDark()).fill, 999, look(kind, AppColor::isDark()).icon, parent)
{
    setPadding(8 * learnScale(), 3 * learnScale());
}

// ---- Dashed divider ----

DashedDivider::DashedDivider(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Start and end of each dash: 4 units drawn, 3 left open, the last one cut at the width. A width
// of 16 gives 0 to 4, 7 to 11 and 14 to 16; a width of zero gives none.
QList<std::pair<qreal, qreal>> DashedDivider::dashes(qreal width)
{
    QList<std::pair<qreal, qreal>> result;
    for (qreal x = 0; x < width; x += 7)
        result.append({ x, qMin(x + 4, width) });
    return result;
}

void DashedDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The flat cap keeps a dash at its computed length; a square cap would lengthen it by half the
    // pen's width at both ends and narrow the gaps. The pen is as thick as the widget is high and
    // runs along its middle, so it fills the height.
    painter.setPen(QPen(AppColor::borderColor(this), height(), Qt::SolidLine, Qt::FlatCap));
    const qreal y = height() / 2.0;
    for (const auto &[from, to] : dashes(width()))
        painter.drawLine(QPointF(from, y), QPointF(to, y));
}

// ---- Purchased-item card ----

QColor PurchaseCard::progressLabelColor(const Inputs &in)
{
    // A missing progress counts as zero here, and both give the muted colour even when the card
    // has a progress colour of its own.
    if (in.progress.value_or(0) <= 0)
        return AppColor::textMutedColor();
    return in.progressColor.value_or(AppColor::textPrimaryColor());
}

QColor PurchaseCard::ctaColorOf(const Inputs &in)
{
    return in.ctaColor.value_or(LearnColors::navyAction);
}

// Books stand upright at 3:4, other purchases lie flat at 3:2, which makes the second height about
// 73.33. The constructor scales this size and rounds it to whole pixels.
QSizeF PurchaseCard::coverSize(bool book)
{
    return book ? QSizeF(84, 112) : QSizeF(110, 110 * 2.0 / 3);
}

// The tag, the validity chip, the chips and the actions come in as ready widgets and are placed
// into this card, so a set of inputs holding widgets serves for one card only.
PurchaseCard::PurchaseCard(const Inputs &in, QWidget *parent)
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
    const QSizeF cover = coverSize(in.book) * s;
    const QSize coverPixels(int(std::round(cover.width())), int(std::round(cover.height())));
    LearnPicture *picture = nullptr;
    // A book cover fills its box, with slate behind it. Other pictures are shown whole, so the
    // ground around them follows the theme.
    if (in.book) {
        picture = new LearnPicture(in.imageUrl,
            learnPlaceholder(IconName::menuBook, scaled(30), withAlpha(Qt::white, 0.38)), HomeImageFit::cover,
            coverPixels, 12, kSlate, AppColor::surfaceColor());
    } else {
        picture
            = new LearnPicture(in.imageUrl, learnPlaceholder(IconName::school, scaled(28), AppColor::textMutedColor()),
                HomeImageFit::contain, coverPixels, 12, coverGround(dark), AppColor::surfaceColor());
    }
    // Top alignment keeps the picture beside the title when the text column grows taller than it.
    row->addWidget(picture, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(scaled(6));
    column->addWidget(new PurchaseHeadLine(in.kindTag, in.validity, scaled(6)));
    column->addWidget(kitLabel(in.title, homeFont(700, AppColor::textPrimaryColor(), 14 * s, 1.3), 2));
    if (!in.chips.isEmpty())
        column->addWidget(KitWrapLayout::wrapping(in.chips, scaled(6)));
    // Without a progress value the whole line is left out. A value of zero still shows the bar and
    // its label, the label in the muted colour.
    if (in.progress) {
        auto *line = new QHBoxLayout;
        line->setSpacing(scaled(8));
        line->addWidget(new LearnBar(LearnBar::clampValue(*in.progress), 5, in.progressColor), 1, Qt::AlignVCenter);
        line->addWidget(kitLabel(in.progressLabel, homeFont(800, progressLabelColor(in), 11.5 * s)));
        column->addLayout(line);
    }
    if (!in.note.isEmpty())
        column->addWidget(kitLabel(in.note, homeFont(500, AppColor::textSecondaryColor(), 11.5 * s)));
    column->addSpacing(scaled(2));
    column->addWidget(new DashedDivider);
    column->addSpacing(scaled(2));
    auto *footer = new QHBoxLayout;
    footer->setSpacing(scaled(6));
    const QColor cta = ctaColorOf(in);
    // The stretch goes to the label, which pushes the actions and the arrow to the far end of the
    // footer.
    footer->addWidget(kitLabel(in.ctaLabel, homeFont(700, cta, 13 * s)), 1);
    for (QWidget *action : in.actions) {
        footer->addWidget(action, 0, Qt::AlignVCenter);
        footer->addSpacing(scaled(2));
    }
    footer->addWidget(glyph(IconName::arrowForward, scaled(18), scaled(18), cta), 0, Qt::AlignVCenter);
    column->addLayout(footer);
    row->addLayout(column, 1);
    // The effect fades the card together with all its children. It changes only how the card is
    // drawn, so a dimmed card still takes taps.
    if (in.dimmed) {
        auto *effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0.75);
        setGraphicsEffect(effect);
    }
}

// ---- Resume strip ----

ResumeStrip::ResumeStrip(const QString &imageUrl, const QString &title, double progress, std::function<void()> onTap,
    const QString &caption, QWidget *parent)
    : LearnTapCard(16, std::move(onTap), parent)
{
    const double s = learnScale();
    // The card is read out as one item, caption first, in the form "caption: title".
    setAccessibleName(caption + QStringLiteral(": ") + title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The gradient fills a whole rectangle, so the clip is what rounds its corners. Saving and
    // restoring the painter keeps the clip from cutting what is painted after it.
    setBackground([](QPainter &painter, const QRectF &box) {
        QPainterPath shape;
        shape.addRoundedRect(box, 16, 16);
        painter.save();
        painter.setClipPath(shape);
        LearnAppBar::paintGradient(painter, box);
        painter.restore();
    });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(scaled(12), scaled(12), scaled(12), scaled(12));
    row->setSpacing(scaled(12));
    row->addWidget(
        new LearnPicture(imageUrl, learnPlaceholder(IconName::school, scaled(24), withAlpha(Qt::white, 0.38)),
            HomeImageFit::cover, QSize(scaled(72), scaled(48)), 9, QColor::fromRgba(0xFF1D2939), QColor()));
    auto *column = new QVBoxLayout;
    column->setSpacing(scaled(4));
    column->addWidget(kitLabel(caption, homeFont(600, PhonePalette::lavenderDim, 11.5 * s)));
    column->addWidget(kitLabel(title, homeFont(700, Qt::white, 14 * s)));
    column->addSpacing(scaled(2));
    column->addWidget(new ThinBar(progress, 4, LearnColors::accent, withAlpha(Qt::white, 0.18)));
    row->addLayout(column, 1);
    row->addWidget(new RoundIcon(KitIcon(IconName::playArrow, true), LearnColors::accent, LearnColors::accentInk,
                       scaled(38), scaled(22)),
        0, Qt::AlignVCenter);
}

// ---- Notification tile ----

NotificationTile::NotificationTile(const Inputs &in, QWidget *parent)
    : LearnTapCard(16, in.onTap, parent)
    , m_title(in.title)
{
    const double s = learnScale();
    const bool dark = AppColor::isDark();
    setAccessibleName(in.title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Copied into a local because the background function below runs long after the inputs, held
    // by reference, may be gone.
    const bool unread = in.unread;
    setBackground([this, unread](QPainter &painter, const QRectF &box) {
        // This function paints the whole background, so the card's own decoration comes first and
        // the unread stripe goes over it.
        kitPaintDecoration(painter, box, learnCard(this, 16), false);
        if (unread) {
            QPainterPath shape;
            shape.addRoundedRect(box, 16, 16);
            painter.save();
            // The stripe is a plain rectangle 3 wide at the left edge; the clip makes it follow
            // the card's rounded corners.
            painter.setClipPath(shape);
            painter.fillRect(QRectF(box.left(), box.top(), 3, box.height()), LearnColors::navyAction);
            painter.restore();
        }
    });
    auto *outer = new QVBoxLayout(this);
    // One unit on three sides keeps the banner inside the card's edge. The banner's radius of 15
    // is the card's 16 less this unit, so the two curves run parallel.
    outer->setContentsMargins(1, 1, 1, 0);
    outer->setSpacing(0);
    // An address of nothing but spaces counts as no picture. The banner member is set only in this
    // branch.
    if (!in.imageUrl.trimmed().isEmpty()) {
        auto *banner = new LearnPicture(in.imageUrl,
            learnPlaceholder(IconName::campaign, scaled(36), withAlpha(Qt::white, 0.38)), HomeImageFit::cover, QSize(),
            15, kSlate, AppColor::surfaceColor());
        banner->setProportion(16.0 / 7.0);
        banner->setTopCornersOnly(true);
        m_banner = banner;
        outer->addWidget(banner);
    }
    auto *row = new QHBoxLayout;
    row->setContentsMargins(scaled(13), scaled(12), scaled(13), scaled(12));
    row->setSpacing(scaled(12));
    auto *tile = new LearnIconButton(in.icon, QString(), scaled(40), scaled(21));
    tile->setFill(dark ? withAlpha(in.tone, 0.20) : in.tint, 12);
    tile->setIconColor(in.tone);
    // The icon button serves as a picture here: it gets no action and is disabled.
    tile->setEnabled(false);
    tile->setAccessibleName(QString());
    row->addWidget(tile, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(scaled(5));
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(scaled(8));
    titleLine->addWidget(kitLabel(in.title, homeFont(700, AppColor::textPrimaryColor(), 14 * s, 1.3), 2), 1);
    if (in.unread)
        titleLine->addWidget(new Dot, 0, Qt::AlignTop);
    column->addLayout(titleLine);
    if (in.body)
        column->addWidget(in.body);
    if (!in.linkLabel.isEmpty()) {
        const QColor fill = dark ? withAlpha(LearnColors::navyAction, 0.25) : PhonePalette::brandTint;
        const QColor ink = dark ? PhonePalette::brandPale : LearnColors::navyAction;
        auto *pill = new KitPill(in.linkLabel, homeFont(700, ink, 11.5 * s), fill, 999, IconName::openInNew);
        pill->setPadding(10 * s, 4 * s);
        // The pill has no action of its own. A press on it falls through to the card, so the link
        // opens by the card's tap.
        pill->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(pill, 0, Qt::AlignLeft);
    }
    if (!in.time.isEmpty())
        column->addWidget(kitLabel(in.time, homeFont(500, AppColor::textMutedColor(), 11 * s)));
    row->addLayout(column, 1);
    outer->addLayout(row);
}

// ---- Match highlighting ----

QList<HighlightSpan> highlightSpans(const QWidget *context, const QString &text, const QString &query, qreal fontSize)
{
    // Splits the text into runs that joined together give the whole text again. All runs share
    // this base style; a marked run differs only by a valid background, which is what fitSpans
    // looks for.
    const KitTextStyle base = homeFont(700, AppColor::textPrimaryColor(context), fontSize, 1.3);
    // Blanks around the query are dropped and case is ignored. A blank query gives the whole text
    // as one plain run.
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return { HighlightSpan { text, base, QColor() } };
    const QColor background = AppColor::isDark(context) ? QColor::fromRgba(0xFF713F12) : PhonePalette::amberTint;
    // Positions found in the lower-case copy are applied to the text itself, held within it.
    const QString haystack = text.toLower();
    QList<HighlightSpan> spans;
    qsizetype p = 0;
    // Matches are taken from left to right without overlap. In "Banana" the query "an" matches at
    // 1 and 3, which gives "B", "an" marked, "an" marked and then "a" from the code after the
    // loop. An empty text never enters the loop and gives no runs at all.
    while (p < text.size()) {
        const qsizetype match = haystack.indexOf(needle, p);
        if (match < 0 || match >= text.size())
            break;
        if (match > p)
            spans.append({ text.mid(p, match - p), base, QColor() });
        // The match starts inside the text and the needle is not empty, so the end lies past the
        // start and each pass moves forward.
        const qsizetype end = qMin(match + needle.size(), text.size());
        spans.append({ text.mid(match, end - match), base, background });
        p = end;
    }
    if (p < text.size())
        spans.append({ text.mid(p), base, QColor() });
    return spans;
}

// ---- Span label ----

namespace {

// The formats hold one range for each marked run, counted in UTF-16 units of the text, so a change
// to the text has to adjust the ranges too.
struct SpanLines {
    QString text;
    QList<QTextLayout::FormatRange> formats;
};

// The spans' text and formats, cut with an ellipsis so that it fits maxLines at a width.
SpanLines fitSpans(const QList<HighlightSpan> &spans, int maxLines, qreal width, const QFont &font)
{
    SpanLines result;
    for (const HighlightSpan &span : spans) {
        if (span.background.isValid()) {
            QTextLayout::FormatRange range;
            // The start is read before the run is appended below, when the text's length is still
            // the run's offset.
            range.start = int(result.text.size());
            range.length = int(span.text.size());
            range.format.setBackground(span.background);
            result.formats.append(range);
        }
        result.text += span.text;
    }
    // Before a widget has a width there is nothing to break against, so the text stays uncut.
    if (width <= 0)
        return result;
    QTextLayout layout(result.text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    int lastStart = 0;
    bool more = false;
    // Asks for one line more than allowed: if that line exists, the text is too long. The width
    // must be set on a line before the next is created, because it decides where the next one
    // starts.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines == maxLines) {
            more = true;
            break;
        }
        lastStart = line.textStart();
        ++lines;
    }
    layout.endLayout();
    if (!more)
        return result;
    const QFontMetricsF metrics(font);
    // Takes everything from the start of the last allowed line, not only that line, so the elision
    // sees text that runs over and ends it with an ellipsis. Line breaks in it become spaces,
    // since the result has to stay on one line.
    const QString tail = metrics.elidedText(result.text.mid(lastStart).simplified(), Qt::ElideRight, width);
    result.text = result.text.left(lastStart) + tail;
    // The part that highlights may cover; the ellipsis itself stays unmarked. With a last line
    // starting at 9 and a tail of 11 units ending in the ellipsis, 19 units remain: a range at 15
    // of length 8 is cut to 4, and one starting at 20 is dropped.
    const int keep = int(result.text.size()) - (tail.endsWith(QChar(0x2026)) ? 1 : 0);
    QList<QTextLayout::FormatRange> kept;
    for (QTextLayout::FormatRange range : std::as_const(result.formats)) {
        if (range.start >= keep)
            continue;
        range.length = qMin(range.length, keep - range.start);
        kept.append(range);
    }
    result.formats = kept;
    return result;
}

} // namespace

// The accessible name is the full joined text, so nothing is lost to a screen reader when the
// drawn text is cut.
SpanLabel::SpanLabel(const QList<HighlightSpan> &spans, int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_spans(spans)
    , m_maxLines(maxLines)
{
    QString text;
    for (const HighlightSpan &span : spans)
        text += span.text;
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The 200 here and the 40 in the minimum are nominal widths. The policy tells the layout to ask
// heightForWidth again with the real width.
QSize SpanLabel::sizeHint() const
{
    return QSize(200, heightForWidth(200));
}

QSize SpanLabel::minimumSizeHint() const
{
    return QSize(40, heightForWidth(40));
}

// Breaks the fitted text just as paintEvent does; a change to the wrapping in one has to be made
// in the other. The first run's style stands for all, which holds for runs from highlightSpans.
int SpanLabel::heightForWidth(int width) const
{
    if (m_spans.isEmpty())
        return 0;
    const KitTextStyle style = m_spans.first().style;
    const SpanLines fitted = fitSpans(m_spans, m_maxLines, width, style.font());
    QTextLayout layout(fitted.text, style.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid() && lines < m_maxLines; line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    // Counts at least one line, so an empty text keeps its place, and rounds up so that the last
    // line is not cut: two lines of 18.2 make 36.4 and give 37.
    return int(std::ceil(qMax(1, lines) * style.lineHeight()));
}

void SpanLabel::paintEvent(QPaintEvent *)
{
    if (m_spans.isEmpty())
        return;
    QPainter painter(this);
    const KitTextStyle style = m_spans.first().style;
    const SpanLines fitted = fitSpans(m_spans, m_maxLines, width(), style.font());
    QTextLayout layout(fitted.text, style.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // The ranges belong to the fitted text, not to the original runs, and have to be set before
    // the layout begins.
    layout.setFormats(fitted.formats);
    layout.beginLayout();
    int lines = 0;
    const qreal lineHeight = style.lineHeight();
    for (QTextLine line = layout.createLine(); line.isValid() && lines < m_maxLines; line = layout.createLine()) {
        line.setLineWidth(width());
        // Each line sits in the middle of a slot as high as the style's line height, not directly
        // under the one before. With a slot of 18 and a natural height of 16, the second line
        // starts at 18 + 1 = 19.
        line.setPosition(QPointF(0, lines * lineHeight + (lineHeight - line.height()) / 2));
        ++lines;
    }
    layout.endLayout();
    // The formats set only backgrounds, so the letters of plain and marked runs both take the
    // pen's colour.
    painter.setPen(style.color);
    layout.draw(&painter, QPointF(0, 0));
}

// ---- Search result row ----

SearchResultRow::SearchResultRow(const QString &imageUrl, const QString &title, const QString &query, QWidget *meta,
    std::function<void()> onTap, QWidget *parent)
    : LearnTapCard(14, std::move(onTap), parent)
{
    const double s = learnScale();
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(scaled(10), scaled(10), scaled(8), scaled(10));
    row->setSpacing(scaled(12));
    row->addWidget(
        new LearnPicture(imageUrl, learnPlaceholder(IconName::school, scaled(24), AppColor::textMutedColor()),
            HomeImageFit::contain, QSize(scaled(72), scaled(48)), 9, coverGround(AppColor::isDark()),
            AppColor::surfaceColor()),
        0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(scaled(3));
    // The marks are worked out once, from the query given here; the label then cuts the title to
    // two lines.
    m_title = new SpanLabel(highlightSpans(this, title, query, 14 * s), 2);
    column->addWidget(m_title);
    if (meta)
        column->addWidget(meta);
    row->addLayout(column, 1);
    row->addWidget(chevron(), 0, Qt::AlignVCenter);
}

// ---- Heart ----

HeartButton::HeartButton(bool favourite, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
    , m_favourite(favourite)
{
    // Room around the circle for its shadow.
    setContentsMargins(7, 5, 7, 9);
    // Has to follow the margins, because sizeHint adds them to the circle. At a circle of 28 the
    // widget is 28 + 14 = 42 in both directions.
    setFixedSize(sizeHint());
    setAccessibleName(favourite ? QStringLiteral("Remove from favourites") : QStringLiteral("Add to favourites"));
    setPlainToolTip(this, accessibleName());
    // Without an action the button keeps the usual cursor and a click does nothing, though it
    // stays enabled.
    if (onTap) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
    }
}

QSize HeartButton::sizeHint() const
{
    const QMargins m = contentsMargins();
    return QSize(scaled(28) + m.left() + m.right(), scaled(28) + m.top() + m.bottom());
}

void HeartButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(contentsRect());
    const bool dark = AppColor::isDark(this);
    // Painted before the circle, which then covers the middle of the shadow. The shadow is shifted
    // down by 2, which matches the larger margin at the bottom.
    KitShadowPainter::paint(painter, circle, circle.width() / 2,
        { KitShadowLayer { withAlpha(Qt::black, dark ? 0.24 : 0.15), QPointF(0, 2), 6 } });
    painter.setPen(QPen(AppColor::borderColor(this), 1));
    painter.setBrush(isDown() ? AppColor::surfaceMutedColor(this) : AppColor::surfaceColor(this));
    // Half a unit inward on each side keeps the outline, 1 wide, inside the contents rectangle.
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    const qreal icon = circle.width() * 0.58;
    if (m_favourite)
        KitIcon(IconName::favorite, true).paint(painter, circle, icon, kRed);
    else
        KitIcon(IconName::favorite, false).paint(painter, circle, icon, AppColor::textMutedColor(this));
}

// ---- Book card ----

BookCard::BookCard(const Inputs &in, QWidget *parent)
    : LearnTapCard(16, in.onTap, parent)
    , m_title(in.title)
{
    const double s = learnScale();
    setAccessibleName(in.title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(scaled(10), scaled(10), scaled(12), scaled(10));
    row->setSpacing(scaled(12));
    const QSize coverSize(scaled(84), scaled(112));
    // A plain holder without a layout, so the overlay can lie on top of the picture. The picture
    // has the holder's size and stays at its origin.
    auto *cover = new QWidget;
    cover->setFixedSize(coverSize);
    auto *picture
        = new LearnPicture(in.imageUrl, learnPlaceholder(IconName::menuBook, scaled(30), withAlpha(Qt::white, 0.38)),
            HomeImageFit::cover, coverSize, 10, kSlate, AppColor::surfaceColor());
    picture->setParent(cover);
    if (in.coverOverlay) {
        in.coverOverlay->setParent(cover);
        const QMargins m = in.coverOverlay->contentsMargins();
        // Places the overlay's contents, not its outer edge, 6 units from the cover's corner. With
        // the margins of HeartButton, 7 left and 5 top, the widget moves to -1, 1 and its circle
        // starts at 6, 6.
        in.coverOverlay->move(6 - m.left(), 6 - m.top());
        in.coverOverlay->raise();
    }
    row->addWidget(cover, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(scaled(6));
    auto *top = new QHBoxLayout;
    top->setSpacing(scaled(6));
    if (in.tag)
        top->addWidget(in.tag);
    // The stretch keeps the rating at the far end whether or not there is a tag.
    top->addStretch(1);
    top->addWidget(new LearnRating(in.ratingText, in.reviewCount));
    column->addLayout(top);
    column->addWidget(kitLabel(in.title, homeFont(700, AppColor::textPrimaryColor(), 14 * s, 1.3), 2));
    if (!in.chips.isEmpty())
        column->addWidget(KitWrapLayout::wrapping(in.chips, scaled(6)));
    column->addSpacing(scaled(2));
    column->addWidget(new DashedDivider);
    column->addSpacing(scaled(2));
    if (in.footer)
        column->addWidget(in.footer);
    // Takes up the height left when the cover is taller than the text, so the column stays packed
    // at the top.
    column->addStretch(1);
    row->addLayout(column, 1);
}

// ---- Files ----

FileKind::FileKind(const KitIcon &icon, const QColor &tone, const QColor &tint, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_tone(tone)
    , m_tint(tint)
{
    setFixedSize(scaled(38), scaled(38));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FileKind::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // In the dark theme the ground is a veil of the tone, so the light tint serves only the light
    // theme. The theme is asked at each paint.
    painter.setBrush(AppColor::isDark(this) ? withAlpha(m_tone, 0.20) : m_tint);
    painter.drawRoundedRect(QRectF(rect()), 11, 11);
    m_icon.paint(painter, QRectF(rect()), 20 * learnScale(), m_tone);
}

// The tile and the trailing widget may be null and are then left out, as is an empty subtitle. The
// text column takes the stretch, so the trailing widget stays at the far end.
FileRow::FileRow(QWidget *kindTile, const QString &title, const QString &subtitle, QWidget *trailing,
    std::function<void()> onTap, QWidget *parent)
    : LearnTapCard(14, std::move(onTap), parent)
{
    const double s = learnScale();
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(scaled(12), scaled(10), scaled(10), scaled(10));
    row->setSpacing(scaled(12));
    if (kindTile)
        row->addWidget(kindTile, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(scaled(2));
    column->addWidget(kitLabel(title, homeFont(700, AppColor::textPrimaryColor(), 13.5 * s, 1.3), 2));
    if (!subtitle.isEmpty())
        column->addWidget(kitLabel(subtitle, homeFont(500, AppColor::textSecondaryColor(), 11.5 * s)));
    row->addLayout(column, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}
