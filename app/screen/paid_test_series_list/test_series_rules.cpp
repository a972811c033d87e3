/*
 * Turns a test's raw fields into what the test-series screens display: the state, texts and
 * buttons of a card, the filtered list, the summary tiles and whether a package costs anything.
 * The functions keep no state and change none of their arguments, so they can be called again
 * whenever the data, the search or the clock moves on. The small predicates for started, attempted
 * and attempts left are the common base, and cardLook and overview build on them, so a change to
 * one predicate shifts cards and tiles together.
 */
#include "app/screen/paid_test_series_list/test_series_rules.h"

#include "app/controller/test_details_controller.h"
#include "app/models/paidtestmodel/paidalltestmodel.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"

#include <algorithm>
#include <cmath>

namespace TestSeriesRules {

namespace {

const QColor kAmber = PhonePalette::amberDeep;
const QColor kNavy = PhonePalette::brand;
const QColor kGreen = PhonePalette::success;
const QColor kRed = PhonePalette::error;
const QColor kTileAmber = PhonePalette::amber;

// The limit of attempts, or none when there is no limit.
std::optional<qint64> limitOf(const TestSeries &test)
{
    const QString text = test.max_attend_time.value_or(QString()).trimmed();
    if (text.isEmpty() || text.compare(QLatin1String("unlimited"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    bool ok = false;
    const qint64 limit = text.toLongLong(&ok);
    // Text that is not a whole number gives a limit of 0 and not "none", so canAttempt refuses
    // such a test instead of treating it as unlimited.
    return ok ? limit : 0;
}

std::optional<double> amountOf(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString cleaned = *text;
    cleaned.remove(QLatin1Char(','));
    bool ok = false;
    const double value = cleaned.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

bool started(const TestSeries &test)
{
    return TestDetailsController::isTestStarted(test.start_date_time.value_or(QString()));
}

bool attempted(const TestSeries &test)
{
    return test.attend.value_or(false);
}

bool canAttempt(const TestSeries &test)
{
    const std::optional<qint64> limit = limitOf(test);
    return !limit || test.user_attend_time.value_or(0) < *limit;
}

QString attemptsLabel(const TestSeries &test)
{
    const std::optional<qint64> limit = limitOf(test);
    if (!limit)
        return QStringLiteral("Unlimited attempts");
    // With a limit of 3 and 1 use this gives "2 of 3 attempts left"; 5 uses are held at 0. A
    // negative limit is handled first because std::clamp needs its lower bound not to exceed the
    // upper.
    const qint64 left = *limit < 0 ? 0 : std::clamp<qint64>(*limit - test.user_attend_time.value_or(0), 0, *limit);
    return QStringLiteral("%1 of %2 attempts left").arg(left).arg(*limit);
}

std::optional<TestScoreInfo> scoreOf(const TestSeries &test)
{
    // Marks alone are not enough: the test must also be flagged as attended. Rank and participants
    // are filled in only when present, and a missing total becomes 0.
    if (!test.my_marks || !attempted(test))
        return std::nullopt;
    TestScoreInfo info;
    info.score = *test.my_marks;
    info.total = double(test.marks.value_or(0));
    if (test.my_rank)
        info.rank = int(*test.my_rank);
    if (test.total_attend_user)
        info.participants = int(*test.total_attend_user);
    return info;
}

QString timeText(const TestSeries &test)
{
    const qint64 minutes = test.time.value_or(defaultMinutes);
    return minutes < 1 ? QStringLiteral("No time limit") : QStringLiteral("%1 min").arg(minutes);
}

QString shortMeta(const TestSeries &test)
{
    return QStringList { QStringLiteral("%1 Q").arg(test.no_of_question.value_or(0)),
        QStringLiteral("%1 marks").arg(test.marks.value_or(0)), timeText(test) }
        .join(QStringLiteral(" · "));
}

QString twoDigits(int number)
{
    // Pads to at least two digits: 5 gives "05", while 123 stays "123".
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

CardLook cardLook(const TestSeries &test, bool bought, Screen screen)
{
    CardLook look;
    const bool preview = test.is_free_preview;
    const bool open = screen == Screen::free || bought || preview;
    const bool isStarted = started(test);
    const bool isAttempted = attempted(test);
    const bool allowed = canAttempt(test);
    const bool password = test.password_required;
    const bool freeScreen = screen == Screen::free;
    // The order of these branches is the priority. A closed test is locked even if it has not
    // started, and an unstarted one is upcoming whatever its attempts or password. An attempted
    // test with attempts left offers a retake, ahead of the password case, and the last branch is
    // reached only by an attempted test whose attempts are used up.
    if (!open) {
        look = { TestCardState::locked, KitIcon(IconName::lock), QStringLiteral("Purchase to unlock"),
            AppColor::textMutedColor(), QStringLiteral("Locked"), KitIcon(IconName::lock), TestActionKind::muted };
    } else if (!isStarted) {
        look = { TestCardState::upcoming, KitIcon(IconName::event),
            QStringLiteral("Opens ") + test.start_date_time.value_or(QString()), kAmber, QStringLiteral("Upcoming"),
            KitIcon(IconName::schedule), TestActionKind::muted };
    } else if (isAttempted && allowed) {
        look = { TestCardState::attempted, KitIcon(IconName::replay), attemptsLabel(test), kNavy,
            QStringLiteral("Retake"), KitIcon(IconName::replay), TestActionKind::start };
        // Must follow the assignment above, which replaces the whole struct and would reset this
        // flag.
        look.viewResultAction = true;
    } else if (!isAttempted && password) {
        look = { TestCardState::ready, KitIcon(freeScreen ? IconName::lock : IconName::lockOpen),
            QStringLiteral("Password from your faculty"), AppColor::textSecondaryColor(), QStringLiteral("Unlock"),
            KitIcon(IconName::key), TestActionKind::start };
    } else if (!isAttempted) {
        // "Start free" is kept for a preview on the paid screen that the user has not bought;
        // buyers and the free screen see plain "Start".
        const bool startFree = !freeScreen && preview && !bought;
        look = { TestCardState::ready, KitIcon(IconName::replay), attemptsLabel(test), kNavy,
            startFree ? QStringLiteral("Start free") : QStringLiteral("Start"), KitIcon(IconName::playArrow),
            TestActionKind::start };
    } else {
        const QString when = test.my_attempted_at.value_or(QString());
        look = { TestCardState::attempted, KitIcon(IconName::checkCircle),
            when.isEmpty() ? QStringLiteral("Attempted") : QStringLiteral("Attempted · ") + when, kGreen,
            QStringLiteral("View result"), KitIcon(), TestActionKind::view };
    }
    const QColor greenTint = PhonePalette::successTint;
    const QColor indigoTint = PhonePalette::brandTint;
    const QColor redTint = PhonePalette::errorTint;
    // The tag is chosen apart from the state. On the free screen a password displaces "FREE", but
    // on the paid screen a preview shows "FREE" even when it has a password, and an unbought test
    // shows "LOCKED" before its password is considered.
    if (freeScreen) {
        if (password)
            look.tag = QStringLiteral("Password"), look.tagTint = indigoTint, look.tagInk = kNavy;
        else
            look.tag = QStringLiteral("FREE"), look.tagTint = greenTint, look.tagInk = kGreen;
    } else if (preview) {
        look.tag = QStringLiteral("FREE"), look.tagTint = greenTint, look.tagInk = kGreen;
    } else if (!open) {
        look.tag = QStringLiteral("LOCKED"), look.tagTint = redTint, look.tagInk = kRed;
    } else if (password) {
        look.tag = QStringLiteral("Password"), look.tagTint = indigoTint, look.tagInk = kNavy;
    }
    look.showScore = open && scoreOf(test).has_value();
    return look;
}

QList<TestSeries> filterTests(
    const QList<TestSeries> &tests, const QString &search, int filter, std::optional<qint64> notifiedTestId)
{
    const QString needle = search.trimmed().toLower();
    QList<TestSeries> passing;
    for (const TestSeries &test : tests) {
        if (!needle.isEmpty() && !test.title.value_or(QString()).toLower().contains(needle))
            continue;
        // Filter 1 keeps attempted tests, 2 keeps those not attempted, and any other value keeps
        // both.
        if ((filter == 1 && !attempted(test)) || (filter == 2 && attempted(test)))
            continue;
        passing.append(test);
    }
    if (notifiedTestId) {
        // Starts at 1 because a match already in front needs no move. The others keep their order,
        // and a notified test that the search or filter removed is not brought back.
        for (qsizetype i = 1; i < passing.size(); ++i) {
            if (passing[i].id == notifiedTestId) {
                passing.move(i, 0);
                break;
            }
        }
    }
    return passing;
}

Overview overview(const QList<TestSeries> &tests, int filter, bool bought)
{
    Overview out;
    if (tests.isEmpty())
        return out;
    int attemptedCount = 0;
    QList<int> scoredPositions;
    QList<double> fractions;
    std::optional<double> best;
    for (int i = 0; i < tests.size(); ++i) {
        const TestSeries &test = tests[i];
        if (!attempted(test))
            continue;
        ++attemptedCount;
        if (const std::optional<TestScoreInfo> score = scoreOf(test)) {
            // Positions and fractions grow together, so the same index in both means the same
            // test. An attempted test without a score raises the count but stays out of the
            // average.
            scoredPositions.append(i);
            fractions.append(score->fraction());
            best = best ? std::max(*best, score->score) : score->score;
        }
    }
    std::optional<double> average;
    if (!fractions.isEmpty()) {
        double sum = 0;
        for (double f : fractions)
            sum += f;
        average = sum / double(fractions.size());
    }
    const QString total = QStringLiteral("/%1").arg(tests.size());
    if (filter == 1) {
        QString change = QStringLiteral("–");
        if (fractions.size() >= 2) {
            // Compares the last two scored tests in list order, in percentage points: 0.50 then
            // 0.65 gives "↑ 15", and equal results give "↑ 0". With fewer than two scores the dash
            // stays.
            const int diff = int(std::lround((fractions.last() - fractions[fractions.size() - 2]) * 100));
            change = diff >= 0 ? QStringLiteral("↑ %1").arg(diff) : QStringLiteral("↓ %1").arg(-diff);
        }
        out.tiles = { { QString::number(attemptedCount), QStringLiteral("Tests done"), kGreen, QString() },
            { average ? QStringLiteral("%1%").arg(std::lround(*average * 100)) : QStringLiteral("–"),
                QStringLiteral("Average"), kNavy, QString() },
            { change, QStringLiteral("Last vs previous"), kTileAmber, QString() } };
        if (fractions.size() >= 2) {
            // Limits the trend to the last six scores: with 8 the loop starts at index 2, with 6
            // or fewer at 0. Labels use the place in the full list, so a test at index 4 is
            // "T-05".
            const qsizetype from = fractions.size() >= 7 ? fractions.size() - 6 : 0;
            for (qsizetype i = from; i < fractions.size(); ++i) {
                out.trendLabels.append(QStringLiteral("T-") + twoDigits(scoredPositions[i] + 1));
                out.trendValues.append(fractions[i]);
            }
        }
        return out;
    }
    // An average exists only if some test had a score, and best is set in that same step, so
    // reading it here is valid. Without scores the tiles count instead: 10 tests with 3 attempted
    // show "3" with "/10" and 7 remaining.
    if (average) {
        out.tiles = { { QString::number(attemptedCount), QStringLiteral("Attempted"), kGreen, total },
            { QStringLiteral("%1%").arg(std::lround(*average * 100)), QStringLiteral("Average score"), kNavy, QString() },
            { testMarksText(*best), QStringLiteral("Best marks"), kTileAmber, QString() } };
    } else {
        int upcoming = 0;
        for (const TestSeries &test : tests)
            upcoming += started(test) ? 0 : 1;
        out.tiles = { { QString::number(attemptedCount), QStringLiteral("Attempted"), kGreen, total },
            { QString::number(tests.size() - attemptedCount), QStringLiteral("Remaining"), kNavy, QString() },
            { QString::number(upcoming), QStringLiteral("Upcoming"), kTileAmber, QString() } };
    }
    for (int i = 0; i < tests.size(); ++i) {
        const TestSeries &test = tests[i];
        // Picks the first test the user can open now and has not attempted. The result is an index
        // into the list passed in, so it holds only for that same list and order; the attempted
        // filter returns earlier and does not set it.
        if ((bought || test.is_free_preview) && started(test) && !attempted(test)) {
            out.nextUp = i;
            break;
        }
    }
    return out;
}

bool isFree(const AllPaidTestData &package)
{
    // Any show_price other than 1 makes the package free whatever its prices say; a missing value
    // counts as 1.
    if (package.show_price.value_or(1) != 1)
        return true;
    // The offer price wins when it can be read, even if it is 0, and the list price is only the
    // fallback. If neither can be read the amount is 0 and the package counts as free.
    std::optional<double> amount = amountOf(package.offer_price);
    if (!amount)
        amount = amountOf(package.price);
    return amount.value_or(0) <= 0;
}

} // namespace TestSeriesRules
