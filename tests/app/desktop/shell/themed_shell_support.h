#pragma once

#include "shell_fixture.h"

#include "app/theme/lms_theme.h"

// The shell fixture with its root dressed as the program dresses its window (the app's palette, font
// and style sheet), so the pages meet the style cascade they meet in the program.
struct ThemedShellFixture : ShellFixture {
    ThemedShellFixture() { LmsTheme::applyTo(root.get(), LmsTheme::light()); }
};
