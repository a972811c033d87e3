/*
 * Builds the light and dark theme records and dresses a widget tree with one of them. Both
 * builders share one table of text styles and give it different ink colours, then set the control
 * colours themselves. A record turns itself into what Qt widgets take: a palette, a default font
 * and style sheet text. applyTo() stores the record as the active one before it hands these to the
 * root, so code that calls active() while the root is being restyled already reads the new theme.
 */
#include "lms_theme.h"

#include "app_fonts.h"
#include "phone_palette.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

namespace {

// The value is laid out as 0xAARRGGBB: 0xFFFACD12 gives alpha 255, red 250, green 205, blue 18.
// fromRgba() keeps the alpha byte, which the QColor(QRgb) constructor would ignore.
QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

TextStyle style(const char *family, double size, int weight, double height, quint32 color)
{
    return TextStyle { QString::fromLatin1(family), size, weight, height, argb(color) };
}

// Text styles: the same sizes in both records, colours per record.
void setTextStyles(LmsThemeData &t, quint32 strong, quint32 medium, quint32 muted)
{
    // The weight is passed apart from the family name because the name cannot express all of them:
    // AppFonts::weightOf() reads "poppins_bold" as 700, while this style asks for 800. Since the
    // weights here are above zero, the name is not consulted for them.
    t.displayLarge = style("poppins_bold", 32, 800, 1.15, strong);
    t.headlineLarge = style("poppins_bold", 26, 800, 1.2, strong);
    t.headlineMedium = style("poppins_bold", 22, 700, 1.25, strong);
    t.titleLarge = style("poppins_bold", 18, 700, 1.3, strong);
    t.titleMedium = style("poppins_bold", 16, 700, 1.35, strong);
    t.titleSmall = style("poppins_bold", 14, 700, 1.35, strong);
    t.bodyLarge = style("poppins_regular", 15, 400, 1.55, strong);
    t.bodyMedium = style("poppins_regular", 14, 400, 1.5, medium);
    t.bodySmall = style("poppins_regular", 12, 400, 1.45, muted);
    t.labelLarge = style("poppins_bold", 14, 700, 1.2, strong);
    t.labelMedium = style("poppins_semibold", 12, 600, 1.25, medium);
    t.labelSmall = style("poppins_semibold", 11, 600, 1.25, muted);
}

// Null until the first active() or setActive(). After that the pointer stays the same and only the
// record behind it is overwritten.
LmsThemeData *g_active = nullptr;

} // namespace

QFont TextStyle::font() const
{
    return fontAt(size);
}

QFont TextStyle::fontAt(double pixelSize) const
{
    return AppFonts::font(family, pixelSize, weight);
}

// The corner radius is fixed at 12; callers choose only the colour and the width.
InputBorder LmsTheme::_inputBorder(const QColor &color, double width)
{
    return InputBorder { color, width, 12 };
}

// Sets colours, text styles and input borders; the sizes, radii, paddings and font family names
// keep the defaults of the struct. A colour left unset is an invalid QColor, which color.name()
// writes into a style sheet as opaque black, so a new colour field needs a value both here and in
// dark().
LmsThemeData LmsTheme::light()
{
    LmsThemeData t;
    t.dark = false;
    t.primary = PhonePalette::brand;
    t.onPrimary = Qt::white;
    t.primaryContainer = argb(0xFFEEF2FF);
    t.onPrimaryContainer = argb(0xFF17235F);
    t.secondary = argb(0xFFFACD12);
    t.onSecondary = argb(0xFF1A1A2E);
    t.surface = Qt::white;
    t.onSurface = argb(0xFF0F172A);
    t.error = argb(0xFFDC2626);
    t.onError = Qt::white;
    t.outline = argb(0xFFE2E8F0);
    t.scaffoldBackground = argb(0xFFF8FAFC);
    setTextStyles(t, 0xFF0F172A, 0xFF475569, 0xFF94A3B8);

    t.appBarBackground = Qt::white;
    t.appBarForeground = argb(0xFF0F172A);
    t.filledButtonBackground = PhonePalette::brand;
    t.filledButtonForeground = Qt::white;
    t.disabledBackground = argb(0xFFF1F5F9);
    t.disabledForeground = argb(0xFF94A3B8);
    t.outlinedButtonColor = PhonePalette::brand;
    t.textButtonColor = PhonePalette::brand;
    t.inputFill = argb(0xFFF9FAFB);
    t.inputLabel = argb(0xFF475569);
    t.inputHint = argb(0xFF94A3B8);
    t.inputErrorText = argb(0xFFDC2626);
    t.inputBorder = LmsTheme::_inputBorder(argb(0xFFE5E7EB));
    t.inputEnabledBorder = LmsTheme::_inputBorder(argb(0xFFE5E7EB));
    // Focus shows as a thicker line, 1.4 against the default 1, as well as by colour.
    t.inputFocusedBorder = LmsTheme::_inputBorder(PhonePalette::brand, 1.4);
    t.inputErrorBorder = LmsTheme::_inputBorder(argb(0xFFDC2626));
    t.inputFocusedErrorBorder = LmsTheme::_inputBorder(argb(0xFFDC2626), 1.4);
    t.tabIndicator = t.tabSelected = PhonePalette::brand;
    t.tabUnselected = argb(0xFF94A3B8);
    t.snackBarBackground = argb(0xFF0F172A);
    t.snackBarText = Qt::white;
    t.dialogBackground = Qt::white;
    t.progressColor = PhonePalette::brand;
    t.progressTrack = argb(0xFFF1F5F9);
    t.dividerColor = argb(0xFFF1F5F9);
    t.bottomNavBackground = Qt::white;
    t.bottomNavSelected = PhonePalette::brand;
    t.bottomNavUnselected = argb(0xFF94A3B8);
    t.cardBackground = Qt::white;
    t.cardBorder = argb(0xFFE2E8F0);
    // The active thumb is the darker of the two, to stand out more on a light page; dark() goes
    // the other way and makes it lighter.
    t.scrollbarThumb = argb(0xFF94A3B8);
    t.scrollbarThumbActive = argb(0xFF64748B);
    return t;
}

LmsThemeData LmsTheme::dark()
{
    LmsThemeData t;
    t.dark = true;
    // The accent changes from navy to gold here, so what is written on it changes from white to a
    // dark ink.
    t.primary = argb(0xFFFACD12);
    t.onPrimary = argb(0xFF1A1A2E);
    t.primaryContainer = argb(0xFF17235F);
    t.onPrimaryContainer = argb(0xFFF8FAFC);
    t.secondary = argb(0xFFEEF2FF);
    t.onSecondary = argb(0xFF17235F);
    t.surface = argb(0xFF111827);
    t.onSurface = argb(0xFFF8FAFC);
    t.error = argb(0xFFDC2626);
    t.onError = Qt::white;
    t.outline = argb(0xFF263244);
    t.scaffoldBackground = argb(0xFF0B1020);
    setTextStyles(t, 0xFFF8FAFC, 0xFFCBD5E1, 0xFF94A3B8);

    t.appBarBackground = argb(0xFF111827);
    t.appBarForeground = argb(0xFFF8FAFC);
    t.filledButtonBackground = argb(0xFFFACD12);
    t.filledButtonForeground = argb(0xFF1A1A2E);
    t.disabledBackground = argb(0xFF1E293B);
    t.disabledForeground = argb(0xFF94A3B8);
    t.outlinedButtonColor = argb(0xFFFACD12);
    t.textButtonColor = argb(0xFFFACD12);
    t.inputFill = argb(0xFF1E293B);
    t.inputLabel = argb(0xFFCBD5E1);
    t.inputHint = argb(0xFF94A3B8);
    t.inputErrorText = argb(0xFFDC2626);
    t.inputBorder = LmsTheme::_inputBorder(argb(0xFF263244));
    t.inputEnabledBorder = LmsTheme::_inputBorder(argb(0xFF263244));
    t.inputFocusedBorder = LmsTheme::_inputBorder(argb(0xFFFACD12), 1.4);
    t.inputErrorBorder = LmsTheme::_inputBorder(argb(0xFFDC2626));
    t.inputFocusedErrorBorder = LmsTheme::_inputBorder(argb(0xFFDC2626), 1.4);
    t.tabIndicator = t.tabSelected = argb(0xFFFACD12);
    t.tabUnselected = argb(0xFF94A3B8);
    t.snackBarBackground = argb(0xFF1E293B);
    t.snackBarText = argb(0xFFF8FAFC);
    t.dialogBackground = argb(0xFF111827);
    t.progressColor = argb(0xFFFACD12);
    t.progressTrack = argb(0xFF1E293B);
    t.dividerColor = argb(0xFF263244);
    t.bottomNavBackground = argb(0xFF111827);
    t.bottomNavSelected = argb(0xFFFACD12);
    t.bottomNavUnselected = argb(0xFF94A3B8);
    t.cardBackground = argb(0xFF111827);
    t.cardBorder = argb(0xFF263244);
    t.scrollbarThumb = argb(0xFF475569);
    t.scrollbarThumbActive = argb(0xFF94A3B8);
    return t;
}

// Maps the record onto the roles of the standard widgets. The Button role gets the filled button's
// colours, so a plain button drawn from this palette looks filled too.
QPalette LmsThemeData::palette() const
{
    QPalette p;
    p.setColor(QPalette::Window, scaffoldBackground);
    p.setColor(QPalette::WindowText, onSurface);
    p.setColor(QPalette::Base, surface);
    p.setColor(QPalette::AlternateBase, scaffoldBackground);
    p.setColor(QPalette::Text, onSurface);
    p.setColor(QPalette::PlaceholderText, inputHint);
    p.setColor(QPalette::Button, filledButtonBackground);
    p.setColor(QPalette::ButtonText, filledButtonForeground);
    p.setColor(QPalette::Highlight, primary);
    p.setColor(QPalette::HighlightedText, onPrimary);
    p.setColor(QPalette::Link, primary);
    p.setColor(QPalette::ToolTipBase, surface);
    p.setColor(QPalette::ToolTipText, onSurface);
    // Setting a role without a group writes it for the disabled group as well, so these overrides
    // must follow the general colours above.
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledForeground);
    p.setColor(QPalette::Disabled, QPalette::Button, disabledBackground);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledForeground);
    return p;
}

// The 400 is explicit, so the weight in bodyMedium is not used, only its size.
QFont LmsThemeData::defaultFont() const
{
    return AppFonts::font(fontFamily, bodyMedium.size, 400);
}

// The sheet has sixteen placeholders, filled in two steps. The first arg() call has nine values
// and takes the nine lowest numbers, %1 to %9; the second takes what is left, so its first value
// lands in %10 and its second in %11. A new placeholder must keep both lists in number order. Only
// the colours of the input borders come from the record: their widths and radius are written in
// the text.
QString LmsThemeData::styleSheet() const
{
    // Writes #AARRGGBB, so a translucent colour keeps its alpha.
    const auto c = [](const QColor &color) { return color.name(QColor::HexArgb); };
    // Only the standard controls; the desktop pages draw with their own kit.
    return QStringLiteral(
        "QPushButton[lmsRole=\"filled\"] { background: %1; color: %2; border: none; border-radius: %3px;"
        " min-height: %4px; font-weight: 700; }"
        "QPushButton[lmsRole=\"filled\"]:disabled { background: %5; color: %6; }"
        "QPushButton[lmsRole=\"outlined\"] { background: transparent; color: %7; border: 1px solid %7;"
        " border-radius: %3px; min-height: %4px; font-weight: 700; }"
        "QPushButton[lmsRole=\"text\"] { background: transparent; color: %8; border: none; border-radius: 8px;"
        " font-weight: 700; }"
        "QLineEdit, QTextEdit, QPlainTextEdit { background: %9; color: %10; border: 1px solid %11;"
        " border-radius: 12px; padding: 12px 16px; }"
        "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: 1.4px solid %12; }"
        "QTabBar::tab:selected { color: %13; border-bottom: 2px solid %13; }"
        "QTabBar::tab:!selected { color: %14; }"
        "QProgressBar { background: %15; border: none; }"
        "QProgressBar::chunk { background: %16; }")
        .arg(c(filledButtonBackground), c(filledButtonForeground), QString::number(buttonRadius),
            QString::number(buttonMinHeight), c(disabledBackground), c(disabledForeground), c(outlinedButtonColor),
            c(textButtonColor), c(inputFill))
        .arg(c(onSurface), c(inputEnabledBorder.color), c(inputFocusedBorder.color), c(tabSelected), c(tabUnselected),
            c(progressTrack), c(progressColor));
}

QString LmsThemeData::scrollBarSheet() const
{
    // Left to the base style, a bar paints from its own palette, and a page built before it joined the
    // window keeps the application's default one: a light grey bar on a dark page. So the bars take
    // their colours here. [style] matches the base style's class: the phone screens run on the app's
    // style, the desktop scopes on their own, which paints their bars.
    const QStyle *appStyle
        = qobject_cast<QApplication *>(QCoreApplication::instance()) ? QApplication::style() : nullptr;
    // The cast fails when the application object is missing or is not a QApplication. The empty
    // string then adds nothing to the sheet in applyTo().
    if (!appStyle)
        return {};
    // The class name is read at the time of the call, so a sheet built before the application
    // style changes still names the old class.
    const QString bar
        = QStringLiteral("QScrollBar[style=\"%1\"]").arg(QLatin1String(appStyle->metaObject()->className()));
    const auto c = [](const QColor &color) { return color.name(QColor::HexArgb); };
    // The margin lies on both sides of the thumb: a bar of 10 leaves a thumb of 10 - 2 * 1 = 8,
    // and the radius 10 / 2 - 1 = 4 is half of that, which rounds its ends fully.
    const int margin = 1;
    return QStringLiteral("%1 { background: transparent; border: none; margin: 0; }"
                          "%1:vertical { width: %2px; }"
                          "%1:horizontal { height: %2px; }"
                          "%1::handle { background: %3; border-radius: %4px; margin: %5px; }"
                          "%1::handle:vertical { min-height: 32px; }"
                          "%1::handle:horizontal { min-width: 32px; }"
                          "%1::handle:hover, %1::handle:pressed { background: %6; }"
                          "%1::add-line, %1::sub-line { width: 0; height: 0; border: none; background: none; }"
                          "%1::add-page, %1::sub-page { background: none; }")
        .arg(bar, QString::number(scrollbarThickness), c(scrollbarThumb),
            QString::number(scrollbarThickness / 2 - margin), QString::number(margin), c(scrollbarThumbActive));
}

const LmsThemeData &LmsTheme::active()
{
    if (!g_active)
        g_active = new LmsThemeData(light());
    // A caller that keeps this reference sees the next theme through it after setActive(); to hold
    // on to the present colours it must copy the record.
    return *g_active;
}

void LmsTheme::setActive(const LmsThemeData &theme)
{
    // Assigning in place keeps references from active() valid, and passing the active record
    // itself back in does no harm.
    if (!g_active)
        g_active = new LmsThemeData(theme);
    else
        *g_active = theme;
}

// The root must not be null. Its palette and font also reach child widgets that have not set their
// own.
void LmsTheme::applyTo(QWidget *root, const LmsThemeData &theme)
{
    setActive(theme);
    // Makes the root paint its ground from the palette's Window role, which palette() sets to the
    // scaffold background.
    root->setAutoFillBackground(true);
    // The style sheet first: setting it re-polishes the view and would undo a palette set before.
    root->setStyleSheet(theme.styleSheet() + theme.scrollBarSheet());
    root->setPalette(theme.palette());
    root->setFont(theme.defaultFont());
    root->update();
}
