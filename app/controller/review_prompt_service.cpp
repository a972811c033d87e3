/*
 * Decides whether to ask for a review, asks through a replaceable dialog and, on acceptance, opens
 * a replaceable form. maybePrompt goes from the cheap local checks to the server's status, and
 * only then counts the prompt and shows it. Functions set through setDialogRunner and
 * setReviewOpener win over those from installDialogs. The context is tested again after the
 * awaits, as the screen can vanish meanwhile.
 */
#include "app/controller/review_prompt_service.h"

#include "app/restapi/api_services.h"
#include "platform/async/clock.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "platform/storage/preferences.h"

#include <QDebug>

namespace {

ReviewPromptService::DialogRunner &dialogRunner()
{
    static ReviewPromptService::DialogRunner runner;
    return runner;
}

ReviewPromptService::ReviewOpener &reviewOpener()
{
    static ReviewPromptService::ReviewOpener opener;
    return opener;
}

// Used only while the matching override above is empty, so setting an empty override brings these
// back.
ReviewPromptService::DialogRunner g_installedRunner;
ReviewPromptService::ReviewOpener g_installedOpener;

QCoro::Task<std::optional<bool>> noDialog(QString, QString)
{
    co_return std::nullopt;
}

} // namespace

void ReviewPromptService::setDialogRunner(DialogRunner runner)
{
    dialogRunner() = std::move(runner);
}

void ReviewPromptService::setReviewOpener(ReviewOpener opener)
{
    reviewOpener() = std::move(opener);
}

void ReviewPromptService::installDialogs(DialogRunner runner, ReviewOpener opener)
{
    g_installedRunner = std::move(runner);
    g_installedOpener = std::move(opener);
}

// Type "Test Series" with id 12 gives "review_prompt_test_series_12". Stored preferences hang on
// this text: a new format would forget earlier prompts.
QString ReviewPromptService::itemKey(qint64 refId, const QString &type)
{
    QString kind = type.toLower();
    kind.replace(QLatin1Char(' '), QLatin1Char('_'));
    return QStringLiteral("review_prompt_%1_%2").arg(kind).arg(refId);
}

QCoro::Task<> ReviewPromptService::maybePrompt(
    QPointer<QWidget> context, qint64 refId, QString title, QString type, bool ignoreCooldown)
{
    if (refId <= 0 || !context)
        co_return;
    Preferences &preferences = Preferences::instance();
    const QString key = itemKey(refId, type);
    const QString doneKey = key + QStringLiteral("_done");
    const QString lastKey = key + QStringLiteral("_last_prompt");
    const QString countKey = key + QStringLiteral("_count");

    if (preferences.getBool(doneKey).value_or(false))
        co_return;
    const qint64 count = preferences.getInt(countKey).value_or(0);
    if (count >= kMaxPrompts)
        co_return;
    const qint64 now = Clock::instance().nowMs();
    // ignoreCooldown waives the wait only; the done mark and the limit still apply. Fourteen days
    // are 1,209,600,000 ms, so a prompt 13 days old (1,123,200,000 ms) still blocks.
    if (!ignoreCooldown) {
        // A stored time later than now (a clock set back) also counts as recent.
        const std::optional<qint64> last = preferences.getInt(lastKey);
        if (last && now - *last < kCooldown.count())
            co_return;
    }

    auto getMyReviewStatusTask = ApiServices::getMyReviewStatus(refId, type);
    const std::optional<Json> status = co_await std::move(getMyReviewStatusTask);
    // No answer, or an empty status, counts as not reviewed and the prompt goes on.
    if (status && status->is_object()) {
        const Json &value = JsonRecord::field(*status, "status");
        if (!value.is_null() && !jsonTextForm(value).isEmpty()) {
            preferences.setBool(doneKey, true);
            co_return;
        }
    }
    if (!context)
        co_return;

    // Counted before the dialog opens, so a prompt dismissed or lost with its screen still counts.
    preferences.setInt(lastKey, Clock::instance().nowMs());
    preferences.setInt(countKey, count + 1);
    if (!context)
        co_return;

    // The runner is copied into the coroutine, so it outlives a replacement made while the dialog
    // is open. With none set, noDialog answers none and the prompt ends, though already counted.
    const DialogRunner runner = dialogRunner() ? dialogRunner()
        : g_installedRunner                    ? g_installedRunner
                                               : DialogRunner(noDialog);
    auto runnerTask = runner(type, title);
    const std::optional<bool> accepted = co_await std::move(runnerTask);
    if (accepted.value_or(false) != true)
        co_return;
    // Marked before the context test, so an accepted item is not asked about again even if its
    // form never opens.
    preferences.setBool(doneKey, true);
    if (!context)
        co_return;
    const ReviewOpener opener = reviewOpener() ? reviewOpener() : g_installedOpener;
    if (opener)
        opener(refId, type);
}
