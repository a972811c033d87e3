/*
 * Turns the active theme's text roles into the kit's text style and adds a Tamil fallback family.
 * The roles pass through fromTheme to font, which looks the fallback up by family name. The widget
 * argument counts only for the colour and dark queries, which hand it to AppColor; the roles
 * ignore it.
 */
#include "phone_text.h"

#include "app/theme/app_color.h"
#include "app/theme/lms_theme.h"

#include <QWidget>

namespace {

// Goes by the family name, not the numeric weight: "poppins_medium" at 700 still gets the medium
// fallback, and an unlisted family gets the regular one.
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

KitTextStyle fromTheme(const TextStyle &style)
{
    return PhoneText::font(style.family, style.weight, style.size, style.height, style.color);
}

} // namespace

bool PhoneText::isDark(const QWidget *widget)
{
    return AppColor::isDark(widget);
}

QColor PhoneText::textPrimary(const QWidget *widget)
{
    return AppColor::textPrimaryColor(widget);
}

QColor PhoneText::textSecondary(const QWidget *widget)
{
    return AppColor::textSecondaryColor(widget);
}

KitTextStyle PhoneText::font(const QString &family, int weight, qreal size, qreal height, const QColor &color)
{
    return KitTextStyle { family, { fallbackOf(family) }, weight, color, size, height };
}

KitTextStyle PhoneText::titleMedium(const QWidget *)
{
    return fromTheme(LmsTheme::active().titleMedium);
}

KitTextStyle PhoneText::bodyMedium(const QWidget *)
{
    return fromTheme(LmsTheme::active().bodyMedium);
}

KitTextStyle PhoneText::labelLarge(const QWidget *)
{
    return fromTheme(LmsTheme::active().labelLarge);
}
