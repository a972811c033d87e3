#include "phone_text.h"

#include <QWidget>

namespace {

QString fallbackOf(const QString &family)
{
    if (family == QLatin1String("poppins_bold"))
        return QStringLiteral("noto_bold_tamil");
    if (family == QLatin1String("poppins_semibold"))
        return QStringLiteral("noto_semibold_tamil");
    if (family == QLatin1String("poppins_medium"))
        return QStringLiteral("noto_medium_tamil");
    return QStringLiteral("noto_regular_tamil");
}

} // namespace

bool PhoneText::isDark(const QWidget *widget)
{
    // The dark record's screen background is 0xFF0B1020, the light one 0xFFF8FAFC.
    return widget && widget->palette().color(QPalette::Window).lightness() < 128;
}

QColor PhoneText::textPrimary(const QWidget *widget)
{
    return QColor::fromRgba(isDark(widget) ? 0xFFF8FAFC : 0xFF0F172A);
}

QColor PhoneText::textSecondary(const QWidget *widget)
{
    QColor color = textPrimary(widget);
    color.setAlphaF(0.72f);
    return color;
}

DesktopTextStyle PhoneText::font(const QString &family, int weight, qreal size, qreal height, const QColor &color)
{
    return DesktopText::_t(family, {fallbackOf(family)}, weight, color, size, height);
}

DesktopTextStyle PhoneText::titleMedium(const QWidget *widget)
{
    return font(QStringLiteral("poppins_bold"), 700, 16, 1.35, textPrimary(widget));
}

DesktopTextStyle PhoneText::bodyMedium(const QWidget *widget)
{
    return font(QStringLiteral("poppins_regular"), 400, 14, 1.5,
                QColor::fromRgba(isDark(widget) ? 0xFFCBD5E1 : 0xFF475569));
}

DesktopTextStyle PhoneText::labelLarge(const QWidget *widget)
{
    return font(QStringLiteral("poppins_bold"), 700, 14, 1.2, textPrimary(widget));
}
