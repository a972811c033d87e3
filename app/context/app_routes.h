#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

class QWidget;

// Pages a lower folder opens without including them: a notification tap opening a chat, a
// controller returning to the phone profile, the shell going back to the splash, a phone screen
// reaching the desktop shell. The app installs the builder at start-up; a name is the page's route
// name ("ChatScreen", "/DesktopShell", "/" for the splash) and the arguments its values by name.
namespace AppRoutes {

using Builder = std::function<QWidget *(const QString &name, const QVariantMap &arguments)>;
void setBuilder(Builder builder);

// The page of the named route; null when no builder is installed or it does not know the name.
QWidget *build(const QString &name, const QVariantMap &arguments = {});

} // namespace AppRoutes
