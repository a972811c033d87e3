#include "app/restapi/navigator_session_end_host.h"

#include "platform/async/completer.h"
#include "platform/state/navigator.h"
#include "platform/state/scaffold_messenger.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

NavigatorSessionEndHost::NavigatorSessionEndHost(std::function<QWidget *()> makeSplash, DialogFactory makeDialog)
    : m_makeSplash(std::move(makeSplash))
    , m_makeDialog(makeDialog ? std::move(makeDialog) : DialogFactory(&NavigatorSessionEndHost::buildDialog))
{ }

bool NavigatorSessionEndHost::isScreenShowing() const
{
    Navigator *navigator = Navigator::instance();
    return navigator && navigator->depth() > 0;
}

QWidget *NavigatorSessionEndHost::buildDialog(const QString &title, const QString &message)
{
    auto *dialog = new QFrame;
    dialog->setObjectName(QStringLiteral("sessionEndDialog"));
    dialog->setAccessibleName(title);
    // The theme's surface colour, no tint.
    dialog->setAutoFillBackground(true);
    dialog->setBackgroundRole(QPalette::Base);
    dialog->setMaximumWidth(420);

    auto *titleLabel = new QLabel(title, dialog);
    titleLabel->setObjectName(QStringLiteral("sessionEndTitle"));
    titleLabel->setAccessibleName(title);
    QFont titleFont = titleLabel->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleLabel->setFont(titleFont);

    auto *messageLabel = new QLabel(message, dialog);
    messageLabel->setObjectName(QStringLiteral("sessionEndMessage"));
    messageLabel->setAccessibleName(message);
    messageLabel->setWordWrap(true);

    auto *signIn = new QPushButton(QStringLiteral("Sign in"), dialog);
    signIn->setObjectName(QStringLiteral("sessionEndSignIn"));
    signIn->setAccessibleName(QStringLiteral("Sign in"));
    signIn->setFlat(true);
    signIn->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(signIn);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(titleLabel);
    layout->addWidget(messageLabel);
    layout->addLayout(buttons);
    return dialog;
}

QCoro::Task<> NavigatorSessionEndHost::showSessionDialog(QString title, QString message)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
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
    QObject::connect(signIn, &QPushButton::clicked, [closed] { closed.complete(true); });
    QObject::connect(dialog, &QObject::destroyed, [closed] { closed.complete(false); });
    auto waiting = closed.future();
    co_await std::move(waiting);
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
