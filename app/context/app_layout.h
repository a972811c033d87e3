#pragma once

#include <optional>

// The layout the program shows: the desktop layout or the phone layout. It is chosen when the program
// is built (the CMake setting KESTOVAR_LAYOUT) and read through this one accessor by everything that
// differs between the two: the start-up path, the splash's targets, the phone shell and the phone
// sign-in screens.
bool isDesktopLayout();

// Tests build either layout's screens in any build: set before the screen is made; nullopt restores
// the build's choice.
void setDesktopLayoutForTest(std::optional<bool> desktop);
