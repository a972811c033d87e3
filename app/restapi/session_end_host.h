#pragma once

#include <QString>

#include <QCoroTask>

// What a session reset needs from the UI: the non-dismissible session dialog and the return to the
// splash screen. The app installs its implementation (over the navigator and the notice host) with
// ApiClient::setSessionEndHost; without one the reset clears the stores and shows nothing.
class SessionEndHost
{
public:
    virtual ~SessionEndHost() = default;
    // True when a screen is up that can host the dialog.
    virtual bool isScreenShowing() const = 0;
    // Opens the session dialog (one "Sign in" button, no dismissal by outside tap or back) and
    // completes when the student has closed it.
    virtual QCoro::Task<> showSessionDialog(QString title, QString message) = 0;
    // Replaces the whole navigation stack with the splash screen.
    virtual void replaceAllWithSplash() = 0;
};
