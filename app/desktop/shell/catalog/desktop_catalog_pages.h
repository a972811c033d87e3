#pragma once

#include "app/desktop/shell/purchase_routing.h"

#include <QWidget>

// Video Courses (page 2): video-course packages by exam category, Paid and Free.
class DesktopVideoPackagesPage : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopVideoPackagesPage(OpenVideoPackage open, QWidget *parent = nullptr);

private:
    OpenVideoPackage m_open;
};

// Zudevu Tests (page 3): test-series packages by exam category, Paid and Free.
class DesktopTestsPage : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopTestsPage(OpenTestPackage open, QWidget *parent = nullptr);

private:
    OpenTestPackage m_open;
};

// Results (page 4): the same test series, offered for their results.
class DesktopResultsPage : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopResultsPage(OpenTestPackage open, QWidget *parent = nullptr);

private:
    OpenTestPackage m_open;
};
