/*
 * Stateless calculations that turn a test's records into the values and texts for the result,
 * leaderboard and solution views, and into practice submissions. Marks that arrive as text pass
 * through one reader that rejects unreadable and non-finite values, and the callers choose the
 * fallback. Each question gets a status, which feeds the section rows or the counts; the result
 * side and the solution side decide "skipped" by different tests. Practice answers share one
 * comparison and one way of valuing marks, whether a whole test or a single question is packed.
 */
#include "app/screen/result/result_rules.h"

#include "app/theme/phone_palette.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace ResultRules {

namespace {

QString lowerTrimmed(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed().toLower();
}

// A real read from text; infinities and not-a-number count as unreadable.
std::optional<double> finiteReal(const QString &text)
{
    const std::optional<double> value = parseRealText(text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

} // namespace

// ---- Result page ----

double decimalOrZero(const QString &text)
{
    // Unreadable text counts as 0, so sums built on this stay finite.
    return finiteReal(text).value_or(0);
}

qint64 roundHalfAway(double value)
{
    // Halves move away from zero: 2.5 gives 3 and -2.5 gives -3. The finite check comes first
    // because llround has no defined result for infinity or not-a-number.
    return std::isfinite(value) ? qint64(std::llround(value)) : 0;
}

double score(const std::optional<MyDetail> &detail)
{
    if (!detail)
        return 0;
    // Marks "12" with negative marks "2.5" give 9.5. The result may fall below zero; a field that
    // can't be read counts as 0.
    return decimalOrZero(detail->marks) - decimalOrZero(detail->negative_mark);
}

int accuracyPercent(const std::optional<MyDetail> &detail)
{
    // Without a positive attended count there is nothing to divide by, so the accuracy is 0.
    if (!detail || !detail->total_attend_question || *detail->total_attend_question <= 0)
        return 0;
    // 7 correct of 9 attended is 77.78, shown as 78. The clamp keeps the result a percentage even
    // when the record has more correct than attended questions.
    const double percent = double(detail->correct.value_or(0)) / double(*detail->total_attend_question) * 100.0;
    return int(std::clamp<qint64>(roundHalfAway(percent), 0, 100));
}

Banner banner(int accuracy)
{
    // The limits are tested from the top down, so each one only needs its lower bound: 80 is
    // excellent, while 79 falls through to the next banner.
    if (accuracy >= 80)
        return { QStringLiteral("Excellent! \U0001F3C6"), QStringLiteral("Outstanding performance \u2014 keep it up!") };
    if (accuracy >= 60)
        return { QStringLiteral("Great job! \U0001F3AF"), QStringLiteral("You're doing really well.") };
    if (accuracy >= 40)
        return { QStringLiteral("Good effort \U0001F4AA"), QStringLiteral("A little more practice and you will ace it.") };
    return { QStringLiteral("Keep practicing \U0001F4DA"), QStringLiteral("Review the solutions to improve your score.") };
}

QString formatScore(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Every whole value beyond 2^53 is whole too, and may not fit a 64-bit integer.
    if (std::fabs(value) >= 9007199254740992.0)
        return QString::number(value, 'f', 0);
    // Whole scores lose their decimals and others get two: 12.0 becomes "12" and 12.5 becomes
    // "12.50".
    if (std::fmod(value, 1.0) == 0.0)
        return QString::number(qint64(value));
    return QString::number(value, 'f', 2);
}

QString formatScoreText(const QString &text)
{
    const std::optional<double> value = finiteReal(text);
    return value ? formatScore(*value) : QStringLiteral("0");
}

QString resultStatus(const AllQuestionList &question)
{
    const QString chosen = lowerTrimmed(question.user_selected_ans);
    // An answer counts only when the question is also marked as attended; an absent attend flag
    // means skipped. The answer is compared trimmed and in lower case, so " B" matches "b".
    if (question.attend != true || chosen.isEmpty())
        return QStringLiteral("skipped");
    return chosen == lowerTrimmed(question.hindi_ans) ? QStringLiteral("correct") : QStringLiteral("wrong");
}

QList<SectionRow> sectionRows(const QList<AllQuestionList> &questions)
{
    QList<SectionRow> rows;
    // Maps a section name to its index in rows. An index stays valid when append moves the list's
    // storage, which a pointer would not. Sections keep the order in which their first question
    // appears.
    QHash<QString, qsizetype> positions;
    for (const AllQuestionList &question : questions) {
        QString name = question.subject_name.value_or(QString()).trimmed();
        // Questions with a missing or blank subject share one section.
        if (name.isEmpty())
            name = QStringLiteral("Other");
        auto found = positions.find(name);
        if (found == positions.end()) {
            found = positions.insert(name, rows.size());
            SectionRow fresh;
            fresh.name = name;
            rows.append(fresh);
        }
        SectionRow &row = rows[*found];
        const QString status = resultStatus(question);
        if (status == QLatin1String("correct"))
            ++row.correct;
        else if (status == QLatin1String("wrong"))
            ++row.wrong;
        else
            ++row.skipped;
        const QString time = question.time_taken.value_or(QStringLiteral("0")).trimmed();
        // Whole numbers are tried first, then reals, so "12.5" still counts. Text starting with 0x
        // is kept out of the integer path, and text that can't be read at all adds 0.
        if (const auto whole = parseIntegerText(time); whole && !time.startsWith(QLatin1String("0x")))
            row.seconds += double(*whole);
        else
            row.seconds += decimalOrZero(time);
    }
    for (SectionRow &row : rows) {
        // Worked out after the loop, when the counts are complete. With 2 correct out of a total
        // of 3, 66.67 rounds to 67, and the band is then chosen from the rounded value: AVERAGE.
        row.percent = row.total() > 0 ? int(roundHalfAway(double(row.correct) / row.total() * 100.0)) : 0;
        row.band = band(row.percent);
    }
    return rows;
}

QString band(int percent)
{
    if (percent >= 70)
        return QStringLiteral("STRONG");
    if (percent < 40)
        return QStringLiteral("WEAK");
    return QStringLiteral("AVERAGE");
}

QColor bandColor(const QString &band)
{
    if (band == QLatin1String("STRONG"))
        return PhonePalette::success;
    if (band == QLatin1String("WEAK"))
        return PhonePalette::error;
    // Any name other than the two above gets amber, not only AVERAGE.
    return PhonePalette::amber;
}

QString minutesText(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    const qint64 minutes = qint64(std::floor(seconds / 60.0));
    const qint64 rest = roundHalfAway(seconds - double(minutes) * 60.0);
    // The seconds are padded to two digits, so 125 seconds read "2:05".
    return QString::number(minutes) + QLatin1Char(':') + QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
}

// ---- Leaderboard ----

QList<Leaderboard> sortedRows(const std::optional<QList<Leaderboard>> &rows)
{
    QList<Leaderboard> sorted = rows.value_or(QList<Leaderboard>());
    // Rows without a rank are compared as 99999 and so come after the usual ranks. The stable sort
    // leaves rows with equal ranks in the order they arrived.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Leaderboard &a, const Leaderboard &b) {
        return a.rank.value_or(99999) < b.rank.value_or(99999);
    });
    return sorted;
}

qint64 participants(const std::optional<MyDetail> &detail, qsizetype rowCount)
{
    // The reported number of participants wins, even when it is 0; the row count is used only when
    // it is absent.
    if (detail && detail->total_join_user)
        return *detail->total_join_user;
    return qint64(rowCount);
}

bool isOwnRow(const Leaderboard &row, const std::optional<MyDetail> &detail)
{
    // Both ids must be present, since comparing two empty optionals would make a row without an id
    // look like the user's own.
    return detail && row.user_id && detail->user_id && *row.user_id == *detail->user_id;
}

QString ownImage(const QList<Leaderboard> &sorted, const std::optional<MyDetail> &detail, const QString &profileImage)
{
    for (const Leaderboard &row : sorted) {
        if (!isOwnRow(row, detail))
            continue;
        const QString image = row.user_image.value_or(QString());
        if (!image.isEmpty())
            return image;
        // The search ends at the first own row; if that row has no picture, the profile image is
        // used.
        break;
    }
    return profileImage;
}

// ---- Solutions ----

QString solutionStatus(const AllQuestionList &question)
{
    const QString chosen = lowerTrimmed(question.user_selected_ans);
    // Here the attend flag plays no part, and the literal text "null" also counts as no answer.
    if (chosen.isEmpty() || chosen == QLatin1String("null"))
        return QStringLiteral("skipped");
    return chosen == lowerTrimmed(question.hindi_ans) ? QStringLiteral("correct") : QStringLiteral("wrong");
}

StatusCounts countStatuses(const QList<AllQuestionList> &questions)
{
    StatusCounts counts;
    for (const AllQuestionList &question : questions) {
        const QString status = solutionStatus(question);
        if (status == QLatin1String("correct"))
            ++counts.correct;
        else if (status == QLatin1String("wrong"))
            ++counts.wrong;
        else
            ++counts.skipped;
    }
    return counts;
}

QString optionState(const QString &letter, const AllQuestionList &question)
{
    // The right answer is tested first, so an option that is both right and chosen is "correct".
    // "wrong" therefore marks only a chosen option that isn't the right one.
    if (letter.compare(question.hindi_ans.value_or(QString()), Qt::CaseInsensitive) == 0)
        return QStringLiteral("correct");
    if (letter.compare(question.user_selected_ans.value_or(QString()), Qt::CaseInsensitive) == 0)
        return QStringLiteral("wrong");
    return QStringLiteral("none");
}

QString timeTakenLabel(const AllQuestionList &question, const QMap<QString, QString> &firstAttemptTimings)
{
    std::optional<QString> value = question.time_taken;
    // A time of "0" or "null" is treated like a missing one and replaced by the first attempt's
    // timing, looked up by the question id as text. A question without an id has no such fallback.
    if (!value || *value == QLatin1String("0") || *value == QLatin1String("null")) {
        value.reset();
        if (question.id) {
            const auto found = firstAttemptTimings.constFind(QString::number(*question.id));
            if (found != firstAttemptTimings.cend())
                value = *found;
        }
    }
    bool ok = false;
    const qint64 seconds = value ? value->trimmed().toLongLong(&ok) : 0;
    // Missing, non-integer and non-positive times give an empty label. Otherwise 45 reads "45 sec"
    // and 125 reads "2 min 5 sec".
    if (!ok || seconds < 1)
        return QString();
    if (seconds < 60)
        return QString::number(seconds) + QStringLiteral(" sec");
    return QStringLiteral("%1 min %2 sec").arg(seconds / 60).arg(seconds % 60);
}

std::optional<QMap<QString, QString>> decodeTimings(const QString &text, QString *error)
{
    const std::optional<Json> parsed = parseJson(text.toUtf8());
    if (!parsed || !parsed->is_object()) {
        if (error)
            *error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    QMap<QString, QString> timings;
    for (auto it = parsed->begin(); it != parsed->end(); ++it) {
        // One value that isn't text rejects the whole object, so callers never get a partly filled
        // map. An empty object is valid and gives an empty map.
        if (!it.value().is_string()) {
            if (error)
                *error = QStringLiteral("the value of %1 is not text").arg(toQString(it.key()));
            return std::nullopt;
        }
        timings.insert(toQString(it.key()), toQString(it.value().get<std::string>()));
    }
    return timings;
}

QString timingsKey(qint64 testId)
{
    return QStringLiteral("first_attempt_timing_") + QString::number(testId);
}

QString markedKey(qint64 testId)
{
    return QStringLiteral("user_marked_reattempts_") + QString::number(testId);
}

QString doneKey(qint64 testId)
{
    return QStringLiteral("has_done_reattempt_") + QString::number(testId);
}

// ---- Practice ----

double markValue(const AllQuestionList &question)
{
    // Missing or unreadable marks are worth 1, but a readable "0" stays 0.
    return finiteReal(question.marks.value_or(QStringLiteral("1.0")).trimmed()).value_or(1.0);
}

QString markChipText(const AllQuestionList &question)
{
    const QString marks = question.marks.value_or(QString()).trimmed();
    return (marks.isEmpty() || marks == QLatin1String("null")) ? QStringLiteral("1") : marks;
}

bool practiceCorrect(const QString &answer, const AllQuestionList &question)
{
    // Ignores case but not surrounding spaces.
    return answer.toLower() == question.hindi_ans.value_or(QString()).toLower();
}

QString realText(double value)
{
    // Whole values keep one decimal, so 3 becomes "3.0"; others use the fewest digits that read
    // back as the same number, so 2.5 stays "2.5".
    if (std::isfinite(value) && std::fmod(value, 1.0) == 0.0 && std::fabs(value) < 1e15)
        return QString::number(value, 'f', 1);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

TestSubmissionModel fullPractice(qint64 testId, const QList<AllQuestionList> &questions,
    const QHash<qint64, QString> &answers, const QHash<qint64, qint64> &seconds, PracticeTally *tally)
{
    PracticeTally t;
    t.answered = int(answers.size());
    TestSubmissionModel model;
    // Walking the questions instead of the answers gives the submission the test's order, as a
    // QHash has none. Questions without an id or an answer add no item.
    for (const AllQuestionList &question : questions) {
        if (!question.id)
            continue;
        const auto found = answers.constFind(*question.id);
        if (found == answers.cend())
            continue;
        const bool correct = practiceCorrect(*found, question);
        if (correct) {
            ++t.correct;
            // Only right answers change the marks; a wrong one deducts nothing, in line with the
            // negative mark of "0" below.
            t.marks += markValue(question);
        } else {
            ++t.wrong;
        }
        AttendedQuestion item;
        item.question_id = QString::number(*question.id);
        item.user_selected_ans = found->toLower();
        item.right_ans = question.hindi_ans.value_or(QString()).toLower();
        item.time_taken = QString::number(seconds.value(*question.id, 0));
        model.all_attend_question.append(item);
    }
    model.test_id = QString::number(testId);
    model.total_attend_question = QString::number(t.answered);
    // With 10 questions and 4 answers, 3 of them right at 1 mark each, the model holds 4 answered,
    // 6 not answered, 3 correct, 1 wrong and marks "3.0".
    model.total_not_answer_question = QString::number(questions.size() - t.answered);
    model.correct = QString::number(t.correct);
    model.in_correct = QString::number(t.wrong);
    model.marks = realText(t.marks);
    model.negative_mark = QStringLiteral("0");
    model.time = QStringLiteral("0");
    model.time_taken = QStringLiteral("0");
    model.is_practice = true;
    if (tally)
        *tally = t;
    return model;
}

TestSubmissionModel singlePractice(qint64 testId, const AllQuestionList &question, const QString &answer)
{
    const bool correct = practiceCorrect(answer, question);
    TestSubmissionModel model;
    model.test_id = QString::number(testId);
    model.total_attend_question = QStringLiteral("1");
    model.total_not_answer_question = QStringLiteral("0");
    model.correct = correct ? QStringLiteral("1") : QStringLiteral("0");
    model.in_correct = correct ? QStringLiteral("0") : QStringLiteral("1");
    // A right answer worth 1 is sent as "1.0", a wrong one as "0".
    model.marks = correct ? realText(markValue(question)) : QStringLiteral("0");
    model.negative_mark = QStringLiteral("0");
    model.time = QStringLiteral("0");
    model.time_taken = QStringLiteral("0");
    model.is_practice = true;
    AttendedQuestion item;
    item.question_id = QString::number(question.id.value_or(0));
    item.user_selected_ans = answer.toLower();
    item.right_ans = question.hindi_ans.value_or(QString()).toLower();
    item.time_taken = QStringLiteral("0");
    model.all_attend_question.append(item);
    return model;
}

bool maximumReached(const TestSubmissionReply &reply)
{
    // Both signs are required: a 403 with another message, or this word under another status, does
    // not count. The word is found in any letter case.
    return reply.statusCodeIsNumber(403)
        && reply.message.value_or(QString()).toLower().contains(QLatin1String("maximum"));
}

bool maximumReached(const Json &reply)
{
    return maximumReached(TestSubmissionReply::fromJson(reply));
}

} // namespace ResultRules
