/*
 * Assembles a dialog panel from a message label and one text button and returns it without showing
 * it or connecting the button, so both are left to the caller.
 */
#include "desktop_session_dialog.h"

#include "app/desktop/kit/desktop_dialog.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/widget/kit/label.h"

#include <QPushButton>

namespace {
constexpr int kTextWidth = 400;
}

QWidget *desktopSessionDialog(const QString &title, const QString &message)
{
    auto *text = new KitLabel(message, DesktopTheme::dialogContent());
    text->setObjectName(QStringLiteral("sessionEndMessage"));
    text->setMaxLines(8);
    // The fixed width makes a long message add lines, up to eight, instead of widening the dialog.
    text->setFixedWidth(kTextWidth);
    auto *signIn = DesktopButtons::make(QStringLiteral("Sign in"), DesktopButtonStyle::themed(DesktopButtonKind::text));
    signIn->setObjectName(QStringLiteral("sessionEndSignIn"));
    signIn->setDefault(true);
    auto *dialog = new DesktopDialogPanel(title, text, { signIn });
    dialog->setObjectName(QStringLiteral("sessionEndDialog"));
    dialog->titleLabel()->setObjectName(QStringLiteral("sessionEndTitle"));
    return dialog;
}
