/*
 * Builds two plain screens, sign-in and shell, each a heading over one line of text, centred
 * vertically in the active theme's colours and fonts. Both constructors only pass their texts to
 * buildPage.
 */
#include "desktop_stand_in_screens.h"

#include "app/theme/lms_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Installs the page's layout, so it may run only once per widget. The theme is read here once; a
// later theme change does not reach a page already built.
void buildPage(QWidget *page, const QString &objectName, const QString &title, const QString &line)
{
    page->setObjectName(objectName);
    const LmsThemeData &theme = LmsTheme::active();
    // A child widget paints its palette's Window colour only with this flag set.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, theme.scaffoldBackground);
    palette.setColor(QPalette::WindowText, theme.onSurface);
    page->setPalette(palette);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    auto *heading = new QLabel(title, page);
    heading->setFont(theme.headlineMedium.font());
    heading->setAlignment(Qt::AlignCenter);
    heading->setAccessibleName(title);
    layout->addWidget(heading);
    auto *text = new QLabel(line, page);
    text->setFont(theme.bodyMedium.font());
    text->setAlignment(Qt::AlignCenter);
    text->setAccessibleName(line);
    layout->addWidget(text);
    layout->addStretch();
}

} // namespace

DesktopLoginScreen::DesktopLoginScreen(QWidget *parent)
    : QWidget(parent)
{
    buildPage(this, QStringLiteral("desktopLoginScreen"), QStringLiteral("Sign in"),
        QStringLiteral("Sign in to continue your learning"));
}

DesktopShell::DesktopShell(QWidget *parent)
    : QWidget(parent)
{
    buildPage(this, QStringLiteral("desktopShell"), QStringLiteral("Kestovar Training Academy"),
        QStringLiteral("You are signed in"));
}
