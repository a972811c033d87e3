/*
 * Keeps the dark-mode flag, the static theme mode and the stored preference in step. At start the
 * stored value, if there is one, overrides the constructor's; later changes go through
 * setDarkMode, which does nothing when the value is unchanged.
 */
#include "app_theme_controller.h"

#include "platform/storage/preferences.h"

#include <QDebug>

AppThemeController::AppThemeController(bool darkMode)
    : isDarkMode(darkMode)
{ }

void AppThemeController::onInit()
{
    _loadSavedThemeMode();
}

QCoro::Task<> AppThemeController::_loadSavedThemeMode()
{
    const std::optional<bool> stored = Preferences::instance().getBool(QString::fromLatin1(preferenceKey));
    if (!stored)
        co_return;
    isDarkMode.set(*stored);
    // The flag must be set first, because themeMode() derives the mode from it.
    switchAppThemeMode(themeMode());
}

QCoro::Task<> AppThemeController::setDarkMode(bool value)
{
    if (value == isDarkMode())
        co_return;
    isDarkMode.set(value);
    switchAppThemeMode(value ? ThemeMode::Dark : ThemeMode::Light);
    emit changed();
    // Saving comes last, so the new theme is already showing even if the write fails.
    if (!Preferences::instance().setBool(QString::fromLatin1(preferenceKey), value))
        qDebug().noquote() << "[AppThemeController] dark-mode choice not saved; it holds for this run only";
}

void AppThemeController::switchAppThemeMode(ThemeMode mode)
{
    s_appThemeMode = mode;
    emit themeModeChanged(mode);
}
