#pragma once

#include "app/screen/common/screen_stand_in.h"

#include <functional>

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
