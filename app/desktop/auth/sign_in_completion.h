#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <stdexcept>

class UserController;

// What a sign-in flow does between the steps of its end.
struct SignInEnd {
    // Asked after each wait: false once the screen or dialog that signed in is gone.
    std::function<bool()> shown;
    // Runs once the token is stored (the sign-in screen closes its progress dialog here).
    std::function<QCoro::Task<>()> tokenStored;
    // Runs just before the shell opens (a dialog closes itself here).
    std::function<void()> leaving;
    // False where the flow goes on after the token (the reset dialog asks for the new password).
    bool openShell = true;
    // False when the student unticked "keep me signed in": the token serves this run only.
    bool keepSignedIn = true;
};

// The backend accepted the sign-in but the keyring would not store the token (locked, refused): the
// student stays on the sign-in screen, signed out.
class SignInNotSavedError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Says on screen, until the student dismisses it, that the sign-in could not be saved and what to do.
void showSignInNotSaved();

// The end of every successful sign-in (password, OTP, reset): stores the token, then refreshes the
// student's profile and replaces the whole stack with the desktop shell unless the caller is gone.
// Answers whether the caller was still shown at the end. Throws SignInNotSavedError when the token
// could not be stored.
QCoro::Task<bool> completeSignIn(QString token, QPointer<UserController> user, SignInEnd end);
