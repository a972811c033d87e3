#pragma once

#include "app/screen/common/screen_stand_in.h"

#include <functional>

// The phone "Doubts & replies" list of support threads.
class ChatScreen : public ScreenStandIn
{
    Q_OBJECT
public:
    explicit ChatScreen(bool embedded = false, std::function<void()> onUnreadRefresh = {}, QWidget *parent = nullptr);
    const bool embedded;
    const std::function<void()> onUnreadRefresh;
};

// One doubt thread.
class DoubtThreadScreen : public ScreenStandIn
{
    Q_OBJECT
public:
    DoubtThreadScreen(qint64 refId, QString doubtType, QString title, QWidget *parent = nullptr);
    const qint64 refId;
    const QString doubtType;
    const QString title;
};

// The phone community screen (channels and posts).
class CommunityScreen : public ScreenStandIn
{
    Q_OBJECT
public:
    explicit CommunityScreen(QWidget *parent = nullptr);
};

// One community post with its comments.
class CommunityPostDetailScreen : public ScreenStandIn
{
    Q_OBJECT
public:
    explicit CommunityPostDetailScreen(qint64 postId, QWidget *parent = nullptr);
    const qint64 postId;
};
