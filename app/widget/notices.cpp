/*
 * Shows coloured notices through the scaffold messenger and modal progress dialogs through the
 * navigator. Error texts are trimmed and checked against the last accepted one before they are
 * queued for after the next frame; success texts are queued as given. Both showProgress forms add
 * their dialog to one shared list, which closeProgress empties from the newest end and
 * isProgressOpen compares with what the navigator still holds.
 */
#include "notices.h"
#include "progress_text.h"

#include "app/context/app_engine.h"
#include "app/theme/lms_theme.h"
#include "app/theme/phone_palette.h"
#include "app/theme/app_color.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "platform/async/clock.h"
#include "platform/async/timeout.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/scaffold_messenger.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <optional>

namespace {

struct LastError {
    QString text;
    qint64 acceptedAtMs = 0;
};
// Empty until the first error is accepted and after a reset; the time is that of acceptance, not
// of display.
std::optional<LastError> g_lastError;

void showNotice(const QString &text, quint32 background, std::chrono::milliseconds duration)
{
    ScaffoldMessenger *messenger = scaffoldMessengerKey.currentState();
    if (!messenger)
        return;
    const LmsThemeData &theme = LmsTheme::active();
    SnackBarSpec details;
    details.text = text;
    details.background = QColor::fromRgba(background);
    details.textColor = theme.snackBarText;
    details.font = theme.bodyMedium.font();
    details.margin = 10;
    details.radius = theme.snackBarRadius;
    details.duration = duration;
    // Hidden first, so that the new notice takes the place of the one on show.
    messenger->hideCurrentSnackBar();
    messenger->showSnackBar(details);
}

// Newest last. A pointer turns null when its dialog is deleted, so an entry here does not prove
// that the dialog is still open.
QList<QPointer<QWidget>> g_progressDialogs;

} // namespace

void Notices::resetErrorMemory()
{
    g_lastError.reset();
}

bool Notices::isProgressOpen()
{
    Navigator *navigator = Navigator::instance();
    return navigator
        && std::any_of(g_progressDialogs.begin(), g_progressDialogs.end(),
            [navigator](const QPointer<QWidget> &d) { return navigator->contains(d); });
}

void errorToast(const QString &message)
{
    const QString text = message.trimmed();
    if (text.isEmpty())
        return;
    const qint64 now = Clock::instance().monotonicMs();
    // With a text accepted at 1000 ms, the same text is dropped at 6999 and accepted again at
    // 7000. A dropped repeat does not renew the time, and a different text replaces the memory, so
    // A, B, A in quick succession are all accepted.
    if (g_lastError && g_lastError->text == text
        && now - g_lastError->acceptedAtMs < Notices::errorRepeatWindow.count())
        return;
    g_lastError = LastError { text, now };
    // The lambda holds its own copy of the text, since the caller's string may be gone by the next
    // frame.
    afterNextFrame([text] { showNotice(text, Notices::errorColor, Notices::errorDuration); });
}

void successToast(const QString &message)
{
    afterNextFrame([message] { showNotice(message, Notices::successColor, Notices::successDuration); });
}

void showProgress()
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return;
    auto *spinner = new Spinner(PhonePalette::brand, 4, 72, Spinner::Motion::steady, 18);
    spinner->setObjectName(QStringLiteral("progressDialog"));
    DialogOptions options;
    options.barrierDismissible = false;
    options.blocksBack = true;
    navigator->openDialog(spinner, options, QStringLiteral("progress"));
    // Drops dialogs that left by another way than closeProgress, so stale entries do not pile up.
    g_progressDialogs.removeIf([navigator](const QPointer<QWidget> &d) { return !navigator->contains(d); });
    g_progressDialogs.append(spinner);
}

void showProgress(const QString &text)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return;
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("progressDialog"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The selector matches the object name set above and keeps the background and rounding off the
    // spinner and label inside.
    card->setStyleSheet(QStringLiteral("#progressDialog { background: %1; border-radius: 16px; }")
                            .arg(AppColor::surfaceColor().name()));
    card->setFixedWidth(220);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 24, 20, 20);
    column->setSpacing(16);
    column->addWidget(
        new Spinner(PhonePalette::brand, 4, 48, Spinner::Motion::steady, 4), 0, Qt::AlignHCenter);
    const TextStyle &body = LmsTheme::active().bodyMedium;
    KitTextStyle style;
    style.family = body.family;
    style.weight = 500;
    style.size = body.size;
    style.height = 1.3;
    style.color = AppColor::textPrimaryColor();
    auto *line = new KitLabel(text, style);
    line->setObjectName(QStringLiteral("progressDialogText"));
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    DialogOptions options;
    options.barrierDismissible = false;
    options.blocksBack = true;
    navigator->openDialog(card, options, QStringLiteral("progress"));
    g_progressDialogs.removeIf([navigator](const QPointer<QWidget> &d) { return !navigator->contains(d); });
    g_progressDialogs.append(card);
}

// Closes one dialog per call: entries are taken newest first until the navigator really closes
// one, so two open dialogs need two calls. The entry leaves the list before the wait, so a second
// call meanwhile goes on to the next one.
QCoro::Task<> closeProgress()
{
    Navigator *navigator = Navigator::instance();
    while (navigator && !g_progressDialogs.isEmpty()) {
        const QPointer<QWidget> dialog = g_progressDialogs.takeLast();
        // One that a route change already removed is skipped.
        if (navigator->closeDialog(dialog)) {
            auto delayTask = delay(Notices::closeSettleTime);
            co_await std::move(delayTask);
            co_return;
        }
    }
}
