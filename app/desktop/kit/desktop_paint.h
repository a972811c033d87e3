#pragma once

#include "app/desktop/kit/desktop_theme.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/paint.h"

// The card decoration: white, radius 16, 1 px hairline border, the soft shadow.
KitDecoration desktopCard();
