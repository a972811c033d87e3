/*
 * Answers the channel's enable and disable calls by setting the window's display affinity,
 * completing the result once on every path; a missing window or a refused request is reported as
 * success carrying false, not as an error.
 */
#include "screen_protection.h"

#include "win32_window.h"

void HandleScreenProtectionCall(const Win32Window *window, const engine::MethodCall &call,
                                std::unique_ptr<engine::MethodResult> result, DisplayAffinitySetter setAffinity)
{
    // The handle is looked up at each call so the answer concerns the window as it is now.
    const native::NativeHandle handle = window ? window->NativeHandle() : 0;
    if (call.method == QLatin1String("enable")) {
        if (handle == 0) {
            result->success(false);
            return;
        }
        if (setAffinity(handle, native::DisplayAffinity::ExcludeFromCapture)) {
            result->success(true);
            return;
        }
        // Second choice when exclusion is refused. A setter that accepts only None, as the Linux
        // one does, refuses this too, and the caller gets false.
        result->success(setAffinity(handle, native::DisplayAffinity::Monitor));
        return;
    }
    if (call.method == QLatin1String("disable")) {
        if (handle == 0) {
            result->success(false);
            return;
        }
        result->success(setAffinity(handle, native::DisplayAffinity::None));
        return;
    }
    result->notImplemented();
}
