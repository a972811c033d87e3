#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class ClockTimer;
class Navigator;
class UserController;

// The first screen: a branded waiting card; after a short pause it opens the sign-in screen, or
// the shell when a token is stored (the desktop or the phone one, by the layout). Also where sign-out and session end return to.
class Splash : public QWidget
{
    Q_OBJECT
public:
    static constexpr int pauseMs = 800;
    static constexpr int tokenReadLimitMs = 900;

    explicit Splash(QWidget *parent = nullptr);

    // Starts reading the logo on a worker thread, so the first splash finds it decoded; the app's
    // entry calls it, and the splash reads it itself when no one did.
    static void preloadLogo();

    // The card in the middle of the splash: no controls, no input.
    class DesktopSplashView : public QWidget
    {
    public:
        explicit DesktopSplashView(QWidget *parent = nullptr);
    };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initState();
    QCoro::Task<> _navigator();
    QCoro::Task<> _fetchSplash();
    static void _openShell(Navigator *navigator);
    static void _openSignIn(Navigator *navigator);

    QPointer<UserController> m_userController;
    // Starts the slides' request after the splash's first paint, or halfway through the pause.
    ClockTimer *m_slidesStart = nullptr;
};
