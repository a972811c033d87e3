#include "app/desktop/auth/sign_in_completion.h"

#include "app/context/app_routes.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/services/secure_storage_service.h"
#include "platform/state/navigator.h"

QCoro::Task<bool> completeSignIn(QString token, QPointer<UserController> user, SignInEnd end)
{
    auto saving = SecureStorageService::saveToken(token, end.keepSignedIn);
    co_await std::move(saving);
    if (end.tokenStored) {
        auto step = end.tokenStored();
        co_await std::move(step);
    }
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
    if (QWidget *shell = navigator ? AppRoutes::build(QStringLiteral("/DesktopShell")) : nullptr)
        navigator->replaceAll(shell, QStringLiteral("/DesktopShell"));
    co_return true;
}
