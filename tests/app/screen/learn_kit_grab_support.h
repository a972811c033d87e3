#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

// Pictures of the phone kits for a look by eye: each page is built once in the light and once in the
// dark theme at the design size (375 x 812) and written as <name>_light.png and <name>_dark.png into
// KESTOVAR_GRAB_DIR, or into the build's gallery folder when that is unset.
namespace KitGrab {

// Loads the app fonts and sets the screen to the design size.
void prepare();
// Builds the page's widgets (top to bottom) in each theme, grabs it and answers the two pictures.
QList<QImage> grabBothThemes(const QString &name, const std::function<QList<QWidget *>()> &build);
// The folder the pictures go to.
QString folder();
// Whether a colour is within tolerance of another, per channel.
bool near(const QColor &actual, const QColor &expected, int tolerance = 8);

} // namespace KitGrab
