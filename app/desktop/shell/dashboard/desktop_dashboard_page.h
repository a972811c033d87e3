#pragma once

#include "app/desktop/shell/purchase_routing.h"

#include <QWidget>

#include <functional>

// Page 0 of the shell: the student's home on the desktop layout.
class DesktopDashboardPage : public QWidget
{
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> showMyCourses;
        std::function<void()> showVideoCourses;
        std::function<void()> showTests;
        OpenPurchase openPurchase;
        OpenVideoPackage openVideoPackage;
        OpenTestPackage openTestPackage;
        OpenTestBatch openTestBatch;
    };

    explicit DesktopDashboardPage(const Callbacks &callbacks, QWidget *parent = nullptr);

private:
    Callbacks m_callbacks;
};
