#pragma once

#include "app/desktop/shell/purchase_routing.h"

#include <QWidget>

// My Courses (page 1): everything the student has bought, filtered by kind, with further pages.
class DesktopCoursesPage : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopCoursesPage(OpenPurchase open, QWidget *parent = nullptr);

private:
    OpenPurchase m_open;
};
