#include "app/screen/home/chat_unread_feed.h"

namespace {
ChatUnreadFeed *g_feed = nullptr;
}

ChatUnreadFeed *ChatUnreadFeed::instance()
{
    return g_feed;
}

void ChatUnreadFeed::install(ChatUnreadFeed *feed)
{
    g_feed = feed;
}
