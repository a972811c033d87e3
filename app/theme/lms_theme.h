#pragma once

#include "phone_palette.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

// A text style of the theme: family (with its Tamil fallback), pixel size, weight, line height as a
// multiple of the size, colour.
struct TextStyle {
    QString family;
    double size = 14;
    int weight = 400;
    double height = 1.0;
    QColor color;

    QFont font() const;
    // The same style at another size (screen-size adaptation).
    QFont fontAt(double pixelSize) const;
};

// An outline border of a text field.
struct InputBorder {
    QColor color;
    double width = 1;
    int radius = 12;
};

// One of the app-wide theme records.
struct LmsThemeData {
    bool dark = false;
    QString fontFamily = QStringLiteral("poppins_regular");
    QString fallbackFamily = QStringLiteral("noto_regular_tamil");

    // Colour scheme.
    QColor seed = PhonePalette::brand;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, surface, onSurface, error, onError, outline;
    QColor scaffoldBackground;

    // Text styles.
    TextStyle displayLarge, headlineLarge, headlineMedium, titleLarge, titleMedium, titleSmall;
    TextStyle bodyLarge, bodyMedium, bodySmall, labelLarge, labelMedium, labelSmall;

    // Controls.
    QColor appBarBackground, appBarForeground;
    QColor filledButtonBackground, filledButtonForeground, disabledBackground, disabledForeground;
    int buttonMinHeight = 50;
    int buttonRadius = 12;
    int textButtonRadius = 8;
    QColor outlinedButtonColor, textButtonColor;
    QColor inputFill, inputLabel, inputHint, inputErrorText;
    InputBorder inputBorder, inputEnabledBorder, inputFocusedBorder, inputErrorBorder, inputFocusedErrorBorder;
    int inputPaddingH = 16;
    int inputPaddingV = 12;
    QColor tabIndicator, tabSelected, tabUnselected;
    QColor snackBarBackground, snackBarText;
    int snackBarRadius = 12;
    QColor dialogBackground;
    int dialogRadius = 16;
    QColor progressColor, progressTrack;
    QColor dividerColor;
    QColor bottomNavBackground, bottomNavSelected, bottomNavUnselected;
    QColor cardBackground, cardBorder;
    int cardRadius = 12;
    // Scroll bars: a thumb on a clear track, wide enough to grab with a mouse.
    QColor scrollbarThumb, scrollbarThumbActive;
    int scrollbarThickness = 10;

    // What the standard widgets use: palette, default font and a style sheet for the controls.
    QPalette palette() const;
    QFont defaultFont() const;
    QString styleSheet() const;
    // The scroll bar rules the root gets with the style sheet (empty without a QApplication).
    QString scrollBarSheet() const;
};

class QWidget;

class LmsTheme
{
public:
    // Each call builds a new record.
    static LmsThemeData light();
    static LmsThemeData dark();

    static InputBorder _inputBorder(const QColor &color, double width = 1);

    // The record in force (the root app sets it when the theme mode changes).
    static const LmsThemeData &active();
    static void setActive(const LmsThemeData &theme);
    // Makes the theme the active one and dresses the app's root view with it: style sheet, palette, font.
    static void applyTo(QWidget *root, const LmsThemeData &theme);
};
