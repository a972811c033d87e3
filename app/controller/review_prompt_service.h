#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

// Asks a student, at most three times per item and at most once in fourteen days, whether they want
// to review a course or test series; accepting opens the review form. Its state lives only in three
// preferences per item.
class ReviewPromptService
{
public:
    static constexpr int kMaxPrompts = 3;
    static constexpr std::chrono::milliseconds kCooldown { 14LL * 24 * 60 * 60 * 1000 };

    ReviewPromptService() = delete;

    // context: the calling screen; the prompt ends wherever it is no longer shown.
    static QCoro::Task<> maybePrompt(
        QPointer<QWidget> context, qint64 refId, QString title, QString type, bool ignoreCooldown = false);

    // "review_prompt_" + the type lower-cased with spaces as "_" + "_" + the id.
    static QString itemKey(qint64 refId, const QString &type);

    // How the question is asked and the form opened; tests replace them (empty: the root view's).
    // The dialog answers true ("Write Review"), false ("Later") or none (closed outside).
    using DialogRunner = std::function<QCoro::Task<std::optional<bool>>(QString type, QString title)>;
    using ReviewOpener = std::function<void(qint64 refId, QString type)>;
    static void setDialogRunner(DialogRunner runner);
    static void setReviewOpener(ReviewOpener opener);
    // The root view's dialog and form, installed by the app at start-up (they live with the screens).
    static void installDialogs(DialogRunner runner, ReviewOpener opener);
};
