#pragma once

#include "lms_theme.h"

#include <QColor>

class QWidget;

// Theme-aware colours of the phone-layout screens, read from the theme record in force.
class AppColor
{
public:
    static QColor textPrimaryColor(const QWidget *context = nullptr);
    static QColor textSecondaryColor(const QWidget *context = nullptr);
    static QColor textMutedColor(const QWidget *context = nullptr);
    static QColor surfaceColor(const QWidget *context = nullptr);
    static QColor surfaceMutedColor(const QWidget *context = nullptr);
    static bool isDark(const QWidget *context = nullptr);
    static QColor borderColor(const QWidget *context = nullptr);
    static QColor screenBackground(const QWidget *context = nullptr);
    static QColor shadowColor(const QWidget *context, double alpha, double darkAlpha = 0.24);
    static QColor softTint(const QWidget *context, const QColor &color, double darkAlpha = 0.18);
    // A text colour taken from the other theme's text roles (primary, secondary, muted) becomes the same
    // role in the theme in force; any other colour stays. fromDark: the theme it was taken from.
    // The brand navy, or on a dark ground the primary text (brandText) or PhonePalette::brandLight (brandAccent).
    static QColor brandText(const QWidget *context = nullptr);
    static QColor brandAccent(const QWidget *context = nullptr);
    static QColor followTheme(const QColor &color, bool fromDark);
};
