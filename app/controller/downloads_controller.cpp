/*
 * Sorts download states into groups, names them for display, and reaches the app's downloads
 * controller through an installed lookup function. The lookup runs on every find, so its answer is
 * not cached here.
 */
#include "app/controller/downloads_controller.h"

namespace {

DownloadsController::Lookup &lookup()
{
    static DownloadsController::Lookup installed;
    return installed;
}

} // namespace

bool DownloadTaskView::isActive(DownloadTaskState state)
{
    return state == DownloadTaskState::queued || state == DownloadTaskState::running
        || state == DownloadTaskState::paused;
}

// undefined counts as an issue, while complete is in neither group: three states are active, three
// are issues, one is finished.
bool DownloadTaskView::isIssue(DownloadTaskState state)
{
    return state == DownloadTaskState::failed || state == DownloadTaskState::cancelled
        || state == DownloadTaskState::undefined;
}

QString DownloadTaskView::label(DownloadTaskState state)
{
    switch (state) {
    case DownloadTaskState::undefined:
        return QStringLiteral("Unknown");
    case DownloadTaskState::queued:
        return QStringLiteral("Waiting");
    case DownloadTaskState::running:
        return QStringLiteral("Downloading");
    case DownloadTaskState::complete:
        return QStringLiteral("Completed");
    case DownloadTaskState::failed:
        return QStringLiteral("Failed");
    case DownloadTaskState::cancelled:
        return QStringLiteral("Cancelled");
    case DownloadTaskState::paused:
        return QStringLiteral("Paused");
    }
    // Reached only by a value outside the enumerators, such as 7 cast from an integer code.
    return QStringLiteral("Unknown");
}

void DownloadsController::install(Lookup lookupFn)
{
    lookup() = std::move(lookupFn);
}

DownloadsController *DownloadsController::find()
{
    const Lookup &installed = lookup();
    return installed ? installed() : nullptr;
}
