#pragma once

// The screens the splash opens: the desktop sign-in screen and the desktop shell.
#include "app/desktop/auth/desktop_login_screen.h"
#include "app/desktop/shell/desktop_shell.h"
