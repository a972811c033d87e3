#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class AppThemeController;
class Navigator;
class ScaffoldMessenger;

// The root app: theme, notices host, navigation with the update overlay around every page,
// screen-view reports on route changes, tap-to-unfocus, the update check after launch and on
// return to the foreground. Builds the splash as its first screen.
class MyApp : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *title = "Kestovar Training Academy";

    explicit MyApp(QWidget *root, QObject *parent = nullptr);
    ~MyApp() override;

    Navigator *navigator() const { return m_navigator; }
    ScaffoldMessenger *messenger() const { return m_messenger; }

    void didChangeAppLifecycleState(Qt::ApplicationState state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initState();
    void build();
    void applyTheme();
    void _checkForUpdate();
    static void onRouteChange(const QString &routeName);

    QPointer<QWidget> m_root;
    QPointer<AppThemeController> m_theme;
    Navigator *m_navigator = nullptr;
    ScaffoldMessenger *m_messenger = nullptr;
};
