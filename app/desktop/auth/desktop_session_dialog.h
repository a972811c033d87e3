#pragma once

#include <QString>

class QWidget;

// The session-end dialog in the desktop look: the title, the message and one "Sign in" text button
// (object name "sessionEndSignIn"), wide enough for a sentence per line.
QWidget *desktopSessionDialog(const QString &title, const QString &message);
