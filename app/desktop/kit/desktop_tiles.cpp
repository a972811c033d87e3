/*
 * Builds the card pieces of the desktop layout: a clickable card box, a one-line figure, a
 * statistic tile and a cover card. Each is assembled from child widgets in its constructor, and
 * Qt's parent-child tree then owns them. In the cover card a click travels from the inner tap box
 * through its callback to the card's tapped signal, while the cover area positions picture, badge
 * and tags by hand on each resize. Figures are measured and painted from the same two style
 * helpers, so the size hint, the elision test and the drawing agree.
 */
#include "desktop_tiles.h"

#include "app/widget/kit/label.h"
#include "app/widget/pressable_accessibility.h"
#include "desktop_paint.h"
#include "desktop_bars.h"
#include "desktop_indicators.h"
#include "desktop_net_image.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

// Builds a new style per call. Measuring and painting both go through here, so a size changed here
// changes both together.
KitTextStyle figureStyle()
{
    return DesktopText::metric().withSize(22);
}

KitTextStyle suffixStyle()
{
    return DesktopText::bodyStrong().withSize(14).withColor(QColor::fromRgba(DesktopColors::mutedText));
}

// The 16:9 cover: picture, badge top-left, tags bottom-left and top-right, all 10 from the edges.
class CoverArea : public QWidget
{
public:
    // Takes over the parts by reparenting them. Badge and tags may be null and are then skipped,
    // but the image is required because resizeEvent uses it unchecked.
    CoverArea(DesktopNetImage *image, DesktopBadge *badge, DesktopImageTag *topTag, DesktopImageTag *bottomTag,
        QWidget *parent)
        : QWidget(parent)
        , m_image(image)
        , m_badge(badge)
        , m_topTag(topTag)
        , m_bottomTag(bottomTag)
    {
        // Height follows width: the fixed vertical policy stops a layout from stretching the
        // cover, and the height-for-width flag makes it ask heightForWidth.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        for (QWidget *child : { static_cast<QWidget *>(m_image), static_cast<QWidget *>(m_badge),
                 static_cast<QWidget *>(m_topTag), static_cast<QWidget *>(m_bottomTag) }) {
            if (child)
                child->setParent(this);
        }
        if (m_badge) {
            // The tags are reparented after the badge and so stack above it; raising puts the
            // badge back on top where they overlap.
            m_badge->raise();
            // Its shadow would fall on the card box under this area, below the picture.
            m_badge->setOnPicture(true);
        }
    }

    bool hasHeightForWidth() const override { return true; }
    // Rounds to the nearest pixel: a width of 300 gives 168.75, so 169.
    int heightForWidth(int width) const override { return int(std::lround(width * 9.0 / 16.0)); }
    QSize sizeHint() const override { return QSize(320, 180); }
    QSize minimumSizeHint() const override { return QSize(64, 36); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        m_image->setGeometry(rect());
        if (m_badge)
            m_badge->setGeometry(QRect(QPoint(10, 10), m_badge->sizeHint()));
        if (m_bottomTag) {
            QSize hint = m_bottomTag->sizeHint();
            // Keeps 10 pixels free on both sides: a cover 200 wide limits the tag to 180, however
            // long its text.
            hint.setWidth(qMin(hint.width(), width() - 20));
            m_bottomTag->setGeometry(QRect(QPoint(10, height() - 10 - hint.height()), hint));
        }
        if (m_topTag) {
            QSize hint = m_topTag->sizeHint();
            hint.setWidth(qMin(hint.width(), width() - 20));
            // The right edge stays fixed and the tag grows leftwards: at width 320 a tag of 100
            // starts at x 210.
            m_topTag->setGeometry(QRect(QPoint(width() - 10 - hint.width(), 10), hint));
        }
    }

private:
    DesktopNetImage *m_image;
    DesktopBadge *m_badge;
    DesktopImageTag *m_topTag;
    DesktopImageTag *m_bottomTag;
};

} // namespace

DesktopTapBox::DesktopTapBox(std::function<void()> onTap, QWidget *parent)
    : DesktopDecoratedBox(desktopCard(), parent)
    , m_onTap(std::move(onTap))
{
    setCastsShadow(false);
    setCursor(Qt::PointingHandCursor);
    m_ripple = new KitRipple(this);
    // The keyboard and a reader press it as a click does; its name is its card's title or its texts.
    makePressable(this, [this] {
        if (m_onTap)
            m_onTap();
    });
}

void DesktopTapBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_ripple->press(event->position());
    }
}

void DesktopTapBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Runs for every button, so the ripple is let go even when the release does not count as a
    // tap.
    m_ripple->release();
    // Qt keeps sending mouse events to the pressed widget while the button is held, so a release
    // can arrive from outside the box. Dragging off before letting go therefore cancels the tap.
    const bool inside = rect().contains(event->position().toPoint());
    if (m_pressed && event->button() == Qt::LeftButton && inside && m_onTap)
        m_onTap();
    m_pressed = false;
}

void DesktopTapBox::paintEvent(QPaintEvent *event)
{
    // The decoration goes first so that the ripple tints it. Child widgets paint after their
    // parent and cover both.
    DesktopDecoratedBox::paintEvent(event);
    QPainter painter(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    m_ripple->paint(painter, shape, DesktopColors::withOpacity(DesktopColors::ink, 0.06));
}

DesktopFigureLine::DesktopFigureLine(const QString &value, const QString &suffix, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_suffix(suffix)
{
    setAccessibleName(suffix.isEmpty() ? value : value + QLatin1Char(' ') + suffix);
    // The ignored width lets a layout make the line narrower than its text. The hint's width still
    // matters, as isElided compares against it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize DesktopFigureLine::sizeHint() const
{
    qreal width = QFontMetricsF(figureStyle().font()).horizontalAdvance(m_value);
    if (!m_suffix.isEmpty())
        width += QFontMetricsF(suffixStyle().font()).horizontalAdvance(QLatin1Char(' ') + m_suffix);
    // Rounds up and adds a spare pixel: a text 57.3 wide gives 59.
    return QSize(int(std::ceil(width)) + 1, int(std::ceil(figureStyle().lineHeight())));
}

QString DesktopFigureLine::text() const
{
    return m_suffix.isEmpty() ? m_value : m_value + QLatin1Char(' ') + m_suffix;
}

// The added 1 cancels the spare pixel of sizeHint. With a hint of 59, a width of 58 still counts
// as fitting and 57 as cut.
bool DesktopFigureLine::isElided() const
{
    // The paint cuts the figure, then its suffix, to the width: either shows an ellipsis.
    return width() + 1 < sizeHint().width();
}

QSize DesktopFigureLine::minimumSizeHint() const
{
    return QSize(24, sizeHint().height());
}

void DesktopFigureLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFont figureFont = figureStyle().font();
    const QFontMetricsF figureMetrics(figureFont);
    // Centres the ascent plus descent in the widget: height 33, ascent 20 and descent 6 give 3.5 +
    // 20 = 23.5.
    const qreal baseline = (height() - (figureMetrics.ascent() + figureMetrics.descent())) / 2 + figureMetrics.ascent();
    const QString value = figureMetrics.elidedText(m_value, Qt::ElideRight, width());
    painter.setFont(figureFont);
    painter.setPen(figureStyle().color);
    painter.drawText(QPointF(0, baseline), value);
    // A changed string means the figure itself was cut. The suffix is then dropped, so it never
    // follows an ellipsis.
    if (m_suffix.isEmpty() || value != m_value)
        return;
    const qreal x = figureMetrics.horizontalAdvance(value);
    const QFont suffixFont = suffixStyle().font();
    const QFontMetricsF suffixMetrics(suffixFont);
    // The suffix gets only the width the figure leaves, with its leading space counted as part of
    // it.
    const QString suffix = suffixMetrics.elidedText(QLatin1Char(' ') + m_suffix, Qt::ElideRight, width() - x);
    painter.setFont(suffixFont);
    painter.setPen(suffixStyle().color);
    // The suffix shares the figure's baseline.
    painter.drawText(QPointF(x, baseline), suffix);
}

DesktopStatTile::DesktopStatTile(const QString &label, const QString &value, std::optional<KitIcon> icon,
    DesktopTone tone, const QString &suffix, QWidget *leading, QWidget *parent)
    : DesktopDecoratedBox(desktopCard(), parent)
    , m_leading(leading)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(0);
    // A given leading widget wins, and icon and tone are then ignored.
    if (!m_leading)
        m_leading = new DesktopIconBox(icon.value_or(KitIcon(IconName::insights)), tone, 44, this);
    m_leading->setParent(this);
    row->addWidget(m_leading, 0, Qt::AlignVCenter);
    row->addSpacing(14);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    // Together with the equal stretch at the end, this centres figure and label vertically beside
    // the leading element.
    column->addStretch(1);
    column->addWidget(new DesktopFigureLine(value, suffix, this));
    column->addSpacing(3);
    // What the figure counts wraps to a second line in a narrow tile rather than being cut.
    auto *labelText = new KitLabel(label, DesktopText::small().withSize(12.5), this);
    labelText->setObjectName(QStringLiteral("statTileLabel"));
    labelText->setMaxLines(2);
    labelText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Wrapping needs both settings: the ignored width lets the label shrink below its text, and
    // height-for-width lets it ask for the second line.
    QSizePolicy labelPolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    labelPolicy.setHeightForWidth(true);
    labelText->setSizePolicy(labelPolicy);
    column->addWidget(labelText);
    column->addStretch(1);
    row->addLayout(column, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Takes over badge, metadata lines and footer by reparenting. Badge and footer may be null, but
// each entry of meta must be a real widget.
DesktopCoverCard::DesktopCoverCard(const QString &imageUrl, const QString &title, DesktopBadge *badge,
    const QString &topTag, const QString &bottomTag, const QList<QWidget *> &meta, QWidget *footer, const KitIcon &icon,
    QWidget *parent)
    : DesktopHoverLift(nullptr, parent)
    , m_footer(footer)
{
    // The white card box covers the middle of its shadow.
    setRestingShadow(DesktopShadows::soft(), true);
    auto *box = new DesktopTapBox([this] { emit tapped(); });
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_cover = new DesktopNetImage(imageUrl, icon);
    m_cover->setCornerRadii(16, 16, 0, 0);
    // A blank text creates no tag, so bottomTag() stays null and the cover area skips it; the top
    // tag works the same way.
    if (!isBlank(bottomTag))
        m_bottomTag = new DesktopImageTag(bottomTag);
    if (!isBlank(topTag)) {
        m_topTag = new DesktopImageTag(topTag);
        m_topTag->setMaximumTagWidth(topTagMaxWidth);
    }
    column->addWidget(new CoverArea(m_cover, badge, m_topTag, m_bottomTag, box));

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 14, 16, 14);
    body->setSpacing(0);
    m_title = new KitLabel(title, DesktopText::cardTitle().withSize(14.5), box);
    m_title->setMaxLines(2);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy titlePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titlePolicy.setHeightForWidth(true);
    m_title->setSizePolicy(titlePolicy);
    body->addWidget(m_title);
    body->addSpacing(8);
    for (QWidget *line : meta) {
        line->setParent(box);
        body->addWidget(line);
    }
    // Takes up spare height above the divider, so divider and footer stay at the foot when a card
    // is taller than its content. The divider is added even without a footer.
    body->addStretch(1);
    body->addWidget(new DesktopDivider(Qt::Horizontal, box));
    body->addSpacing(10);
    if (footer) {
        footer->setParent(box);
        body->addWidget(footer);
    }
    // The body takes all extra height, as the cover's height is set by its width.
    column->addLayout(body, 1);
    setChild(box);
    setAccessibleName(title);
    // The box inside is the card's one control (and holds the hand cursor): it reads as the card.
    box->setAccessibleName(title);
}
