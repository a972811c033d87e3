#pragma once

#include "app/widget/kit/kit_icon.h"

// Pictures the phone home, search page and notification list draw that the kit's Material list does
// not carry. They are painted here (same 24-unit grid and stroke weight) rather than added to the kit's
// name list, which nearly every screen includes.
enum class HomeGlyph { none, history, searchOff, localOffer, notificationsActive };

// The glyph as a kit icon (tinted like any other); a null icon for none.
KitIcon homeGlyph(HomeGlyph glyph);
