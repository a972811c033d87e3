#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;

// The checkout's dialogs over the root view.
namespace BuyDialogs {

// A navy spinner above the text; neither a tap outside nor the back action closes it.
QPointer<QWidget> openProgress(const QString &text);
// Closes that dialog when it is still open.
void closeProgress(const QPointer<QWidget> &dialog);
// The dialog again over whatever was pushed above it in this turn (the checkout's page while it
// loads), so its words stay the top of the window with no gap; the same dialog when it is on top.
QPointer<QWidget> keepProgressOnTop(const QPointer<QWidget> &dialog, const QString &text);

// "Payment Failed": the message, the order id in a box when it is not empty, Cancel and Retry (which
// closes the dialog first). A tap outside closes it.
QPointer<QWidget> openPaymentFailed(const QString &message, const QString &orderId, std::function<void()> onRetry);
// "Payment being checked": a verification that never reached the academy (no connection, a web page in
// place of its answer, a server error). Says so with the order id; "Later" closes, "Check again" closes
// and asks again. A tap outside closes it.
QPointer<QWidget> openVerificationPending(const QString &orderId, std::function<void()> onCheckAgain);

} // namespace BuyDialogs
