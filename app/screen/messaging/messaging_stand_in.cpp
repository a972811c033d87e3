#include "app/screen/messaging/messaging_stand_in.h"

ChatScreen::ChatScreen(bool isEmbedded, std::function<void()> refresh, QWidget *parent)
    : ScreenStandIn(QStringLiteral("ChatScreen"), isEmbedded ? QString() : QStringLiteral("Messages"), parent)
    , embedded(isEmbedded)
    , onUnreadRefresh(std::move(refresh))
{ }

DoubtThreadScreen::DoubtThreadScreen(qint64 reference, QString type, QString threadTitle, QWidget *parent)
    : ScreenStandIn(QStringLiteral("DoubtThreadScreen"), QStringLiteral("%1: %2").arg(type, threadTitle), parent)
    , refId(reference)
    , doubtType(std::move(type))
    , title(std::move(threadTitle))
{ }

CommunityScreen::CommunityScreen(QWidget *parent)
    : ScreenStandIn(QStringLiteral("CommunityScreen"), QStringLiteral("Community"), parent)
{ }

CommunityPostDetailScreen::CommunityPostDetailScreen(qint64 id, QWidget *parent)
    : ScreenStandIn(QStringLiteral("CommunityPostDetailScreen"), QStringLiteral("Post %1").arg(id), parent)
    , postId(id)
{ }
