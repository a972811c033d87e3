// Linux has no capture exclusion on X11 or Wayland, no COM and no console to attach: the calls
// answer what they can, and the window manager draws the title bar.

#include "native.h"
#include "utf8.h"

#include <malloc.h>
#include <sys/resource.h>

namespace native {

void attachConsole()
{
    // The standard streams are inherited from whoever started the program.
}

void initializeCom() {}

void uninitializeCom() {}

std::vector<std::string> commandLineArgumentsUtf8(int argc, char **argv)
{
    std::vector<std::string> arguments;
    if (argc <= 1 || argv == nullptr)
        return arguments;
    arguments.reserve(static_cast<std::size_t>(argc - 1));
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i] ? std::string_view(argv[i]) : std::string_view();
        arguments.emplace_back(isValidUtf8(argument) ? std::string(argument) : std::string());
    }
    return arguments;
}

bool setWindowDisplayAffinity(NativeHandle window, DisplayAffinity affinity)
{
    if (window == 0)
        return false;
    // Every window here is capturable already; only the request for that succeeds.
    return affinity == DisplayAffinity::None;
}

void applySystemTheme(NativeHandle) {}

void limitAllocatorArenas()
{
#ifdef M_ARENA_MAX
    // glibc gives every thread that allocates an arena of its own (up to eight per core); a dozen
    // pool and network threads each held 0.6-1.9 MiB that way at idle. Two keep the window's thread
    // and one shared by the workers apart.
    mallopt(M_ARENA_MAX, 2);
#endif
}

void suppressCrashDumps()
{
    // Only the soft limit: the hard one stays, so a developer's shell can raise it again for a child
    // it starts by hand. PR_SET_DUMPABLE is left alone, since it would also keep debuggers out.
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_CORE, &limit) != 0)
        return;
    limit.rlim_cur = 0;
    ::setrlimit(RLIMIT_CORE, &limit);
}

} // namespace native
