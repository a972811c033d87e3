#pragma once

#include "app/desktop/kit/desktop_detail_hero.h"
#include "app/desktop/kit/desktop_net_image.h"
#include "app/theme/app_fonts.h"
#include "app/theme/lms_theme.h"
#include "platform/state/screen_scale.h"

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
