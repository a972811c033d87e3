#pragma once

#include <QWidget>

// Stand-ins until the desktop sign-in screen and shell land: simple pages that say where the
// student is, so start-up and routing can be seen and tested.
class DesktopLoginScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopLoginScreen(QWidget *parent = nullptr);
};

class DesktopShell : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopShell(QWidget *parent = nullptr);
};
