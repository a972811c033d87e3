/*
 * Passes the community screens' names and captions to ScreenStandIn; a post's caption carries its
 * id, so 42 gives "Post 42".
 */
#include "app/screen/messaging/messaging_stand_in.h"

CommunityScreen::CommunityScreen(QWidget *parent)
    : ScreenStandIn(QStringLiteral("CommunityScreen"), QStringLiteral("Community"), parent)
{ }

CommunityPostDetailScreen::CommunityPostDetailScreen(qint64 id, QWidget *parent)
    : ScreenStandIn(QStringLiteral("CommunityPostDetailScreen"), QStringLiteral("Post %1").arg(id), parent)
    , postId(id)
{ }
