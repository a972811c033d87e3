#pragma once

#include "shell_fixture.h"

#include <QSize>
#include <QString>
#include <QWidget>

// The phone layout at 375 x 812 against the recording fake: the root dressed with the app's style
// sheet, no stored token, the start-up loads answered (the signed-in root can open).
struct PhoneAuthFixture : ShellFixture {
    explicit PhoneAuthFixture(QSize window = QSize(375, 812), bool dark = false);
    ~PhoneAuthFixture();

    // Replaces the stack with a page and waits until it is shown.
    void open(QWidget *page, const QString &name);
    QString route() const { return nav->currentRouteName(); }
    template <typename T> T *page() const { return qobject_cast<T *>(nav->currentPage()); }
    // Saves a picture of the window for a look by eye (KESTOVAR_GRAB_DIR); true when unset.
    bool grab(const QString &name);
    // A user record as the code reply carries it, secrets included.
    static Json userRecord(const QString &photo, const QString &state = QStringLiteral("active"));

    QSize previousScreen;
};
