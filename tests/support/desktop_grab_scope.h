#pragma once

#include "app/desktop/kit/desktop_detail_hero.h"
#include "app/desktop/kit/desktop_net_image.h"
#include "app/desktop/online_tests/desktop_html_view.h"
#include "app/theme/app_fonts.h"
#include "app/theme/lms_theme.h"
#include "app/widget/kit/image_loader.h"
#include "platform/display/screen_scale.h"
#include "layout_checks.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QVBoxLayout>
#include <QWidget>

// For desktop grabs. Dresses a root as the program dresses its window before the first screen: the
// app's fonts in the font database, the light theme's style sheet, palette and font on the root, and
// the screen size following the root's size. Desktop pages then wear their own scope below it, as in
// the program. Afterwards the previous screen size comes back.
class DesktopGrabScope : public QObject
{
public:
    explicit DesktopGrabScope(QWidget *root)
        : m_root(root)
    {
        AppFonts::load();
        LmsTheme::applyTo(root, LmsTheme::light());
        ScreenScale::instance().setScreenSize(root->size());
        root->installEventFilter(this);
    }
    ~DesktopGrabScope() override
    {
        if (m_root)
            m_root->removeEventFilter(this);
        ScreenScale::instance().setScreenSize(m_previous);
    }
    DesktopGrabScope(const DesktopGrabScope &) = delete;
    DesktopGrabScope &operator=(const DesktopGrabScope &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_root && event->type() == QEvent::Resize)
            ScreenScale::instance().setScreenSize(m_root->size());
        return false;
    }

private:
    QPointer<QWidget> m_root;
    QSize m_previous = ScreenScale::instance().screenSize();
};

// A dressed window root holding one part edge to edge, for grabs of a part outside a page.
struct DesktopGrabRoot {
    QWidget root;
    DesktopGrabScope dress { &root };

    DesktopGrabRoot(QWidget *part, QSize size)
    {
        auto *layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(part);
        root.resize(size);
        root.show();
    }
};

// The cover and blurred backdrop of the detail hero on screen in page have arrived or failed (a hero made
// again for a new size loads them again): a picture taken before shows whichever came first.
inline bool desktopHeroPicturesShown(const QWidget *page)
{
    for (const DesktopDetailHero *hero : page->findChildren<DesktopDetailHero *>()) {
        if (!hero->isVisible())
            continue;
        const DesktopNetImage *cover = hero->cover();
        const bool coverSettled = !cover || cover->state() != DesktopNetImage::State::loading;
        return hero->backdropSettled() && coverSettled;
    }
    return false;
}

// Every shown network picture below root with an address has arrived or failed: a picture taken
// before shows the tint that stands in while bytes arrive.
inline bool desktopNetImagesShown(const QWidget *root)
{
    for (const DesktopNetImage *image : root->findChildren<DesktopNetImage *>()) {
        if (!image->isVisible() || image->imageUrl().isEmpty())
            continue;
        if (image->state() != DesktopNetImage::State::loaded && image->state() != DesktopNetImage::State::failed)
            return false;
    }
    return true;
}

// Every web picture that a shown HTML view below root names has arrived in its document; see
// LayoutChecks::webPicturesShown.
inline bool desktopHtmlPicturesShown(const QWidget *root)
{
    return LayoutChecks::webPicturesShown<DesktopHtmlView>(root);
}

// Before a picture of a page that has finished loading: settles it for the picture once no spinner is
// shown below root, its network and web pictures are in, and no picture asked for (a card that paints its
// cover itself asks the loader directly) is still on its way. False when that does not come.
inline bool desktopLoadedForPicture(const QWidget *root, int timeoutMs = 5000)
{
    return LayoutChecks::settleForPictureOnceArrived(
        root,
        [root] {
            return !LayoutChecks::spinnerShown(root) && desktopNetImagesShown(root) && desktopHtmlPicturesShown(root)
                && KitImageLoader::instance().pendingLoads() == 0;
        },
        timeoutMs);
}
