/*
 * Paints a round avatar from a photo, an icon or letters. The first show with an address starts
 * the photo request; when it comes back the pixmap is stored and the widget repaints. A paint asks
 * the look function anew, lays the ground if wanted, then draws the photo, else the icon, else the
 * letters.
 */
#include "app/screen/common/phone_avatar.h"

#include "app/widget/kit/image_loader.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

PhoneAvatar::PhoneAvatar(qreal side, LookFn look, QWidget *parent)
    : QWidget(parent)
    , m_side(side)
    , m_look(std::move(look))
{
    setFixedSize(int(std::ceil(side)), int(std::ceil(side)));
}

void PhoneAvatar::setLetters(const QString &letters)
{
    m_letters = letters;
    update();
}

void PhoneAvatar::setPhoto(const QString &address)
{
    // Only stores the address; showEvent() fetches it, so set it before the first show.
    m_address = address;
}

void PhoneAvatar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_requested || m_address.isEmpty())
        return;
    // Stays set, so hiding and showing again does not fetch twice, even after a failure.
    m_requested = true;
    QPointer<PhoneAvatar> self(this);
    KitImageLoader::instance().load(m_address, size() * devicePixelRatioF(), this, [self](QPixmap pixmap) {
        if (self) {
            self->m_pixmap = pixmap;
            self->update();
        }
    });
}

void PhoneAvatar::paintEvent(QPaintEvent *)
{
    const Look look = m_look(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, m_side, m_side);
    QPainterPath circle;
    circle.addEllipse(box);
    if (look.ground.isValid() && (m_pixmap.isNull() || look.groundUnderPhoto))
        painter.fillPath(circle, look.ground);
    if (!m_pixmap.isNull()) {
        painter.setClipPath(circle);
        const QSizeF natural = m_pixmap.deviceIndependentSize();
        // The picture covers the circle's box and the excess is clipped: 200 x 100 at side 40
        // draws as 80 x 40 from x = -20.
        const QSizeF target = natural.scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawPixmap(QRectF(QPointF((m_side - target.width()) / 2, (m_side - target.height()) / 2), target),
            m_pixmap, QRectF(m_pixmap.rect()));
        return;
    }
    if (!m_address.isEmpty() && !look.fallbackForPhoto)
        return;
    if (look.icon != IconName::none) {
        // Side 40 with share 0.5 and drop 0.05 puts a 20-pixel icon at (10, 12).
        const qreal icon = m_side * look.iconShare;
        KitIcon(look.icon, true)
            .paint(painter, QRectF((m_side - icon) / 2, (m_side - icon) / 2 + m_side * look.iconDrop, icon, icon), icon,
                look.ink);
        return;
    }
    painter.setFont(look.font);
    painter.setPen(look.ink);
    painter.drawText(box, Qt::AlignCenter, m_letters);
}
