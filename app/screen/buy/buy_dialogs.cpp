/*
 * Builds the checkout's modal dialogs and hands each to the Navigator, returning a QPointer that
 * turns null once the dialog is destroyed. The progress dialog blocks the page until its caller
 * closes it, and can be raised again when another page is pushed over it. The two outcome dialogs
 * share one builder and differ in name, icon, texts and the action they run. Without a Navigator
 * no dialog is opened, so callers must accept a null pointer.
 */
#include "app/screen/buy/buy_dialogs.h"

#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_tap.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/deferred_retry.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/paint.h"
#include "app/widget/kit/shadow_underlay.h"
#include "app/widget/kit/spinner.h"
#include "platform/navigation/navigator.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

qreal scaled(qreal value)
{
    return value * learnScale();
}

// A rounded panel on the surface colour.
class Panel : public QWidget
{
public:
    // The radius is painted as given, so callers scale it first.
    explicit Panel(qreal radius)
        : m_radius(radius)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        KitDecoration ground;
        ground.fill = AppColor::surfaceColor(this);
        ground.radius = m_radius;
        kitPaintDecoration(painter, QRectF(rect()), ground, false);
    }

private:
    qreal m_radius;
};

// The order id's box: a muted ground with a border.
class IdBox : public QWidget
{
public:
    explicit IdBox(const QString &text)
    {
        setObjectName(QStringLiteral("BuyFailedOrderId"));
        setAccessibleName(text);
        auto *layout = new QHBoxLayout(this);
        const int pad = int(scaled(10));
        layout->setContentsMargins(pad, pad, pad, pad);
        layout->addWidget(kitLabel(text, homeFont(600, AppColor::textSecondaryColor(), scaled(12.5)), 2));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        KitDecoration ground;
        ground.fill = AppColor::surfaceMutedColor(this);
        ground.radius = scaled(10);
        ground.borderColor = AppColor::borderColor(this);
        ground.borderWidth = 1;
        // The half-pixel inset on each side centres the 1-pixel border on whole pixels and keeps
        // its outer half from being cut off at the widget's edge.
        kitPaintDecoration(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), ground, false);
    }
};

// Leaves a scaled margin of 48 in total beside the dialog, then limits the width to between 220
// and widest. With a scale of 1 and widest 360, a host 320 wide gives 272, one 240 wide gives 192
// and so 220, and one 800 wide gives 360. Without a host the dialog takes widest.
int dialogWidth(Navigator *navigator, int widest)
{
    const int room = navigator->host() ? navigator->host()->width() - int(scaled(48)) : widest;
    return qBound(220, room, widest);
}

} // namespace

namespace BuyDialogs {

QPointer<QWidget> openProgress(const QString &text)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return nullptr;
    auto *panel = new Panel(scaled(16));
    panel->setObjectName(QStringLiteral("BuyProgress"));
    panel->setAccessibleName(text);
    auto *column = new QVBoxLayout(panel);
    const int pad = int(scaled(24));
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(int(scaled(16)));
    column->addWidget(new Spinner(LearnColors::navy, 3.5, int(scaled(36))), 0, Qt::AlignHCenter);
    auto *label = kitLabel(text, homeFont(600, AppColor::textPrimaryColor(), scaled(14)));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    column->addWidget(label);
    panel->setFixedWidth(dialogWidth(navigator, int(scaled(260))));
    DialogOptions options;
    options.barrierDismissible = false;
    options.blocksBack = true;
    // keepProgressOnTop recognises the dialog by this route name, so the two strings must stay the
    // same.
    navigator->openDialog(panel, options, QStringLiteral("BuyProgress"));
    return panel;
}

// Does nothing for a null pointer or a dialog already destroyed, so callers can run it on each way
// out without checking first.
void closeProgress(const QPointer<QWidget> &dialog)
{
    Navigator *navigator = Navigator::instance();
    if (dialog && navigator)
        navigator->closeDialog(dialog);
}

// The caller must go on with the returned pointer: when the dialog had to be opened anew, the one
// passed in has been closed.
QPointer<QWidget> keepProgressOnTop(const QPointer<QWidget> &dialog, const QString &text)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return dialog;
    // The dialog is kept when it still exists and the top route is a dialog with the progress
    // name. A page pushed above it fails that test, and a fresh dialog is opened over the page.
    const RouteInfo top = navigator->current();
    if (dialog && top.isDialog && top.name == QLatin1String("BuyProgress"))
        return dialog;
    // The new one first: the top of the window is never without the dialog.
    QPointer<QWidget> fresh = openProgress(text);
    closeProgress(dialog);
    return fresh;
}

namespace {

// A dialog with an icon and a title, the message, the order id in a box when it is not empty, and
// a quiet action that only closes beside a navy one that closes and then acts.
QPointer<QWidget> openOutcome(const QString &name, IconName icon, const QColor &iconColor, const QString &heading,
    const QString &message, const QString &orderId, const QString &dismissText, const QString &actionText,
    std::function<void()> onAction)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return nullptr;
    auto *panel = new Panel(scaled(20));
    panel->setObjectName(name);
    panel->setAccessibleName(heading);
    auto *column = new QVBoxLayout(panel);
    const int pad = int(scaled(22));
    column->setContentsMargins(pad, pad, pad, int(scaled(16)));
    column->setSpacing(int(scaled(12)));

    auto *title = new QHBoxLayout;
    title->setSpacing(int(scaled(10)));
    title->addWidget(LearnParts::glyph(KitIcon(icon, true), int(scaled(26)), int(scaled(26)), iconColor));
    title->addWidget(kitLabel(heading, homeFont(800, AppColor::textPrimaryColor(), scaled(18))), 1);
    column->addLayout(title);
    auto *body = kitLabel(message, homeFont(500, AppColor::textSecondaryColor(), scaled(13.5), 1.45), 8);
    // The inner object names are the same for both outcomes; a lookup has to start from the panel,
    // whose own name tells them apart.
    body->setObjectName(QStringLiteral("BuyFailedMessage"));
    column->addWidget(body);
    if (!orderId.isEmpty())
        column->addWidget(new IdBox(QStringLiteral("Order ID: ") + orderId));

    // A tap outside may already have closed the dialog, so the buttons hold a guarded pointer and
    // look the Navigator up again at the moment of the click.
    QPointer<QWidget> guard(panel);
    const auto close = [guard] {
        if (Navigator *nav = Navigator::instance(); nav && guard)
            nav->closeDialog(guard);
    };
    auto *actions = new QHBoxLayout;
    actions->setSpacing(int(scaled(8)));
    actions->addStretch();
    auto *cancel = new LearnMiniButton({}, dismissText, Qt::transparent, LearnColors::navyAction,
        Qt::transparent, int(scaled(40)), close);
    cancel->setObjectName(QStringLiteral("BuyFailedCancel"));
    actions->addWidget(cancel);
    // The dialog is told to close before the action runs, because the action may open a dialog of
    // its own, as both callers in the checkout do with the progress dialog.
    auto *retry = new LearnMiniButton({}, actionText, LearnColors::navy, Qt::white, LearnColors::navy,
        int(scaled(40)), [close, act = afterClick(navigator, std::move(onAction))] {
            close();
            act();
        });
    retry->setObjectName(QStringLiteral("BuyFailedRetry"));
    actions->addWidget(retry);
    column->addLayout(actions);

    panel->setFixedWidth(dialogWidth(navigator, int(scaled(360))));
    new KitShadowUnderlay(panel, { KitShadowLayer { AppColor::shadowColor(panel, 0.18, 0.18), QPointF(0, 8), 24 } }, 20);
    navigator->openDialog(panel, DialogOptions {}, name);
    return panel;
}

} // namespace

QPointer<QWidget> openPaymentFailed(const QString &message, const QString &orderId, std::function<void()> onRetry)
{
    return openOutcome(QStringLiteral("BuyPaymentFailed"), IconName::error, PhonePalette::failure,
        QStringLiteral("Payment Failed"), message, orderId, QStringLiteral("Cancel"), QStringLiteral("Retry"),
        std::move(onRetry));
}

// Uses the navy action colour and not the failure red, since the outcome of the payment is still
// unknown here. The action asks for the check again and does not start a new payment.
QPointer<QWidget> openVerificationPending(const QString &orderId, std::function<void()> onCheckAgain)
{
    return openOutcome(QStringLiteral("BuyVerificationPending"), IconName::schedule, LearnColors::navyAction,
        QStringLiteral("Payment being checked"),
        QStringLiteral("We could not confirm your payment with the academy yet. It is being checked: check again in "
                       "a moment, or contact support with this order ID if it does not appear in My Purchases."),
        orderId, QStringLiteral("Later"), QStringLiteral("Check again"), std::move(onCheckAgain));
}

} // namespace BuyDialogs
