#pragma once

#include "app/screen/common/screen_stand_in.h"

#include <functional>

// The phone chat hub: "Live chat" (segment 0) and "Doubts & replies" (segment 1).
class ChatHubScreen : public ScreenStandIn
{
    Q_OBJECT
public:
    explicit ChatHubScreen(
        int initialSegment = 0, std::function<void()> onRefreshUnread = {}, QWidget *parent = nullptr);
    const int initialSegment;
    const std::function<void()> onRefreshUnread;
};
