#pragma once

#include "layout_checks.h"

#include "app/screen/common/home_style.h"
#include "app/screen/result/solution_html.h"
#include "app/theme/app_fonts.h"
#include "app/theme/lms_theme.h"
#include "platform/display/screen_scale.h"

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

// Every shown network picture below root has arrived or failed: a picture taken before shows the empty
// box that stands in while bytes arrive.
inline bool phoneNetImagesShown(const QWidget *root)
{
    for (const HomeImage *image : root->findChildren<HomeImage *>()) {
        if (image->isVisible() && image->source() == HomeImage::Source::network && !image->size().isEmpty()
            && image->state() == HomeImage::State::loading)
            return false;
    }
    return true;
}

// Every picture a shown question or solution below root names has arrived or failed: until then its
// box shows a spinner's ring.
inline bool phoneSolutionPicturesShown(const QWidget *root)
{
    for (const SolutionHtmlView *view : root->findChildren<SolutionHtmlView *>()) {
        if (!view->isVisible())
            continue;
        // Pictures are numbered from 0; the document's image count (chips included) bounds them.
        int images = 0;
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it)
                images += it.fragment().charFormat().isImageFormat() ? 1 : 0;
        }
        for (int index = 0; index < images; ++index) {
            if (view->imageState(index) == SolutionHtmlView::ImageState::loading)
                return false;
        }
    }
    return true;
}

// Before a picture of a phone screen that has finished loading: settles it for the picture once no
// spinner is shown below root and its network and question pictures are in. False when that does not come.
inline bool phoneLoadedForPicture(const QWidget *root, int timeoutMs = 5000)
{
    return LayoutChecks::settleForPictureOnceArrived(
        root,
        [root] {
            return !LayoutChecks::spinnerShown(root) && phoneNetImagesShown(root) && phoneSolutionPicturesShown(root);
        },
        timeoutMs);
}
