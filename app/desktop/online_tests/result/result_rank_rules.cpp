/*
 * Turns a rank reply's JSON into display texts, leaderboard rows and report inputs. The three
 * readers start from the reply's data object and go through the same small helpers, which turn a
 * missing key, a null or a wrong container into an absent value instead of an error. Nothing is
 * kept between calls: each reader works on the reply it is given, and fallbacks such as "-" or "0"
 * are chosen where the value is used.
 */
#include "app/desktop/online_tests/result/result_rank_rules.h"

#include "app/restapi/api_envelope.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ResultRank {

namespace {

// The reference points into the given map, or to one shared null when the map is no object or
// lacks the key. It must not outlive the map, so callers keep the containing object in a local
// variable.
const Json &member(const Json &map, const char *key)
{
    static const Json none;
    if (!map.is_object())
        return none;
    const auto found = map.find(key);
    return found == map.end() ? none : *found;
}

bool present(const Json &value)
{
    return !value.is_null() && !value.is_discarded();
}

QString textOf(const Json &value)
{
    return jsonTextForm(value);
}

// Returns a copy, with an empty object standing in for anything else, so later lookups find
// nothing and empty() tells whether there were details.
Json _map(const Json &value)
{
    return value.is_object() ? value : Json::object();
}

// Parses the value's text form and treats infinity and NaN as absent, so the callers' casts to
// integers never meet a non-finite number.
std::optional<double> _num(const Json &value)
{
    if (value.is_discarded() || value.is_null())
        return std::nullopt;
    const std::optional<double> parsed = parseRealText(textOf(value));
    if (!parsed || !std::isfinite(*parsed))
        return std::nullopt;
    return parsed;
}

} // namespace

QString formatNumber(double value)
{
    // The bound keeps the cast well inside the range of qint64; larger whole numbers take the
    // decimal path below.
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    QString text = QString::number(value, 'f', 2);
    // 12.5 is first written "12.50" and ends as "12.5", while 12.25 keeps both decimals.
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

std::optional<Json> readReply(const EnvelopeReply &reply)
{
    const Json &body = reply.decodeBody();
    if (!body.is_object())
        return std::nullopt;
    // The body is copied into the result, which therefore doesn't depend on the reply staying
    // alive.
    return body;
}

Values values(const Json &rankReply, const QString &name)
{
    const Json data = _map(member(rankReply, "data"));
    const Json my = _map(member(data, "my_detail"));
    const Json test = _map(member(data, "test_detail"));
    Values v;
    // A missing part counts as 0, so marks of 42.5 with a negative mark of 2.5 give a score of 40.
    // The score itself is not clamped and can fall below zero.
    v.score = _num(member(my, "marks")).value_or(0) - _num(member(my, "negative_mark")).value_or(0);
    v.total = _num(member(test, "marks"));
    // A score of 40 out of 50 gives 0.8. The clamp holds a negative score at 0, and a missing or
    // zero total gives 0 without dividing.
    v.fraction = v.total && *v.total > 0 ? std::clamp(v.score / *v.total, 0.0, 1.0) : 0;
    v.scoreText = formatNumber(v.score);
    if (v.total)
        v.outOfText = QStringLiteral("out of ") + formatNumber(*v.total);

    const std::optional<double> rank = _num(member(my, "my_rank"));
    const std::optional<double> students = _num(member(my, "total_students"));
    if (rank && students) {
        const qint64 r = qint64(std::trunc(*rank));
        const qint64 n = qint64(std::trunc(*students));
        // The percentile is the share of students ranked behind this one, rounded down: rank 3 of
        // 40 gives 37 / 40, or 92.5, shown as 92. With a single student, or a rank beyond the
        // count, it stays unset.
        if (n >= 2 && r <= n)
            v.percentile = int(std::floor(double(n - r) / n * 100));
    }
    // The limits are tested from the highest down, so the first match wins. A missing total has a
    // fraction of 0 and keeps this phrase.
    QString phrase = QStringLiteral("Keep practising");
    if (v.fraction >= 0.8)
        phrase = QStringLiteral("Excellent work");
    else if (v.fraction >= 0.6)
        phrase = QStringLiteral("Great work");
    else if (v.fraction >= 0.4)
        phrase = QStringLiteral("Good effort");
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // value(0) gives an empty string for an empty list, so a blank name leads to a headline
    // without a name.
    const QString first = name.trimmed().split(blanks, Qt::SkipEmptyParts).value(0);
    v.headline
        = first.isEmpty() ? phrase + QStringLiteral("!") : phrase + QStringLiteral(", ") + first + QStringLiteral("!");

    QStringList info;
    if (present(member(test, "title")))
        info << textOf(member(test, "title"));
    // Kept in a variable because the time per question at the end divides by it as well.
    const std::optional<double> questions = _num(member(test, "no_of_question"));
    if (questions)
        info << QString::number(qint64(std::trunc(*questions))) + QStringLiteral(" questions");
    if (const auto minutes = _num(member(my, "time")))
        info << formatNumber(*minutes) + QStringLiteral(" min taken");
    v.infoLine = info.join(QStringLiteral(" · "));

    v.rankValue = rank ? QStringLiteral("#") + QString::number(qint64(std::trunc(*rank))) : QStringLiteral("-");
    if (students)
        v.rankCaption = QStringLiteral("of ") + QString::number(qint64(std::trunc(*students)));
    const qint64 correct = qint64(std::trunc(_num(member(my, "correct")).value_or(0)));
    const qint64 wrong = qint64(std::trunc(_num(member(my, "in_correct")).value_or(0)));
    // Skipped questions don't count as attempted: 18 correct and 6 wrong give 75% and "18 of 24
    // right". With nothing attempted, the branch below avoids a division by zero.
    const qint64 attempted = correct + wrong;
    if (attempted >= 1) {
        v.accuracyValue = QString::number(qint64(std::round(double(correct) / attempted * 100))) + QStringLiteral("%");
        v.accuracyCaption = QStringLiteral("%1 of %2 right").arg(correct).arg(attempted);
    } else {
        v.accuracyValue = QStringLiteral("-");
    }

    // Passes on the reply's own text without parsing it, so a tile can show a value that the
    // numeric fields above had to count as 0.
    auto raw = [&](const char *key, const QString &fallback) {
        const Json &value = member(my, key);
        return present(value) ? textOf(value) : fallback;
    };
    // The tiles are told apart by position alone. Each one has a fallback, so there are six
    // entries in the same order whatever the reply lacks.
    v.tiles << raw("correct", QStringLiteral("0")) << raw("in_correct", QStringLiteral("0"))
            << raw("total_not_answer_question", QStringLiteral("0"));
    const double negative = _num(member(my, "negative_mark")).value_or(0);
    // The sign is added here and abs drops the value's own, so the text never starts with two
    // minus signs.
    v.tiles << (negative == 0 ? QStringLiteral("0") : QStringLiteral("-") + formatNumber(std::abs(negative)));
    v.tiles << raw("time", QStringLiteral("0")) + QStringLiteral(" min");
    const std::optional<double> seconds = _num(member(my, "attend_time"));
    // 1500 seconds over 40 questions is 37.5, shown as "38 s".
    v.tiles << (seconds && questions && *questions > 0
            ? QString::number(qint64(std::round(*seconds / *questions))) + QStringLiteral(" s")
            : QStringLiteral("-"));
    return v;
}

QList<LeaderRow> leaderRows(
    const Json &rankReply, const std::optional<QString> &ownId)
{
    QList<LeaderRow> rows;
    const Json data = _map(member(rankReply, "data"));
    const Json &list = member(data, "leaderboard");
    if (!list.is_array())
        return rows;
    // Counts accepted rows only, so an entry skipped for not being an object leaves no gap in the
    // fallback ranks.
    int position = 0;
    for (const Json &entry : list) {
        if (rows.size() >= 10)
            break;
        if (!entry.is_object())
            continue;
        LeaderRow row;
        const Json &rank = member(entry, "rank");
        // A rank that is missing or doesn't parse as an integer becomes the row's place, so the
        // fourth accepted row gets 4.
        row.rank = present(rank) ? int(parseIntegerText(textOf(rank)).value_or(position + 1)) : position + 1;
        // A pointer, not a reference, because it has to be redirected to the second key when the
        // first is absent.
        const Json *name = &member(entry, "user_name");
        if (!present(*name))
            name = &member(entry, "name");
        row.name = present(*name) ? textOf(*name) : QStringLiteral("Student");
        // The first key that isn't null wins, even if its text is empty.
        for (const char *key : { "profile_image", "profile", "image" }) {
            if (present(member(entry, key))) {
                row.image = textOf(member(entry, key));
                break;
            }
        }
        const Json *score = &member(entry, "marks");
        if (!present(*score))
            score = &member(entry, "total_score");
        row.score = present(*score) ? textOf(*score) : QStringLiteral("0");
        const Json &user = member(entry, "user_id");
        // Ids are compared as text, and with no own id no row is marked.
        if (ownId && present(user) && textOf(user) == *ownId) {
            row.own = true;
            row.name = QStringLiteral("You");
        }
        rows.append(row);
        ++position;
    }
    return rows;
}

// Unlike values(), this keeps title and marks as text and leaves absent ones unset, so the caller
// can tell "missing" from zero.
ReportInputs reportInputs(const Json &rankReply)
{
    ReportInputs inputs;
    const Json data = _map(member(rankReply, "data"));
    const Json test = _map(member(data, "test_detail"));
    const Json my = _map(member(data, "my_detail"));
    if (present(member(test, "title")))
        inputs.title = textOf(member(test, "title"));
    if (present(member(test, "marks")))
        inputs.totalMarks = textOf(member(test, "marks"));
    // The score and rank come from this reply: marks less negative marks, rank of all students.
    if (!my.empty()) {
        MyDetail detail;
        detail.marks = textOf(member(my, "marks"));
        detail.negative_mark = textOf(member(my, "negative_mark"));
        if (const auto rank = _num(member(my, "my_rank")))
            detail.my_rank = qint64(std::trunc(*rank));
        // The student count is part of my_detail, so a reply without those details leaves the
        // participants unset too.
        if (const auto students = _num(member(my, "total_students")))
            inputs.participants = qint64(std::trunc(*students));
        inputs.myDetail = detail;
    }
    return inputs;
}

} // namespace ResultRank
