#pragma once

#include "app/restapi/session_end_host.h"

#include <QWidget>

#include <functional>

// The session reset's UI on the app's navigator: the session dialog as a dialog route that neither
// an outside tap nor back closes, then the whole stack replaced by the splash screen. The splash is
// built by the factory the app hands in (it owns the Splash screen).
class NavigatorSessionEndHost : public SessionEndHost
{
public:
    // Builds the dialog for a title and message; it holds a button named "sessionEndSignIn".
    using DialogFactory = std::function<QWidget *(const QString &title, const QString &message)>;

    // Without a dialog factory the plain dialog of buildDialog is used.
    explicit NavigatorSessionEndHost(std::function<QWidget *()> makeSplash, DialogFactory makeDialog = {});

    bool isScreenShowing() const override;
    QCoro::Task<> showSessionDialog(QString title, QString message) override;
    void replaceAllWithSplash() override;

    // The dialog widget itself (object name "sessionEndDialog"); public so it can be checked alone.
    static QWidget *buildDialog(const QString &title, const QString &message);

private:
    std::function<QWidget *()> m_makeSplash;
    DialogFactory m_makeDialog;
};
