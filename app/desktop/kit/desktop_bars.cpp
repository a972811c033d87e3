/*
 * Lays out and paints the frame parts of desktop pages: bars, headers, titled cards, the gradient
 * panel and divider lines. The constructors build the child widgets and fix the sizes once, and
 * the paint handlers draw from the widget's current rect, so a resize needs no stored geometry.
 * DesktopPageBar passes its button's click on as its own back signal, which lets a page connect to
 * the bar alone. DesktopPane also acts on a resize, cutting its body to the card's corners again.
 */
#include "desktop_bars.h"

#include "app/widget/kit/label.h"
#include "app/widget/kit/shadow_underlay.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

DesktopBackButton::DesktopBackButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFixedSize(38, 38);
    setToolTip(QStringLiteral("Back"));
    setAccessibleName(QStringLiteral("Back"));
    setCursor(Qt::PointingHandCursor);
    // paintEvent picks its fill from underMouse(), so the button has to repaint as the pointer
    // enters and leaves; this attribute makes Qt do that.
    setAttribute(Qt::WA_Hover);
}

void DesktopBackButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = QColor::fromRgba(DesktopColors::backButtonFill);
    // The pressed state is tested first because the pointer is normally over the button while it
    // is held, and the hover fill would otherwise win.
    if (isDown())
        fill = QColor::fromRgba(0xFFE9EBF2);
    else if (underMouse())
        fill = QColor::fromRgba(0xFFF0F1F6);
    painter.setPen(QPen(QColor::fromRgba(DesktopColors::hairline), 1));
    painter.setBrush(fill);
    // A 1 px pen is centred on its path, so the half pixel inset puts the outline on whole pixels:
    // at 38 wide it runs from 0.5 to 37.5 and fills columns 0 and 37.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    KitIcon(IconName::arrowBack).paint(painter, QRectF(rect()), 20, QColor::fromRgba(DesktopColors::ink));
}

DesktopPageBar::DesktopPageBar(
    const QString &title, const QString &overline, const QList<QWidget *> &actions, QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(64);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    KitShadowUnderlay::markSurface(this);
    auto *row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the row off the hairline that paintEvent draws in the last
    // pixel row, y = 63 of 64.
    row->setContentsMargins(16, 0, 24, 1);
    row->setSpacing(0);

    m_back = new DesktopBackButton(this);
    connect(m_back, &QAbstractButton::clicked, this, &DesktopPageBar::back);
    row->addWidget(m_back, 0, Qt::AlignVCenter);
    row->addSpacing(14);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Equal stretches above and below centre the text. A hidden overline takes no room in the
    // layout, so a title without one is centred by itself.
    column->addStretch(1);
    m_overline = new KitLabel(overline, DesktopText::small().withSize(12).withHeight(1.2), this);
    m_overline->setVisible(!overline.isEmpty());
    // With Ignored the text's own width doesn't count towards the bar's width; the label takes
    // what the row's stretch leaves, however long the text is.
    m_overline->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(m_overline);
    m_title = new KitLabel(title, DesktopText::sectionTitle().withSize(17.5).withHeight(1.3), this);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(m_title);
    column->addStretch(1);
    row->addLayout(column, 1);

    // The gap goes before each action, so the first one is also kept 10 px from the titles. Adding
    // an action to the layout makes the bar its parent, and it is deleted with the bar.
    for (QWidget *action : actions) {
        row->addSpacing(10);
        row->addWidget(action, 0, Qt::AlignVCenter);
    }
}

void DesktopPageBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(DesktopColors::hairline));
}

DesktopSectionHeader::DesktopSectionHeader(const QString &title, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 12);
    row->setSpacing(0);
    m_title = new KitLabel(title, DesktopText::sectionTitle().withSize(18), this);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Stretch 1 gives the title all the width the trailing control leaves, which pushes that
    // control to the right end; without a control the title has the whole row.
    row->addWidget(m_title, 1, Qt::AlignBottom);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignBottom);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

DesktopPane::DesktopPane(const QString &title, const QString &subtitle, QWidget *child, QWidget *parent)
    : DesktopDecoratedBox(desktopCard(), parent)
    , m_child(child)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(18, 14, 16, 12);
    header->setSpacing(0);
    auto *titleLabel = new KitLabel(title, DesktopText::cardTitle().withSize(15.5), this);
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    header->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto *subtitleLabel = new KitLabel(subtitle, DesktopText::small().withSize(12.5), this);
        subtitleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        header->addWidget(subtitleLabel);
    }
    column->addLayout(header);
    column->addWidget(new DesktopDivider(Qt::Horizontal, this));

    // The child sits in a body widget of its own so that resizeEvent can mask the body and leave
    // the header alone. With a null child the body stays empty but still fills the card.
    m_body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    if (child)
        bodyLayout->addWidget(child);
    column->addWidget(m_body, 1);
}

void DesktopPane::resizeEvent(QResizeEvent *event)
{
    DesktopDecoratedBox::resizeEvent(event);
    // The body is cut by the pane's rounded bottom corners.
    const qreal radius = decoration().radius;
    const QRectF body(m_body->rect());
    QPainterPath path;
    // The shape starts two radii above the body, so its upper curves end outside it and only the
    // bottom corners are cut. With radius 16 it starts at -32 and the curves end at -16; the
    // intersection then trims it to the body, with square top corners under the divider.
    path.addRoundedRect(body.adjusted(0, -radius * 2, 0, 0), radius, radius);
    path = path.intersected([&] {
        QPainterPath clip;
        clip.addRect(body);
        return clip;
    }());
    m_body->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

DesktopBrandPanel::DesktopBrandPanel(QWidget *child, const QMargins &insets, QWidget *parent)
    : QWidget(parent)
{
    m_underlay = new KitShadowUnderlay(this, DesktopShadows::panel(), 20);
    KitShadowUnderlay::markSurface(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(insets);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}

void DesktopBrandPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath clip;
    clip.addRoundedRect(box, 20, 20);
    // Set before any drawing, so the gradient, ring and disc are all cut at the rounded corners.
    painter.setClipPath(clip);
    painter.fillRect(box, desktopBrandGradient(box));
    // The ring: 280 across, a 36 px border, its top 120 above the panel and its right side 70 beyond it.
    const qreal ringStroke = 36;
    // On a panel 600 wide, the ring's box runs from 600 + 70 - 280 = 390 to 670 across and from
    // -120 to 160 down.
    const QRectF ring(box.right() + 70 - 280, box.top() - 120, 280, 280);
    painter.setPen(QPen(DesktopColors::withOpacity(DesktopColors::accentYellow, 0.10), ringStroke));
    painter.setBrush(Qt::NoBrush);
    // The pen straddles its path, so the path is drawn in by half the stroke, 18 on each side.
    // That makes it 244 across and leaves the outer edge of the ring at 280.
    painter.drawEllipse(ring.adjusted(ringStroke / 2, ringStroke / 2, -ringStroke / 2, -ringStroke / 2));
    // The disc: 220 across, right side 160 in from the right edge, bottom 140 below the panel.
    const QRectF disc(box.right() - 160 - 220, box.bottom() + 140 - 220, 220, 220);
    // The ring's wide pen is still set and would outline the disc. On a panel 600 by 200 the disc
    // spans 220 to 440 across and 120 to 340 down, so its top 80 px show.
    painter.setPen(Qt::NoPen);
    painter.setBrush(DesktopColors::withOpacity(DesktopColors::white, 0.04));
    painter.drawEllipse(disc);
}

DesktopDivider::DesktopDivider(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
{
    // The thickness is fixed at 1 and the other direction expands, so the layout decides the
    // line's length.
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void DesktopDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(DesktopColors::hairline));
}
