#pragma once

#include "app/widget/kit/text_style.h"

class QWidget;

// Text roles and colours of the phone theme (the record in force) in the form the painted labels
// of the kit take.
namespace PhoneText {
bool isDark(const QWidget *widget);
// On-surface colour of the record (primary text).
QColor textPrimary(const QWidget *widget);
// On-surface at 72 %.
QColor textSecondary(const QWidget *widget);
KitTextStyle titleMedium(const QWidget *widget);
KitTextStyle bodyMedium(const QWidget *widget);
KitTextStyle labelLarge(const QWidget *widget);
// A family of the app's fonts at a size and weight ("poppins_bold" and so on).
KitTextStyle font(const QString &family, int weight, qreal size, qreal height, const QColor &color);
} // namespace PhoneText
