#pragma once

#include "app/widget/kit/kit_icon.h"

#include <QColor>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// Small pieces the update screens share.
namespace DesktopUpdateParts {

// A glyph of the icon set as a fixed-size picture.
QLabel *glyph(IconName name, const QColor &color, int size);
// A small card button (primary or outlined) with an optional leading icon.
QPushButton *button(const QString &text, bool primary, IconName icon = IconName::none);
// A 1 px divider in the hairline colour.
QWidget *hairline();

} // namespace DesktopUpdateParts
