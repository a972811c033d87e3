/*
 * Puts the light theme on a bench's root widget, and times and paces its event loop.
 */
#include "window_bench.h"

#include "app/theme/lms_theme.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

void dressLikeTheProgram(QWidget *root)
{
    const LmsThemeData theme = LmsTheme::light();
    root->setAutoFillBackground(true);
    root->setStyleSheet(theme.styleSheet());
    root->setPalette(theme.palette());
    root->setFont(theme.defaultFont());
}

double msSince(const QElapsedTimer &timer)
{
    // Keeps fractions of a millisecond: 1,500,000 ns gives 1.5, where elapsed() would give 1.
    return double(timer.nsecsElapsed()) / 1e6;
}

void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}
