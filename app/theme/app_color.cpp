/*
 * Derives the screen colours from the active theme record at each call, so a colour fetched
 * earlier does not change with the theme. The widget arguments do not affect the result; they are
 * at most passed on. Secondary and muted text are the primary colour at lower opacity, which
 * followTheme relies on.
 */
#include "app_color.h"

namespace {

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

const LmsThemeData &theme()
{
    return LmsTheme::active();
}

} // namespace

QColor AppColor::textPrimaryColor(const QWidget *)
{
    return theme().onSurface;
}

QColor AppColor::textSecondaryColor(const QWidget *)
{
    return withOpacity(theme().onSurface, 0.72);
}

QColor AppColor::textMutedColor(const QWidget *)
{
    return withOpacity(theme().onSurface, 0.52);
}

QColor AppColor::surfaceColor(const QWidget *)
{
    return theme().surface;
}

QColor AppColor::surfaceMutedColor(const QWidget *context)
{
    return isDark(context) ? PhonePalette::slateNight : QColor::fromRgba(0xFFF1F5F9);
}

QColor AppColor::brandText(const QWidget *context)
{
    return isDark(context) ? textPrimaryColor(context) : PhonePalette::brand;
}

QColor AppColor::brandAccent(const QWidget *context)
{
    return isDark(context) ? PhonePalette::brandLight : PhonePalette::brand;
}

bool AppColor::isDark(const QWidget *)
{
    return theme().dark;
}

QColor AppColor::borderColor(const QWidget *)
{
    // A record without an outline falls back to the on-background colour.
    return theme().outline.isValid() ? theme().outline : theme().onSurface;
}

QColor AppColor::screenBackground(const QWidget *)
{
    return theme().scaffoldBackground;
}

QColor AppColor::shadowColor(const QWidget *context, double alpha, double darkAlpha)
{
    return withOpacity(Qt::black, isDark(context) ? darkAlpha : alpha);
}

QColor AppColor::softTint(const QWidget *context, const QColor &color, double darkAlpha)
{
    return withOpacity(color, isDark(context) ? darkAlpha : 0.12);
}

QColor AppColor::followTheme(const QColor &color, bool fromDark)
{
    if (!color.isValid() || fromDark == isDark())
        return color;
    // The three text roles share one RGB value and differ only in alpha, so RGB alone is compared
    // and the alpha carried over: secondary text at 0.72 becomes the new onSurface at 0.72. Any
    // other colour with that same RGB is converted too.
    const QColor from = (fromDark ? LmsTheme::dark() : LmsTheme::light()).onSurface;
    if (color.rgb() != from.rgb())
        return color;
    return withOpacity(theme().onSurface, color.alphaF());
}
