/*
 * Chooses between the desktop and phone layouts: a test override wins, otherwise the build-time
 * macro decides, desktop by default.
 */
#include "app/context/app_layout.h"

#ifndef KESTOVAR_LAYOUT_DESKTOP
#define KESTOVAR_LAYOUT_DESKTOP 1
#endif

namespace {
std::optional<bool> g_override;
}

bool isDesktopLayout()
{
    if (g_override)
        return *g_override;
    return KESTOVAR_LAYOUT_DESKTOP != 0;
}

void setDesktopLayoutForTest(std::optional<bool> desktop)
{
    g_override = desktop;
}
