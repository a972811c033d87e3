#include "app/restapi/api_leaderboard_load.h"

#include "app/restapi/api_services_requests.h"
#include "app/restapi/api_url.h"
#include "app/restapi/replies/api_replies.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "app/restapi/token_source.h"
#include "platform/json/json_values.h"

namespace ApiLeaderboards {

namespace {

// A board whose ranked rows are not a list of records (an object in place of the list, a row that is
// a number): a reply of the wrong shape, never a board with no rows yet.
bool hasUnreadableRows(const Json &board)
{
    const Json &rows = JsonRecord::field(board, "leaderboard");
    if (rows.is_null())
        return false;
    if (!rows.is_array())
        return true;
    for (const Json &row : rows) {
        if (!row.is_object())
            return true;
    }
    return false;
}

QCoro::Task<LeaderboardLoad> load(const char *path, qint64 packageId)
{
    LeaderboardLoad load;
    try {
        // Signed out there is no board to ask for: nothing failed, nothing is ranked.
        auto tokenRead = TokenSource::readOrNone();
        const auto token = co_await std::move(tokenRead);
        if (!token)
            co_return load;
        auto request = ApiServicesRequests::postWithToken(ApiUrl::endpoint(path), ApiServicesRequests::packageBody(packageId));
        const EnvelopeReply reply = co_await std::move(request);
        const Json &envelope = reply.decodeBody();
        load.failure = LoadReplies::failure(envelope);
        if (!load.failure) {
            load.board = ApiReplies::dataMap(envelope);
            // A board the page cannot read is no empty board.
            if ((!load.board && ReplyRules::statusCodeIs200(envelope) && !JsonRecord::field(envelope, "data").is_null())
                || (load.board && hasUnreadableRows(*load.board))) {
                load.board.reset();
                load.failure = LoadReplies::unreadableText();
            }
        }
    } catch (const std::exception &) {
        load.failure = LoadReplies::unreadableText();
    }
    co_return load;
}

} // namespace

QCoro::Task<LeaderboardLoad> testSeries(qint64 testPackageId)
{
    return load(ApiPath::leaderboardTestSeries, testPackageId);
}

QCoro::Task<LeaderboardLoad> course(qint64 packageId)
{
    return load(ApiPath::leaderboardCourse, packageId);
}

} // namespace ApiLeaderboards
