#pragma once

#include "app/screen/common/screen_stand_in.h"

// The phone downloads page: the saved lessons and files of the offline library.
class DownloadVideo : public ScreenStandIn
{
    Q_OBJECT
public:
    explicit DownloadVideo(bool showBackButton = true, QWidget *parent = nullptr);
    const bool showBackButton;
};
