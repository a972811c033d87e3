#pragma once

#include "app/widget/kit/label.h"

// A label cut after maxLines. A wrapping one (more than one line) takes the height its lines need at the
// width it gets, even past its one-line size hint (a layout would otherwise cut the lines), and its
// lines start at the top.
KitLabel *kitLabel(const QString &text, const KitTextStyle &style, int maxLines = 1);
