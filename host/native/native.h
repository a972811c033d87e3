#pragma once

// The host's calls into the operating system. Implemented once per system; no toolkit headers here
// so the Windows implementation compiles on its own.

#include <cstdint>
#include <string>
#include <vector>

namespace native {

using NativeHandle = std::uintptr_t; // the top-level window's handle; 0 is none

enum class DisplayAffinity : std::uint32_t {
    None = 0x00,
    Monitor = 0x01,
    ExcludeFromCapture = 0x11,
};

// Attaches to the parent's console; opens a new one only when a debugger is present.
void attachConsole();

void initializeCom();
void uninitializeCom();

// The program's arguments after its name, as UTF-8. An argument that cannot be converted keeps
// its place as an empty string. argc/argv are used where the system has no better source.
std::vector<std::string> commandLineArgumentsUtf8(int argc, char **argv);

// Sets how the window appears in captures. False when the system refuses or there is no window.
bool setWindowDisplayAffinity(NativeHandle window, DisplayAffinity affinity);

// Makes the title bar follow the user's light or dark app mode, where the system allows it.
void applySystemTheme(NativeHandle window);

// Called first thing in main, before any thread starts: keeps the C library's allocator from giving
// each worker thread an allocation arena of its own. Nothing where the allocator needs no setting.
void limitAllocatorArenas();

// Keeps this process from leaving an image of its memory (which holds the sign-in token) on disk when
// it crashes: the core file size limit drops to 0, which the processes it starts (the web engine's
// helpers) inherit; on Windows the system's error reporting takes no dump of it. Debuggers and
// profilers can still attach. Called first thing in main unless KESTOVAR_ALLOW_CORE_DUMPS=1.
void suppressCrashDumps();

} // namespace native
