/*
 * Passes a screen name and a caption to ScreenStandIn: segment 1 gives "Doubts & replies", any
 * other value "Live chat".
 */
#include "app/screen/messaging/chat_hub_stand_in.h"

ChatHubScreen::ChatHubScreen(int segment, std::function<void()> onRefresh, QWidget *parent)
    : ScreenStandIn(QStringLiteral("ChatHubScreen"),
        segment == 1 ? QStringLiteral("Doubts & replies") : QStringLiteral("Live chat"), parent)
    , initialSegment(segment)
    , onRefreshUnread(std::move(onRefresh))
{ }
