#pragma once

#include "desktop_grab_scope.h"
#include "shell_fixture.h"

// The shell fixture with its root dressed as the program dresses its window (the app's fonts, palette,
// font and style sheet), so the pages meet the style cascade they meet in the program.
struct ThemedShellFixture : ShellFixture {
    DesktopGrabScope dress { root.get() };
};
