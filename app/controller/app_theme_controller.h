#pragma once

#include "platform/state/controller.h"
#include "platform/state/observable.h"

#include <QCoroTask>

enum class ThemeMode { Light, Dark };

// The student's dark-mode choice, kept in the preferences under "app_dark_mode_enabled".
class AppThemeController : public Controller
{
    Q_OBJECT
public:
    static constexpr const char *preferenceKey = "app_dark_mode_enabled";

    explicit AppThemeController(bool darkMode = false);

    Observable<bool> isDarkMode;

    ThemeMode themeMode() const { return isDarkMode() ? ThemeMode::Dark : ThemeMode::Light; }
    QCoro::Task<> setDarkMode(bool value);

    // Loads the stored choice without waiting for it.
    void onInit() override;

    // The theme mode the app shows; follows the flag.
    static ThemeMode appThemeMode() { return s_appThemeMode; }

signals:
    void themeModeChanged(ThemeMode mode);

private:
    QCoro::Task<> _loadSavedThemeMode();
    void switchAppThemeMode(ThemeMode mode);

    static inline ThemeMode s_appThemeMode = ThemeMode::Light;
};
