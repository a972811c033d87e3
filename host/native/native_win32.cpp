// Windows implementation of the host's system calls. Built into the Windows program; on other
// systems it is only compiled for a syntax check against the real Windows headers.

#include "dpi.h"
#include "native.h"

#ifndef WINVER
#define WINVER 0x0A00
#endif
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <dwmapi.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <io.h>
#include <iostream>

#ifndef WDA_EXCLUDEFROMCAPTURE
#define WDA_EXCLUDEFROMCAPTURE 0x00000011
#endif
// werapi.h's flag for reports without the heap; its function is looked up in kernel32 instead of
// declared by that header, which not every SDK can include on its own.
#ifndef WER_FAULT_REPORTING_FLAG_NOHEAP
#define WER_FAULT_REPORTING_FLAG_NOHEAP 1
#endif
// Older SDK headers do not name the dark title bar attribute.
#ifndef DWMWA_USE_IMMERSIVE_DARK_MODE
#define DWMWA_USE_IMMERSIVE_DARK_MODE 20
#endif

namespace native {
namespace {

constexpr const wchar_t *kThemeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t *kThemeValue = L"AppsUseLightTheme";

void attachDebugConsole()
{
    if (!::AllocConsole())
        return;
    if (!std::freopen("CONOUT$", "w", stdout))
        _dup2(_fileno(stdout), 1);
    // On failure errors go where output goes.
    if (!std::freopen("CONOUT$", "w", stderr))
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

std::string utf16ToUtf8(const wchar_t *text)
{
    if (text == nullptr)
        return {};
    const int needed = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr) - 1;
    if (needed <= 0)
        return {};
    std::string result;
    result.resize(static_cast<std::size_t>(needed));
    const int units = static_cast<int>(wcslen(text));
    const int converted =
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, result.data(), needed, nullptr, nullptr);
    if (converted == 0)
        return {};
    return result;
}

HWND toHwnd(NativeHandle window)
{
    return reinterpret_cast<HWND>(window);
}

// An exception nothing handled ends the process at once, with the exception's code: the system's
// error reporting, which would write a dump of the whole memory, is never reached. Not called while
// a debugger is attached; the debugger sees the exception instead.
LONG WINAPI endWithoutReport(EXCEPTION_POINTERS *exception)
{
    const UINT code = exception && exception->ExceptionRecord ? exception->ExceptionRecord->ExceptionCode : 1;
    ::TerminateProcess(::GetCurrentProcess(), code);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void attachConsole()
{
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent())
        attachDebugConsole();
}

void initializeCom()
{
    (void)::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void uninitializeCom()
{
    ::CoUninitialize();
}

std::vector<std::string> commandLineArgumentsUtf8(int, char **)
{
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t **split = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (split == nullptr)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(utf16ToUtf8(split[i]));
    ::LocalFree(split);
    return arguments;
}

bool setWindowDisplayAffinity(NativeHandle window, DisplayAffinity affinity)
{
    if (window == 0)
        return false;
    return ::SetWindowDisplayAffinity(toHwnd(window), static_cast<DWORD>(affinity)) != 0;
}

void applySystemTheme(NativeHandle window)
{
    if (window == 0)
        return;
    DWORD light = 1;
    DWORD size = sizeof(light);
    if (::RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kThemeValue, RRF_RT_REG_DWORD, nullptr, &light, &size)
        != ERROR_SUCCESS)
        return;
    const BOOL dark = light == 0 ? TRUE : FALSE;
    ::DwmSetWindowAttribute(toHwnd(window), DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, sizeof(dark));
}

void limitAllocatorArenas()
{
    // The system heap needs no setting.
}

void suppressCrashDumps()
{
    // No fault dialog, and no report for the exceptions that reach the top unhandled.
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    ::SetUnhandledExceptionFilter(endWithoutReport);
    // Faults that skip the filter (fail-fast ends) are still reported: without the heap, where the
    // token lives.
    using SetReportFlags = HRESULT(WINAPI *)(DWORD);
    if (const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll")) {
        // Through void (*)(): the one function pointer type any other may be cast from.
        if (const auto set = reinterpret_cast<SetReportFlags>(
                reinterpret_cast<void (*)()>(::GetProcAddress(kernel, "WerSetFlags"))))
            (void)set(WER_FAULT_REPORTING_FLAG_NOHEAP);
    }
}

// Minimum tracking size of the window at its monitor's DPI (WM_GETMINMAXINFO).
void applyMinimumTrackSize(NativeHandle window, MINMAXINFO *info)
{
    const PhysicalSize minimum = minimumTrackSize(::GetDpiForWindow(toHwnd(window)));
    info->ptMinTrackSize.x = minimum.width;
    info->ptMinTrackSize.y = minimum.height;
}

// Initial outer rectangle at the DPI of the monitor nearest to the origin.
PhysicalRect initialRectNear(int x, int y, int width, int height, unsigned (*monitorDpi)(HMONITOR))
{
    const HMONITOR monitor = ::MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST);
    return initialWindowRect(x, y, width, height, monitorDpi(monitor));
}

} // namespace native
