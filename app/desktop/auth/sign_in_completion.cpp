/*
 * Finishes a sign-in as one coroutine: store the token, run the caller's tokenStored step, refresh
 * the profile, then replace the navigation stack with the shell. The caller steers it through
 * SignInEnd, of which shown must be set because it is called without a test, while tokenStored and
 * leaving may be empty. A separate function puts up the notice for a token that could not be
 * stored.
 */
#include "app/desktop/auth/sign_in_completion.h"

#include "app/context/app_routes.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/services/secure_storage_service.h"
#include "app/widget/notices.h"
#include "app/theme/lms_theme.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/scaffold_messenger.h"
#include "platform/storage/secure_store.h"

#include <QDebug>

void showSignInNotSaved()
{
    // With no messenger to show it, the notice is dropped silently.
    ScaffoldMessenger *messenger = scaffoldMessengerKey.currentState();
    if (!messenger)
        return;
    const LmsThemeData &theme = LmsTheme::active();
    SnackBarSpec details;
    details.title = QStringLiteral("Sign-in not saved");
    details.text = QStringLiteral("Your sign-in could not be saved because the system keyring is locked or "
                                  "unavailable. Unlock your keyring and sign in again, or untick "
                                  "\u201CKeep me signed in\u201D to stay signed in until you close the app.");
    details.background = QColor::fromRgba(Notices::errorColor);
    details.textColor = theme.snackBarText;
    details.font = theme.bodyMedium.font();
    details.radius = theme.snackBarRadius;
    details.maxWidth = 640;
    // A notice with an action stays until the student acts on it.
    details.actionLabel = QStringLiteral("OK");
    messenger->hideCurrentSnackBar();
    messenger->showSnackBar(details);
}

QCoro::Task<bool> completeSignIn(QString token, QPointer<UserController> user, SignInEnd end)
{
    try {
        auto saving = SecureStorageService::saveToken(token, end.keepSignedIn);
        co_await std::move(saving);
    } catch (const SecureStoreError &error) {
        qDebug().noquote() << "[SignIn] the token could not be stored: " + QString::fromUtf8(error.what());
        // Only a SecureStoreError is translated; the throw ends the flow here, so none of the
        // caller's steps run.
        throw SignInNotSavedError(error.what());
    }
    if (end.tokenStored) {
        auto step = end.tokenStored();
        co_await std::move(step);
    }
    // A flow that goes on by itself ends here, before the profile refresh.
    if (!end.openShell)
        co_return end.shown();
    if (user) {
        auto refresh = user->fetchProfile(true);
        co_await std::move(refresh);
    }
    if (!end.shown())
        co_return false;
    if (end.leaving)
        end.leaving();
    // The shell is above the sign-in screens: it is reached by its route name.
    Navigator *navigator = Navigator::instance();
    // The shell is built only when there is a navigator to take it.
    if (QWidget *shell = navigator ? AppRoutes::build(QStringLiteral("/DesktopShell")) : nullptr)
        navigator->replaceAll(shell, QStringLiteral("/DesktopShell"));
    co_return true;
}
