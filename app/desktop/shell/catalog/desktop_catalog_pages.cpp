#include "desktop_catalog_pages.h"

DesktopVideoPackagesPage::DesktopVideoPackagesPage(OpenVideoPackage open, QWidget *parent)
    : QWidget(parent)
    , m_open(std::move(open))
{
}

DesktopTestsPage::DesktopTestsPage(OpenTestPackage open, QWidget *parent)
    : QWidget(parent)
    , m_open(std::move(open))
{
}

DesktopResultsPage::DesktopResultsPage(OpenTestPackage open, QWidget *parent)
    : QWidget(parent)
    , m_open(std::move(open))
{
}
