#pragma once

#include <QWidget>

#include <functional>

// The Account page of the shell (index 10): the profile, its edit form and photo, sign-in details,
// the app's version card and help.
class DesktopProfilePage : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopProfilePage(std::function<void()> signOut, QWidget *parent = nullptr);

private:
    std::function<void()> m_signOut;
};
