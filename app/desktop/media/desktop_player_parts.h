#pragma once

#include "app/desktop/kit/desktop_theme.h"

#include <QString>

#include <functional>

class KitLabel;
class QHBoxLayout;
class QWidget;

// What the lesson players share: the start of their top bar, the completion notice and the guard
// that turns a back request into the player's own close routine.
struct DesktopPlayerTopBar {
    QWidget *scope = nullptr; // what goes into the screen's layout
    QWidget *bar = nullptr;
    QHBoxLayout *row = nullptr; // actions are added here, after the titles
    KitLabel *progress = nullptr;
};

// A white bar of the given height: back button "Back to lessons", the title (or "Lesson") on one
// line over an empty progress label. Object names start with prefix ("player", "webPlayer").
DesktopPlayerTopBar makeDesktopPlayerTopBar(
    const QString &title, const QString &prefix, int height, const std::function<void()> &onBack);

// The desktop look for a panel over the dark player area that paints its own background, or none:
// no page fill behind it.
class DesktopPlayerPanelScope : public DesktopThemeScope
{
public:
    explicit DesktopPlayerPanelScope(QWidget *child)
        : DesktopThemeScope(child)
    {
        setFillsPage(false);
    }
};

// "Marked completed" over "This lesson is now counted in your course progress.", or the same words
// in the log after logPrefix when no notice host is there.
void showMarkedCompletedNotice(const QString &logPrefix);

// Makes the route holding screen refuse a direct back: guard answers true to let it go, false after
// starting its own close. False when the screen is not on a route yet.
bool installDesktopPlayerBackGuard(QWidget *screen, const std::function<bool()> &guard);
