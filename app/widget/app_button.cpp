/*
 * Draws a rounded push button by hand and runs a stored callback when it is clicked. The enabled
 * state decides both colours, and the size hint and the painting measure the label with the same
 * font, so they have to change together.
 */
#include "app_button.h"

#include "app/theme/phone_palette.h"
#include "phone_text.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

QString toString(AppButtonVariant variant)
{
    switch (variant) {
    case AppButtonVariant::primary:
        return QStringLiteral("AppButtonVariant.primary");
    }
    return QString();
}

AppButton::AppButton(
    const QString &label, std::function<void()> action, AppButtonVariant variant, int height, QWidget *parent)
    : QAbstractButton(parent)
    , m_action(std::move(action))
    , m_variant(variant)
    , m_height(height)
{
    setText(label);
    setAccessibleName(label);
    setEnabled(bool(m_action));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Setting the button enabled later does not give it an action, and calling an empty
        // std::function would throw.
        if (m_action)
            m_action();
    });
}

QColor AppButton::background() const
{
    return isEnabled() ? PhonePalette::brand : PhonePalette::slatePale;
}

QColor AppButton::foreground() const
{
    return isEnabled() ? QColor(Qt::white) : QColor::fromRgba(0xFF94A3B8);
}

QSize AppButton::sizeHint() const
{
    const QFontMetricsF metrics(PhoneText::labelLarge(this).font());
    // The 32 is the 16 pixels painting leaves on each side. Rounding up keeps the label from being
    // elided at its own hint: 61.2 gives 62 + 32 = 94. A height below 42 is raised to 42.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 32, qMax(42, m_height));
}

QSize AppButton::minimumSizeHint() const
{
    return sizeHint();
}

void AppButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = background();
    // Pressed is tested before hover, as a button held down by the mouse is usually under it too.
    if (isEnabled() && isDown())
        fill = fill.lighter(115);
    else if (isEnabled() && underMouse())
        fill = fill.lighter(108);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
    painter.setFont(PhoneText::labelLarge(this).font());
    painter.setPen(foreground());
    const QFontMetricsF metrics(painter.font());
    painter.drawText(QRectF(16, 0, width() - 32, height()), Qt::AlignCenter,
        metrics.elidedText(text(), Qt::ElideRight, width() - 32));
}
