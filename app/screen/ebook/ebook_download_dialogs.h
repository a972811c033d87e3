#pragma once

#include "app/controller/ebook_controller.h"

#include <memory>

// The e-book download as the root view shows it: the "Downloading PDF..." dialog, the success
// dialog and the failure snack bar. Without a root view (no navigator) nothing is shown.
std::shared_ptr<EbookDownloadPresenter> makeEbookDownloadDialogs();
