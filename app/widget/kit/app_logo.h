#pragma once

#include <QFuture>
#include <QImage>

// The program's logo (assets/images/logo.png) at 256 px at most, premultiplied, decoded once per run on
// a worker thread the first time it is asked for. The splash and the shell's sidebar scale it to
// their sizes.
QFuture<QImage> appLogo();
