#include "desktop_update_overlay.h"

#include <QVBoxLayout>

DesktopUpdateOverlay::DesktopUpdateOverlay(QWidget *page, QWidget *parent)
    : QWidget(parent)
    , m_page(page ? page : new QWidget)
{
    setObjectName(QStringLiteral("desktopUpdateOverlay"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
}
