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

bool DownloadTaskView::isIssue(DownloadTaskState state)
{
    return state == DownloadTaskState::failed || state == DownloadTaskState::cancelled
        || state == DownloadTaskState::undefined;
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
