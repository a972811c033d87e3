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
    explicit NavigatorSessionEndHost(std::function<QWidget *()> makeSplash);

    bool isScreenShowing() const override;
    QCoro::Task<> showSessionDialog(QString title, QString message) override;
    void replaceAllWithSplash() override;

    // The dialog widget itself (object name "sessionEndDialog"); public so it can be checked alone.
    static QWidget *buildDialog(const QString &title, const QString &message);

private:
    std::function<QWidget *()> m_makeSplash;
};
