#pragma once

#include <QSize>

class QWidget;

// Layout scale of the phone layouts.
class HomeScale
{
public:
    // 1.12 from a width of 600; else width/375 kept within 0.9 .. 1.1.
    static double of(QSize screen);
    static double of(const QWidget *context);
    // A wide screen: at least 840 wide and wider than high.
    static bool wide(QSize screen);
    static bool wide(const QWidget *context);
};

// Font sizes of the design scaled to the window (fonts resolved by width).
class FontSizes
{
public:
    static double text12();
    static double text13();
    static double text14();
    static double text16();
};
