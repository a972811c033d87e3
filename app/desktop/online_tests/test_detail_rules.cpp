/*
 * Reads a package reply and a leaderboard into plain structs. The package reader reports ordinary
 * failures as text and throws only for a 200 reply without data, whereas the leaderboard reader
 * never reports a failure and returns what it could find.
 */
#include "app/desktop/online_tests/test_detail_rules.h"

#include "app/restapi/api_envelope.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <initializer_list>
#include <stdexcept>

namespace TestDetailRules {

namespace {

// The first key that is present and not null wins, so the order of the keys is their priority.
QString textOfKeys(const Json &row, std::initializer_list<const char *> keys, const QString &fallback)
{
    for (const char *key : keys) {
        const auto found = row.find(key);
        if (found != row.end() && !found->is_null())
            return jsonTextForm(*found);
    }
    return fallback;
}

} // namespace

PackageRead readPackage(const EnvelopeReply &reply)
{
    const Json &body = reply.decodeBody();
    PackageRead read;
    // Checked before the status code, so a failed load keeps its own words instead of getting the
    // general message below.
    read.failure = LoadReplies::failure(body);
    if (read.failure)
        return read;
    if (!ReplyRules::statusCodeIs200(body)) {
        read.failure = ReplyRules::trimmedMessageOr(body,
            QStringLiteral("This test series could not be loaded. Check your connection and refresh."));
        return read;
    }
    read.package = FreeTestDetailsModel::fromJson(body);
    if (!read.package->data)
        throw RecordReadError("The package reply holds no data.");
    return read;
}

Board readBoard(const std::optional<Json> &board)
{
    Board read;
    if (!board || !board->is_object())
        return read;
    // Read before the list is checked, so the student's rank survives a reply without a
    // leaderboard.
    if (board->contains("my_rank") && !board->at("my_rank").is_null())
        read.ownRank = jsonTextForm(board->at("my_rank"));
    if (!board->contains("leaderboard") || !board->at("leaderboard").is_array())
        return read;
    for (const Json &row : board->at("leaderboard")) {
        if (!row.is_object())
            continue;
        BoardRow shown;
        // An unreadable rank stays unset here, leaving the row's place to stand in for it.
        if (row.contains("rank"))
            shown.rank = parseIntegerText(jsonTextForm(row.at("rank")));
        shown.name = textOfKeys(row, { "name", "user_name" }, QStringLiteral("Student"));
        shown.image = textOfKeys(row, { "profile_image", "profile", "image" }, QString());
        shown.score = textOfKeys(row, { "total_score", "marks" }, QStringLiteral("0"));
        if (row.contains("user_id"))
            shown.userId = jsonTextForm(row.at("user_id"));
        read.rows.append(shown);
        // Tested after adding, so entries skipped above don't count towards the twenty.
        if (read.rows.size() == 20)
            break;
    }
    return read;
}

} // namespace TestDetailRules
