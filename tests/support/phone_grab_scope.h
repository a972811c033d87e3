#pragma once

#include "app/theme/app_fonts.h"
#include "app/theme/lms_theme.h"
#include "platform/state/screen_scale.h"

#include <QSize>
#include <QWidget>

// For phone grabs. While alive, the screen is phone-sized and the chosen theme is active. A root given
// wears the theme as the program dresses its window (the app's fonts loaded), at the phone's size.
// Afterwards the previous screen size and the light theme come back.
struct PhoneGrabScope {
    static constexpr QSize kSize { 375, 812 };
    QSize previous = ScreenScale::instance().screenSize();

    PhoneGrabScope(QWidget *root, bool dark)
    {
        ScreenScale::instance().setScreenSize(kSize);
        const LmsThemeData theme = dark ? LmsTheme::dark() : LmsTheme::light();
        LmsTheme::setActive(theme);
        if (root) {
            AppFonts::load();
            LmsTheme::applyTo(root, theme);
            root->resize(kSize);
        }
    }
    ~PhoneGrabScope()
    {
        LmsTheme::setActive(LmsTheme::light());
        ScreenScale::instance().setScreenSize(previous);
    }
    PhoneGrabScope(const PhoneGrabScope &) = delete;
    PhoneGrabScope &operator=(const PhoneGrabScope &) = delete;
};
