#include "desktop_dashboard_page.h"

DesktopDashboardPage::DesktopDashboardPage(const Callbacks &callbacks, QWidget *parent)
    : QWidget(parent)
    , m_callbacks(callbacks)
{
    setObjectName(QStringLiteral("desktopDashboardPage"));
}
