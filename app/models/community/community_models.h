#pragma once

#include "platform/json/json_fwd.h"

#include <QList>
#include <QString>

// Community records, read leniently: no value of an unexpected JSON type fails a row.

struct CommunityChannel {
    qint64 id = 0;
    QString name;
    QString description;
    bool is_joined = false;
    qint64 members_count = 0;
    qint64 posts_count = 0;

    static CommunityChannel fromJson(const Json &json);
};

struct CommunityComment {
    QString comment;
    QString user_name = QStringLiteral("Student"); // only when the key is missing or null
    QString created_at;

    static CommunityComment fromJson(const Json &json);
};

struct CommunityPost {
    qint64 id = 0;
    QString channel_name;
    QString title;
    QString body;
    QString image;
    QString attachment;
    bool allow_comments = false;
    bool is_pinned = false;
    qint64 comments_count = 0;
    QString published_at;
    QList<CommunityComment> comments; // the objects of "comments" when it is a list

    static CommunityPost fromJson(const Json &json);
};
