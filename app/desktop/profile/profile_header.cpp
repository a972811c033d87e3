/*
 * Paints the brand banner and the white disc behind the avatar. The constructor puts the ring at
 * fixed coordinates and keeps its layout as the slot for the avatar; the widget paints the banner
 * itself, and the disc is painted through an event filter on the ring.
 */
#include "profile_header.h"

#include "app/desktop/kit/desktop_paint.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace DesktopProfile {

HeaderTop::HeaderTop(QWidget *parent)
    : QWidget(parent)
{
    m_ring = new QWidget(this);
    m_ring->setObjectName(QStringLiteral("profileAvatarRing"));
    m_ring->setFixedSize(ringSide, ringSide);
    // With a 110 px banner and a 108 px ring, avatarTop is 56, so the lower 54 px hang below the
    // banner.
    m_ring->move(avatarLeft, avatarTop);
    m_ring->installEventFilter(this);
    auto *layout = new QHBoxLayout(m_ring);
    layout->setContentsMargins(ring, ring, ring, ring);
    m_slot = layout;
}

// Child widgets created after the ring stack above it; calling this once they exist brings the
// avatar back in front.
void HeaderTop::raiseRing()
{
    m_ring->raise();
}

void HeaderTop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF banner(0, 0, width(), bannerHeight);
    // Rounded at the top like the card around it, square where the white part begins.
    const qreal radius = desktopCard().radius;
    QPainterPath path;
    path.moveTo(banner.bottomLeft());
    path.lineTo(banner.left(), banner.top() + radius);
    path.arcTo(QRectF(banner.left(), banner.top(), 2 * radius, 2 * radius), 180, -90);
    path.lineTo(banner.right() - radius, banner.top());
    path.arcTo(QRectF(banner.right() - 2 * radius, banner.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(banner.bottomRight());
    path.closeSubpath();
    painter.fillPath(path, desktopBrandGradient(banner));
}

bool HeaderTop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ring && event->type() == QEvent::Paint) {
        QPainter painter(m_ring);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(m_ring->rect()));
        // The ring's own painting is skipped; the avatar is a child and paints itself afterwards,
        // on top of the disc.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace DesktopProfile
