/*
 * Serves single community posts and takes comments on them, from a table built once at install.
 * Each feed post is merged with its details and stored by id; both handlers hold the table through
 * a shared pointer and only read it. A comment is therefore checked and acknowledged, but nothing
 * is kept of it.
 */
#include "sample_community_posts.h"

#include "sample_academy.h"

#include <QHash>

#include <memory>

namespace {

Json envelope(const Json &data, const QString &message, int status)
{
    return Json { { "status", status == 200 }, { "status_code", status }, { "message", toStdString(message) },
        { "data", data } };
}

RouteResponse refuse(int status, const QString &message)
{
    return RouteResponse::json(envelope(Json::object(), message, status), status);
}

// An id may arrive as a number or as text. Anything else, including text that is not a number,
// becomes 0.
qint64 idOf(const Json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_string())
        return toQString(value.get<std::string>()).trimmed().toLongLong();
    return 0;
}

struct Posts {
    QHash<qint64, Json> byId; // the feed's post with its details laid over it
};

} // namespace

void SampleCommunityPosts::install(SampleAcademy &academy, const Json &feed, const Json &details)
{
    auto posts = std::make_shared<Posts>();
    const Json extra = details.value("posts", Json::object());
    for (Json post : feed.value("posts", Json::array())) {
        const qint64 id = idOf(post.value("id", Json()));
        // The details are keyed by the id as text. On a shared key they replace the feed's value,
        // and a post without details stays as the feed has it.
        if (const auto found = extra.find(std::to_string(id)); found != extra.end() && found->is_object())
            post.update(*found);
        posts->byId.insert(id, post);
    }

    academy.m_server->routePrefix("GET", QStringLiteral("/api/community/posts/"),
        [&academy, posts](const RouteRequest &r) {
            // This route is registered on the server itself, so the handler checks the token
            // before it looks at the path.
            if (!academy.hasValidToken(r))
                return refuse(401, QStringLiteral("Your session has expired. Please sign in again."));
            const QString id = r.path.mid(QStringLiteral("/api/community/posts/").size());
            bool number = false;
            const qint64 postId = id.toLongLong(&number);
            const auto found = posts->byId.constFind(postId);
            // A failed conversion also yields 0, so the flag keeps text such as "abc" from
            // matching a post stored under id 0.
            if (!number || found == posts->byId.constEnd())
                return refuse(404, QStringLiteral("This post has been removed."));
            return RouteResponse::json(envelope(*found, QStringLiteral("Post"), 200));
        });

    academy.api("POST", QStringLiteral("community/comments"), true, [posts](const RouteRequest &r) {
        const Json body = r.jsonObject();
        const auto found = posts->byId.constFind(idOf(body.value("post_id", Json())));
        if (found == posts->byId.constEnd())
            return refuse(404, QStringLiteral("This post has been removed."));
        // A post that does not say whether it allows comments counts as closed.
        if (!found->value("allow_comments", false))
            return refuse(422, QStringLiteral("Comments are closed for this post."));
        const Json comment = body.value("comment", Json());
        // Text of spaces alone is refused like a missing comment.
        if (!comment.is_string() || toQString(comment.get<std::string>()).trimmed().isEmpty())
            return refuse(422, QStringLiteral("The comment field is required."));
        return RouteResponse::json(envelope(Json::object(),
            QStringLiteral("Thanks! Your comment will appear once the academy approves it."), 200));
    });
}
