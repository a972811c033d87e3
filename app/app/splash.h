#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class UserController;

// The first screen: a branded waiting card; after a short pause it opens the sign-in screen, or
// the desktop shell when a token is stored. Also where sign-out and session end return to.
class Splash : public QWidget
{
    Q_OBJECT
public:
    static constexpr int pauseMs = 800;
    static constexpr int tokenReadLimitMs = 900;

    explicit Splash(QWidget *parent = nullptr);

    // The card in the middle of the splash: no controls, no input.
    class DesktopSplashView : public QWidget
    {
    public:
        explicit DesktopSplashView(QWidget *parent = nullptr);
    };

private:
    void initState();
    QCoro::Task<> _navigator();
    QCoro::Task<> _fetchSplash();

    QPointer<UserController> m_userController;
};
