#pragma once

#include "engine/method_channel.h"
#include "native/native.h"

#include <memory>

class Win32Window;

inline constexpr const char *kScreenProtectionChannel = "kestovar/screen_protection";

using DisplayAffinitySetter = bool (*)(native::NativeHandle, native::DisplayAffinity);

// Answers "enable" and "disable" on the screen-protection channel for the given window; other
// method names get the not-implemented reply. Every call is completed at once, never with an error.
void HandleScreenProtectionCall(const Win32Window *window, const engine::MethodCall &call,
                                std::unique_ptr<engine::MethodResult> result,
                                DisplayAffinitySetter setAffinity = &native::setWindowDisplayAffinity);
