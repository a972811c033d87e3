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

// A board whose ranked rows are no list (an object in place of the list): a reply of the wrong shape,
// never a board with no rows yet. Entries of a list that are no rows are skipped where the board is read.
bool hasUnreadableRows(const Json &board)
{
    const Json &rows = JsonRecord::field(board, "leaderboard");
    return !rows.is_null() && !rows.is_array();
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
