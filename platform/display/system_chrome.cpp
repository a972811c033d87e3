/*
 * Keeps the last requested orientations and bar mode in two file-level variables: each setter
 * overwrites its variable, each getter returns it by value, and no window is touched.
 */
#include "platform/display/system_chrome.h"

namespace {

QList<SystemChrome::Orientation> g_orientations = SystemChrome::portrait;
SystemChrome::UiMode g_mode = SystemChrome::UiMode::edgeToEdge;

} // namespace

void SystemChrome::setPreferredOrientations(const QList<Orientation> &orientations)
{
    g_orientations = orientations;
}

void SystemChrome::setEnabledSystemUIMode(UiMode mode)
{
    g_mode = mode;
}

QList<SystemChrome::Orientation> SystemChrome::preferredOrientations()
{
    return g_orientations;
}

SystemChrome::UiMode SystemChrome::systemUIMode()
{
    return g_mode;
}
