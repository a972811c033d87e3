#include "desktop_ebooks_page.h"

DesktopEbooksPage::DesktopEbooksPage(QWidget *parent)
    : QWidget(parent)
{
}
