#include "desktop_profile_page.h"

DesktopProfilePage::DesktopProfilePage(std::function<void()> signOut, QWidget *parent)
    : QWidget(parent)
    , m_signOut(std::move(signOut))
{
}
