#pragma once

#include "app/restapi/session_end_host.h"

#include <QWidget>

#include <functional>

// The session reset's UI on the app's navigator: the session dialog as a dialog route that neither
// an outside tap nor back closes, then the whole stack replaced by the splash screen. The dialog and
// the splash are built by the factories the app hands in: this layer makes no widget of its own.
class NavigatorSessionEndHost : public SessionEndHost
{
public:
    // Builds the dialog for a title and message; it holds a button named "sessionEndSignIn".
    using DialogFactory = std::function<QWidget *(const QString &title, const QString &message)>;

    NavigatorSessionEndHost(std::function<QWidget *()> makeSplash, DialogFactory makeDialog);

    bool isScreenShowing() const override;
    QCoro::Task<> showSessionDialog(QString title, QString message) override;
    void replaceAllWithSplash() override;

private:
    std::function<QWidget *()> m_makeSplash;
    DialogFactory m_makeDialog;
};
