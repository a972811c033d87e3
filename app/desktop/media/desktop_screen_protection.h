#pragma once

#include "app/context/host_channel.h"

#include <QCoroTask>

#include <stdexcept>

// An answer on the screen-protection channel that the client cannot read.
class ScreenProtectionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Asks the host to keep the window out of screen captures, or to allow them again. Both answer
// false when the host cannot (no window, no handler, a platform error).
class DesktopScreenProtection
{
public:
    static constexpr const char *channelName = "kestovar/screen_protection";

    static QCoro::Task<bool> enable();
    static QCoro::Task<bool> disable();

    // The same against a given messenger (the app's own engine by default).
    static QCoro::Task<bool> call(engine::BinaryMessenger *messenger, QString method);
};
