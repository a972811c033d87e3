/*
 * Serves course reviews, doubt threads and community channels from a fixture plus what the student
 * adds while the server runs. The handlers share one `State`, in which reviews and threads are
 * filed under the same "<ref_id>|<type>" key. No timer is involved in the academy's answers:
 * sending a doubt only stores it, and reading the thread later adds the replies that have fallen
 * due. Handlers change copies of the fixture's entries, so the fixture itself stays as it was
 * installed.
 */
#include "sample_community.h"

#include "sample_academy.h"

#include <QDateTime>
#include <QHash>
#include <QMap>

#include <memory>

namespace {

// The body's `status` flag is true for 200 alone, so it follows from the code and cannot disagree
// with it.
Json envelope(const Json &data, const QString &message, int status = 200)
{
    return Json { { "status", status == 200 }, { "status_code", status }, { "message", toStdString(message) },
        { "data", data } };
}

RouteResponse ok(const Json &data, const QString &message)
{
    return RouteResponse::json(envelope(data, message));
}

RouteResponse refuse(int status, const QString &message)
{
    return RouteResponse::json(envelope(Json::object(), message, status), status);
}

// Accepts 12 and " 12 " alike, which matters because ids from a multipart form arrive as text.
// Anything missing or unreadable becomes 0.
qint64 numberOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return 0;
    if (found->is_number_integer())
        return found->get<qint64>();
    if (found->is_string())
        return toQString(found->get<std::string>()).trimmed().toLongLong();
    return 0;
}

// Trims, so text made only of spaces counts as empty and fails the required-field checks. Numbers
// are not converted and give empty text.
QString textOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? toQString(found->get<std::string>()).trimmed() : QString();
}

std::string stamp(const QDateTime &at)
{
    return toStdString(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// One entry of a doubt thread. Sender 1 is the academy; any other id counts as the student.
struct DoubtMessage {
    int senderId = 0;
    QString text;
    QDateTime at;
};

struct State {
    Json fixture;
    // "<ref_id>|<type>" -> the student's own review, as the backend lists it.
    QHash<QString, Json> ownReviews;
    // Filled lazily by `thread()`, so a key is absent until its thread is first read or written
    // to.
    QHash<QString, QList<DoubtMessage>> threads;
    // Counted across all threads, so the replies rotate over the whole server rather than starting
    // anew in each thread.
    int answersGiven = 0;
    QHash<qint64, bool> joined; // channel id -> joined

    static QString key(const Json &body)
    {
        // Since `numberOf` reads both forms, ref_id 12 and "12" lead to the same review and
        // thread.
        return QString::number(numberOf(body, "ref_id")) + '|' + textOf(body, "type");
    }

    // The academy's answers that are due by now, each a few seconds after the student's message.
    void answerDue(QList<DoubtMessage> &thread)
    {
        const QDateTime now = QDateTime::currentDateTime();
        const Json replies = fixture.value("doubt_replies", Json::array());
        // The size is read again on each pass because the list grows inside the loop. An inserted
        // answer is visited next and skipped as the academy's own.
        for (int index = 0; index < thread.size(); ++index) {
            // A copy, since the insertion below may move the list's elements.
            const DoubtMessage message = thread[index];
            if (message.senderId == 1)
                continue;
            // A message counts as answered when the academy's entry directly follows it, so
            // answers must be inserted right behind their question. With the 4 s delay, messages
            // sent at 0 s and 2 s and read at 5 s get one answer, placed between them; the second
            // falls due at 6 s.
            const bool answered = index + 1 < thread.size() && thread[index + 1].senderId == 1;
            const QDateTime due = message.at.addMSecs(SampleCommunity::answerDelayMs());
            // The test for an empty reply list also keeps the remainder below from dividing by
            // zero.
            if (answered || due > now || replies.empty())
                continue;
            const Json &reply = replies[size_t(answersGiven++) % replies.size()];
            // Dated when it fell due, not when it was read, so a thread opened an hour later still
            // shows an answer after a few seconds.
            thread.insert(index + 1, DoubtMessage { 1, toQString(reply.get<std::string>()), due });
        }
    }

    // Returns the stored list itself, so callers can append to it. The reference should not be
    // kept across a call for another key, which may insert and move the entries.
    QList<DoubtMessage> &thread(const QString &key)
    {
        auto found = threads.find(key);
        if (found != threads.end())
            return *found;
        // A thread starts with the fixture's earlier exchange, dated in the past days.
        QList<DoubtMessage> started;
        // Messages are spaced 47 minutes apart: 47, 94, 141 and so on after this point. Two days
        // hold 2880 minutes, so up to 61 of them stay in the past. A student's message left
        // unanswered at that age is answered on the first read.
        const QDateTime base = QDateTime::currentDateTime().addDays(-2);
        int minutes = 0;
        for (const Json &item : fixture.value("doubt_thread", Json::array())) {
            started.append(DoubtMessage {
                int(numberOf(item, "sender_id")), textOf(item, "message"), base.addSecs(60 * (minutes += 47)) });
        }
        return *threads.insert(key, started);
    }
};

} // namespace

int SampleCommunity::answerDelayMs()
{
    // An unset, non-numeric or negative setting gives 4000 ms. Zero is allowed and makes an answer
    // due at the very next read.
    bool valid = false;
    const int configured = qEnvironmentVariableIntValue("KESTOVAR_SAMPLE_ANSWER_MS", &valid);
    return valid && configured >= 0 ? configured : 4000;
}

void SampleCommunity::install(SampleAcademy &academy, const Json &fixture)
{
    auto state = std::make_shared<State>();
    state->fixture = fixture;
    // This also fixes which channels exist: join and leave refuse an id that is not in this map.
    for (const Json &channel : fixture.value("channels", Json::array()))
        state->joined.insert(numberOf(channel, "id"), channel.value("is_joined", false));

    // Reviews: the academy's approved ones, then the student's own once written.
    academy.api("POST", QStringLiteral("review-get"), true, [state](const RouteRequest &r) {
        const Json body = r.jsonObject();
        Json list = Json::array();
        // The student's own review heads the list, even while it is still pending.
        if (const auto own = state->ownReviews.constFind(State::key(body)); own != state->ownReviews.constEnd())
            list.push_back(*own);
        // Taken by value because each review is relabelled with the requested course, which lets
        // one set of fixture reviews serve every course.
        for (Json review : state->fixture.value("reviews", Json::array())) {
            review["ref_id"] = numberOf(body, "ref_id");
            review["type"] = toStdString(textOf(body, "type"));
            list.push_back(review);
        }
        return ok(list, QStringLiteral("Reviews"));
    });
    academy.api("POST", QStringLiteral("my-review-status"), true, [state](const RouteRequest &r) {
        const auto own = state->ownReviews.constFind(State::key(r.jsonObject()));
        if (own == state->ownReviews.constEnd())
            return ok(Json { { "has_review", false }, { "status", nullptr } }, QStringLiteral("No review yet"));
        return ok(Json { { "has_review", true }, { "status", own->value("status", "Pending") },
                      { "rating", own->value("rating", 0) } },
            QStringLiteral("Review status"));
    });
    academy.api("POST", QStringLiteral("review-add"), true, [state](const RouteRequest &r) {
        const Json body = r.jsonObject();
        const qint64 rating = numberOf(body, "rating");
        const QString text = textOf(body, "review");
        // A missing or unreadable rating was read as 0 and is refused here too.
        if (rating < 1 || rating > 5)
            return refuse(422, QStringLiteral("The rating must be between 1 and 5."));
        if (text.isEmpty())
            return refuse(422, QStringLiteral("The review field is required."));
        const QString key = State::key(body);
        // One review per course and type. No route edits or removes it, so it remains "Pending"
        // until the server stops.
        if (state->ownReviews.contains(key))
            return refuse(422, QStringLiteral("You have already reviewed this course."));
        const QDateTime now = QDateTime::currentDateTime();
        // The id uses the count before insertion: the first review gets 9000, the next 9001. They
        // stay unique because reviews are never removed.
        state->ownReviews.insert(key,
            Json { { "id", 9000 + state->ownReviews.size() }, { "user_id", 1042 },
                { "ref_id", numberOf(body, "ref_id") }, { "type", toStdString(textOf(body, "type")) },
                { "rating", rating }, { "review", toStdString(text) }, { "status", "Pending" },
                { "created_at", stamp(now) }, { "updated_at", stamp(now) },
                { "user", Json { { "id", 1042 }, { "name", "Asha Verma" } } } });
        return ok(Json::object(), QStringLiteral("Thank you! Your review will show once the academy approves it."));
    });

    // Doubt threads: one per course or test series; the academy answers each message a little later.
    academy.api("POST", QStringLiteral("doubts/thread"), true, [state](const RouteRequest &r) {
        QList<DoubtMessage> &thread = state->thread(State::key(r.jsonObject()));
        // Has to run before the list is built, or replies already due would be missing from this
        // read.
        state->answerDue(thread);
        Json messages = Json::array();
        // Ids are positions within this reply, not stored values; an answer inserted between two
        // messages shifts those after it.
        int id = 1;
        for (const DoubtMessage &message : std::as_const(thread)) {
            messages.push_back(Json { { "id", id++ }, { "sender_id", message.senderId == 1 ? 1 : 1042 },
                { "message", toStdString(message.text) }, { "created_at", stamp(message.at) } });
        }
        return ok(Json { { "messages", messages } }, QStringLiteral("Doubt thread"));
    });
    academy.api("POST", QStringLiteral("doubts/send"), true, [state](const RouteRequest &r) {
        Json body = r.jsonObject();
        // A photo comes as a multipart form: its text fields stand for the JSON body.
        for (const FormPart &part : r.formParts())
            if (part.fileName.isEmpty())
                body[toStdString(part.name)] = part.data.toStdString();
        // Parts with a file name were passed over above, so a photo without any text is refused.
        const QString text = textOf(body, "message");
        if (text.isEmpty())
            return refuse(422, QStringLiteral("The message field is required."));
        // Going through `thread()` seeds the earlier exchange first, so a doubt sent before the
        // thread was ever opened still lands at its end.
        state->thread(State::key(body)).append(DoubtMessage { 1042, text, QDateTime::currentDateTime() });
        return ok(Json::object(), QStringLiteral("Doubt sent"));
    });

    // Community: channels with the student's joined flags, posts by channel (all without one).
    academy.api("GET", QStringLiteral("community/channels"), true, [state](const RouteRequest &) {
        Json channels = Json::array();
        for (Json channel : state->fixture.value("channels", Json::array())) {
            channel["is_joined"] = state->joined.value(numberOf(channel, "id"));
            channels.push_back(channel);
        }
        return ok(channels, QStringLiteral("Channels"));
    });
    academy.api("GET", QStringLiteral("community/posts"), true, [state](const RouteRequest &r) {
        const QString wanted = r.queryItem(QStringLiteral("channel_id"));
        Json items = Json::array();
        for (const Json &post : state->fixture.value("posts", Json::array())) {
            // Compared as text, so a filter that names no known channel gives an empty list, not
            // an error. Membership plays no part, and `total` counts the posts returned.
            if (wanted.isEmpty() || QString::number(numberOf(post, "channel_id")) == wanted)
                items.push_back(post);
        }
        return ok(Json { { "items", items }, { "total", items.size() } }, QStringLiteral("Posts"));
    });
    // Builds the handler for either direction, with `join` as the state the student asks for.
    const auto toggle = [state](bool join) {
        return [state, join](const RouteRequest &r) {
            const qint64 id = numberOf(r.jsonObject(), "channel_id");
            // Checked first because `value` returns false for an unknown id, which would make
            // leaving it look like a channel not yet joined.
            if (!state->joined.contains(id))
                return refuse(404, QStringLiteral("Channel not found."));
            // One test covers both refusals: joining when already joined, and leaving when not a
            // member.
            if (state->joined.value(id) == join)
                return refuse(422,
                    join ? QStringLiteral("You have already joined this channel.")
                         : QStringLiteral("You are not a member of this channel."));
            state->joined.insert(id, join);
            return ok(Json::object(),
                join ? QStringLiteral("You joined the channel. New posts will reach you.")
                     : QStringLiteral("Channel muted. You can join again any time."));
        };
    };
    academy.api("POST", QStringLiteral("community/channel/join"), true, toggle(true));
    academy.api("POST", QStringLiteral("community/channel/leave"), true, toggle(false));
}
