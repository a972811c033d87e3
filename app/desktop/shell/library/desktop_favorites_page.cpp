#include "desktop_favorites_page.h"

DesktopFavoritesPage::DesktopFavoritesPage(std::function<void()> openEbooks, QWidget *parent)
    : QWidget(parent)
    , m_openEbooks(std::move(openEbooks))
{
}
