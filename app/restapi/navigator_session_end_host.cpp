/*
 * Shows the end of a session through the global navigator: first a blocking dialog, then a new
 * splash screen in place of the whole stack. The two steps are separate calls, and the dialog task
 * finishes only after the wait for its button or its destruction, so a caller that awaits it can
 * replace the stack afterwards. Without a navigator or the matching factory, a step does nothing.
 */
#include "app/restapi/navigator_session_end_host.h"

#include "platform/async/completer.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/scaffold_messenger.h"

#include <QPointer>
#include <QPushButton>

NavigatorSessionEndHost::NavigatorSessionEndHost(std::function<QWidget *()> makeSplash, DialogFactory makeDialog)
    : m_makeSplash(std::move(makeSplash))
    , m_makeDialog(std::move(makeDialog))
{ }

bool NavigatorSessionEndHost::isScreenShowing() const
{
    Navigator *navigator = Navigator::instance();
    return navigator && navigator->depth() > 0;
}

QCoro::Task<> NavigatorSessionEndHost::showSessionDialog(QString title, QString message)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !m_makeDialog)
        co_return;
    QPointer<QWidget> dialog = m_makeDialog(title, message);
    QPointer<QPushButton> signIn = dialog->findChild<QPushButton *>(QStringLiteral("sessionEndSignIn"));
    DialogOptions options;
    options.barrierDismissible = false;
    options.blocksBack = true;
    navigator->openDialog(dialog, options, QStringLiteral("session-end"));
    // The dialog says why; a notice of the same text under it would say it twice.
    QPointer<ScaffoldMessenger> messenger = scaffoldMessengerKey.currentState();
    if (messenger)
        messenger->setMutedText(message);
    // Completes on the button, or when the dialog goes away with its route.
    Completer<bool> closed;
    // The completed value is not read: both signals serve only to end the wait below.
    QObject::connect(signIn, &QPushButton::clicked, [closed] { closed.complete(true); });
    QObject::connect(dialog, &QObject::destroyed, [closed] { closed.complete(false); });
    auto waiting = closed.future();
    co_await std::move(waiting);
    // The messenger, the dialog or the navigator may have gone during the wait, so each is checked
    // again before use.
    if (messenger)
        messenger->setMutedText(QString());
    if (dialog && Navigator::instance())
        Navigator::instance()->closeDialog(dialog);
}

void NavigatorSessionEndHost::replaceAllWithSplash()
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !m_makeSplash)
        return;
    if (QWidget *splash = m_makeSplash())
        navigator->replaceAll(splash, QStringLiteral("/"));
}
