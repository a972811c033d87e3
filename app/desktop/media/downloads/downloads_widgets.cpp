/*
 * Supplies two factory functions that return ready-styled widgets and two widget classes that
 * paint their own rounded backgrounds. A tile takes its click from QAbstractButton, so parts are
 * made transparent to the mouse as they are added to its row. Its selected flag and the hover
 * state are read at paint time, so a change of either needs just a repaint.
 */
#include "downloads_widgets.h"

#include "app/desktop/kit/desktop_theme.h"
#include "app/widget/kit/label.h"
#include "platform/display/plain_tool_tip.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace DownloadsWidgets {

QToolButton *iconButton(const KitIcon &icon, const QString &tooltip, const QColor &color, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(icon.toQIcon(color, 20));
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(36, 36);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    setPlainToolTip(button, tooltip);
    button->setAccessibleName(tooltip);
    // The 18 px radius is half the fixed 36 px side, which makes the hover fill a circle.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 18px; background: transparent; }"
                                         "QToolButton:hover { background: #EEF0FB; }"));
    return button;
}

KitLabel *oneLine(const QString &text, const QColor &color, qreal size, int weight, QWidget *parent)
{
    // The weight also picks the base style: 600 and up starts from the card title, 599 and below
    // from the small text. Colour, size and weight then replace the base's own.
    KitTextStyle style = weight >= 600 ? DesktopText::cardTitle() : DesktopText::small();
    auto *label = new KitLabel(text, style.withColor(color).withSize(size).withWeight(weight), parent);
    // Ignored keeps the text's width out of the layout's sums, so a long text cannot widen the
    // container; the tooltip still gives it in full.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setPlainToolTip(label, text);
    return label;
}

Panel::Panel(const QColor &fill, const QColor &border, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_border(border)
    , m_radius(radius)
{ }

void Panel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(m_border.isValid() ? QPen(m_border, 1) : QPen(Qt::NoPen));
    painter.setBrush(m_fill);
    // The half pixel on each side centres the 1 px pen inside the widget: a box 100 px wide is
    // outlined from 0.5 to 99.5, so the stroke is not clipped at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

TileButton::TileButton(std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint the tile when the pointer enters or leaves, which the underMouse() test in
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(14, 12, 14, 12);
    m_row->setSpacing(12);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

void TileButton::setSelectedTile(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void TileButton::addPart(QWidget *part, int stretch)
{
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_row->addWidget(part, stretch, Qt::AlignVCenter);
}

// The texts must already be in the layout: the loop reaches only the widgets directly in it at the
// time of the call.
void TileButton::addTexts(QVBoxLayout *texts)
{
    for (int i = 0; i < texts->count(); ++i) {
        if (QWidget *widget = texts->itemAt(i)->widget())
            widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_row->addLayout(texts, 1);
}

void TileButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = Qt::white;
    QColor border = QColor::fromRgba(DesktopColors::hairline);
    // Selection is tested first, so a selected tile looks the same with the pointer over it.
    if (m_selected) {
        fill = DesktopColors::withOpacity(DesktopColors::brand, 0.08);
        border = QColor::fromRgba(DesktopColors::brand);
    } else if (underMouse()) {
        fill = QColor::fromRgba(DesktopColors::backButtonFill);
        border = QColor::fromRgba(DesktopColors::controlBorder);
    }
    // The tint lies on white, so a selected tile never shows the panel behind it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, 14, 14);
    painter.setPen(QPen(border, m_selected ? 1.5 : 1.0));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 14, 14);
}

} // namespace DownloadsWidgets
