/*
 * Builds Login by passing two fixed texts to ScreenStandIn.
 */
#include "app/screen/auth/auth_stand_in.h"

Login::Login(QWidget *parent)
    : ScreenStandIn(QStringLiteral("Login"), QStringLiteral("Sign in"), parent)
{ }
