#include "app/screen/download/download_stand_in.h"

DownloadVideo::DownloadVideo(bool showBack, QWidget *parent)
    : ScreenStandIn(QStringLiteral("DownloadVideo"), QStringLiteral("Downloads"), parent)
    , showBackButton(showBack)
{ }
