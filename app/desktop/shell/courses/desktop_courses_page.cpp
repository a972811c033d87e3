#include "desktop_courses_page.h"

DesktopCoursesPage::DesktopCoursesPage(OpenPurchase open, QWidget *parent)
    : QWidget(parent)
    , m_open(std::move(open))
{
}
