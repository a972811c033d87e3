/*
 * Reads a package leaderboard leniently: the ranked rows, the student's own row and the overall
 * totals. The same row reader serves the list and the student's own entry. Scores are kept as text
 * in the form they were sent, so showing them needs no number formatting.
 */
#include "package_leaderboard.h"

#include "app/models/json_value_readers.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

namespace {

using JsonRecord::field;
namespace R = JsonValueReaders;

// The value's own text, "0" when missing or null.
QString asSent(const Json &value)
{
    return value.is_null() ? QStringLiteral("0") : jsonTextForm(value);
}

} // namespace

PackageLeaderboardRow PackageLeaderboardRow::fromJson(const Json &json)
{
    PackageLeaderboardRow r;
    r.rank = R::readInt(field(json, "rank"));
    r.name = R::textOrAbsent(field(json, "name"));
    r.profile_image = R::asString(field(json, "profile_image"));
    r.total_score = asSent(field(json, "total_score"));
    r.tests_attempted = asSent(field(json, "tests_attempted"));
    r.total_tests = asSent(field(json, "total_tests"));
    r.accuracy = asSent(field(json, "accuracy"));
    // The value is kept twice: as a number, with 0 when it cannot be read, and below as the text
    // that was sent.
    r.completed_videos = R::doubleValue(field(json, "completed_videos")).value_or(0);
    r.completed_videos_text = asSent(field(json, "completed_videos"));
    const Json &videos = field(json, "total_videos");
    // Assigned only when a value was sent; otherwise the member keeps its initial value.
    if (!videos.is_null())
        r.total_videos = R::readInt(videos);
    return r;
}

PackageLeaderboard PackageLeaderboard::fromJson(const Json &json)
{
    PackageLeaderboard r;
    // An answer that is not an object gives an untouched default board instead of an error.
    if (!json.is_object())
        return r;
    const Json &rows = field(json, "leaderboard");
    if (rows.is_array()) {
        for (const Json &row : rows) {
            // An element that is not an object is skipped, so one bad entry does not lose the
            // others, and the remaining rows keep their order.
            if (row.is_object())
                r.leaderboard.append(PackageLeaderboardRow::fromJson(row));
        }
    }
    const Json &mine = field(json, "my_rank");
    // Without an object here my_rank is left as it was initialized.
    if (mine.is_object())
        r.my_rank = PackageLeaderboardRow::fromJson(mine);
    r.total_participants = R::readInt(field(json, "total_participants"));
    r.total_completed_users = R::readInt(field(json, "total_completed_users"));
    r.total_tests = R::readInt(field(json, "total_tests"));
    r.total_videos = R::readInt(field(json, "total_videos"));
    return r;
}
