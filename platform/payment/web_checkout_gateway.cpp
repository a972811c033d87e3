/*
 * Runs a payment checkout in a web page pushed over the current screen. open() builds a panel with
 * a web view, loads a generated page into it and suspends until the page reports that the checkout
 * opened or something ends the attempt. The page's script sends JSON messages to _onMessage(),
 * which completes the opening or emits the outcome. m_settled lets one outcome through per
 * checkout, whether it comes from the page or from the user going back. m_panel tells which panel
 * is current; it is cleared before a panel is closed from here, so that closing is not taken for a
 * cancellation.
 */
#include "platform/payment/web_checkout_gateway.h"

#include "platform/async/completer.h"
#include "platform/json/json.h"
#include "platform/launcher/loopback_host.h"
#include "platform/navigation/navigator.h"
#include "platform/web/web_module.h"
#include "platform/web/web_view.h"

#include <QDebug>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#ifndef KESTOVAR_PAYMENT_CHECKOUT_SCRIPT
#define KESTOVAR_PAYMENT_CHECKOUT_SCRIPT ""
#endif

namespace {

const char kEnvironmentVariable[] = "KESTOVAR_PAYMENT_CHECKOUT_SCRIPT";
// The page script calls the bridge by this same name, written out there as 'checkout'; change both
// together.
const QString kHandler = QStringLiteral("checkout");

// JSON text that is inert inside a script element of an HTML page.
QString inertJson(const Json &value)
{
    QString text = QString::fromStdString(value.dump(-1, ' ', true));
    text.replace(QLatin1Char('<'), QStringLiteral("\\u003c"))
        .replace(QLatin1Char('>'), QStringLiteral("\\u003e"))
        .replace(QLatin1Char('&'), QStringLiteral("\\u0026"));
    return text;
}

std::optional<QString> textField(const Json &message, const char *key)
{
    // A missing field and one that is not a string both count as absent.
    const auto found = message.find(key);
    if (found == message.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// The gateway's error code when it is a whole number (as a number or as text).
std::optional<int> codeField(const Json &message)
{
    // The number 12 and the text " 12 " both give 12; 12.5 or a word gives no code, and the
    // failure is still reported without one.
    const auto found = message.find("code");
    if (found == message.end())
        return std::nullopt;
    if (found->is_number_integer())
        return found->get<int>();
    if (found->is_string()) {
        bool ok = false;
        const int code = QString::fromStdString(found->get<std::string>()).trimmed().toInt(&ok);
        if (ok)
            return code;
    }
    return std::nullopt;
}

// The page's part of the checkout: load the script, open the gateway, report each outcome once.
const char kPageScript[] = R"JS(
(function () {
  function report(message) { window.desktopBridge.callHandler('checkout', JSON.stringify(message)); }
  var settled = false;
  function finish(message) { if (settled) return; settled = true; report(message); }
  var options;
  try {
    options = JSON.parse(document.getElementById('checkout-options').textContent);
  } catch (e) {
    report({ event: 'unavailable', reason: 'The checkout options could not be read.' });
    return;
  }
  var script = document.createElement('script');
  script.src = JSON.parse(document.getElementById('checkout-script').textContent);
  script.onerror = function () { report({ event: 'unavailable', reason: 'The checkout could not be loaded.' }); };
  script.onload = function () {
    if (typeof window.Razorpay !== 'function') {
      report({ event: 'unavailable', reason: 'The checkout did not start.' });
      return;
    }
    options.handler = function (r) {
      r = r || {};
      finish({ event: 'success', payment_id: r.razorpay_payment_id, order_id: r.razorpay_order_id,
               signature: r.razorpay_signature });
    };
    options.modal = { ondismiss: function () { finish({ event: 'cancelled' }); } };
    options.external = { wallets: ['paytm'], handler: function (d) {
      report({ event: 'wallet', wallet: String((d && d.external_wallet) || '') });
    } };
    try {
      var checkout = new window.Razorpay(options);
      checkout.on('payment.failed', function (r) {
        var e = (r && r.error) || {};
        finish({ event: 'failure', code: e.code, message: e.description });
      });
      checkout.open();
      report({ event: 'opened' });
    } catch (e) {
      report({ event: 'unavailable', reason: 'The checkout did not start.' });
    }
  };
  document.head.appendChild(script);
})();
)JS";

PaymentGateway::Factory &factory()
{
    static PaymentGateway::Factory maker;
    return maker;
}

} // namespace

// The gateway's maker lives here, beside the gateway it makes by default.
std::unique_ptr<PaymentGateway> PaymentGateway::create()
{
    if (factory())
        return factory()();
    return std::make_unique<WebCheckoutGateway>();
}

void PaymentGateway::setFactory(Factory maker)
{
    factory() = std::move(maker);
}

// Shared by open(), the load error callback, the timer and the route handler, so it outlives
// whichever of them ends first. Whoever completes it with false writes the reason first, because
// open() reads it on resuming.
struct WebCheckoutGateway::Opening {
    Completer<bool> shown;
    QString reason;
};

WebCheckoutGateway::WebCheckoutGateway() = default;

WebCheckoutGateway::~WebCheckoutGateway()
{
    // Handlers go first, so nothing set off by the closing can call back into the owner.
    clear();
    _close();
}

bool WebCheckoutGateway::isAcceptableScriptUrl(const QUrl &url)
{
    // An address without a host or with a user name in it is refused whatever its scheme.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    return isHttpsOrLoopbackHttp(url);
}

QUrl WebCheckoutGateway::scriptUrl()
{
    const QString override = qEnvironmentVariable(kEnvironmentVariable).trimmed();
    if (!override.isEmpty()) {
        const QUrl url(override);
        // The variable needs a loopback host as well as an acceptable address: https on another
        // host is logged as ignored, and the built-in setting is used instead.
        if (isAcceptableScriptUrl(url) && isLoopbackHost(url.host()))
            return url;
        qDebug().noquote() << "[WebCheckout] ignoring" << kEnvironmentVariable << "(loopback addresses only)";
    }
    const QUrl built(QString::fromUtf8(KESTOVAR_PAYMENT_CHECKOUT_SCRIPT));
    return isAcceptableScriptUrl(built) ? built : QUrl();
}

QString WebCheckoutGateway::checkoutPage(const QUrl &script, const Json &options)
{
    // The three values go in with one arg() call, which does not search inserted text again.
    // Options that contain "%2" therefore stay as they are, where chained calls would replace it.
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                          "<title>Checkout</title></head><body>"
                          "<script type=\"application/json\" id=\"checkout-options\">%1</script>"
                          "<script type=\"application/json\" id=\"checkout-script\">%2</script>"
                          "<script>%3</script></body></html>")
        .arg(inertJson(options), inertJson(Json(script.toString(QUrl::FullyEncoded).toStdString())),
            QString::fromUtf8(kPageScript));
}

WebView *WebCheckoutGateway::view() const
{
    // m_view is a plain pointer, while m_panel turns null when the panel is destroyed, so the
    // panel decides whether the view may be handed out.
    return m_panel ? m_view : nullptr;
}

// The address and the navigator are checked before anything is built or closed, so a call refused
// for lack of either leaves an earlier checkout on screen.
QCoro::Task<> WebCheckoutGateway::open(Json options)
{
    const QUrl script = scriptUrl();
    if (script.isEmpty())
        throw OpenError("No checkout address is configured.");
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        throw OpenError("There is no window to show the checkout in.");
    // One checkout at a time: an earlier one is closed here without a cancellation event.
    _close();

    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("WebCheckout"));
    panel->setAccessibleName(QStringLiteral("Checkout"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    WebView *view = WebModule::createView(panel);
    if (!view) {
        // The panel has not been pushed yet, so nobody else would delete it.
        delete panel;
        throw OpenError("The web view cannot be started.");
    }
    column->addWidget(view->widget());

    auto opening = std::make_shared<Opening>();
    m_opening = opening;
    m_panel = panel;
    m_view = view;
    // Arms the outcome reporting for this checkout, before the page can send anything.
    m_settled = false;
    QPointer<QWidget> guard(panel);
    view->addScriptMessageHandler(kHandler, [this, guard](const QString &argument) {
        if (guard)
            _onMessage(argument);
    });
    view->onLoadError = [opening](const WebView::LoadError &error) {
        // An error that does not say which frame failed counts as the main page. A failing inner
        // frame does not end the opening.
        if (error.mainFrame.value_or(true)) {
            opening->reason = QStringLiteral("The checkout page could not be loaded.");
            opening->shown.complete(false);
        }
    };
    const int routeId = navigator->push(panel, QStringLiteral("WebCheckout"));
    // The keyboard goes into the page, not to what held it on the page below: a reader presses the
    // page's buttons with its keys once it has put its focus on them.
    view->widget()->setFocus(Qt::OtherFocusReason);
    // Leaving the checkout (the back action) before it reported an outcome is a cancellation.
    QObject::connect(navigator, &Navigator::routeDisposed, panel, [this, guard, routeId, opening](int id) {
        // _close() clears m_panel before going back, so a route closed by this class stops here.
        // What passes is the current checkout being left by other means.
        if (id != routeId || !guard || guard != m_panel)
            return;
        // The navigator is already disposing of the panel, so a later _close() must find nothing
        // to do.
        m_panel = nullptr;
        m_view = nullptr;
        if (!opening->shown.isCompleted()) {
            // Closed while opening: open() reports it, no event follows.
            m_settled = true;
            opening->reason = QStringLiteral("The checkout was closed.");
            opening->shown.complete(false);
            return;
        }
        // Once the checkout has opened, open() has nothing left to report, so leaving is told
        // through the failure event.
        if (!m_settled) {
            m_settled = true;
            emitFailure(Failure { cancelledCode, QStringLiteral("Payment cancelled") });
        }
    });
    // The panel is the timer's context, so the callback does not run once the panel has been
    // destroyed.
    QTimer::singleShot(openTimeout, panel, [opening] {
        opening->reason = QStringLiteral("The checkout did not open in time.");
        opening->shown.complete(false);
    });
    // The page sits at the script's origin (its root, as the engine writes it back) so the bridge knows it.
    QUrl base = script.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    base.setPath(QStringLiteral("/"));
    view->loadHtml(checkoutPage(script, options), base);

    auto waiting = opening->shown.future();
    const bool shown = co_await std::move(waiting);
    // A newer open() may have replaced m_opening meanwhile; its panel must not be closed by this
    // older failure.
    if (!shown) {
        // Not opened: no outcome follows, and the page goes.
        if (m_opening == opening) {
            m_settled = true;
            _close();
        }
        throw OpenError(opening->reason.toStdString());
    }
}

void WebCheckoutGateway::_onMessage(const QString &argument)
{
    // Parsing without exceptions: malformed text gives a discarded value, which is not an object
    // and is dropped by the next check.
    const Json message = Json::parse(argument.toStdString(), nullptr, false);
    if (!message.is_object())
        return;
    const QString event = textField(message, "event").value_or(QString());
    if (event == QLatin1String("opened")) {
        // Opening is not an outcome, so m_settled stays false and a result can still follow.
        if (m_opening)
            m_opening->shown.complete(true);
        return;
    }
    if (event == QLatin1String("unavailable")) {
        if (m_opening) {
            m_opening->reason = textField(message, "reason").value_or(QStringLiteral("The checkout did not start."));
            m_opening->shown.complete(false);
        }
        return;
    }
    if (event == QLatin1String("wallet")) {
        // Choosing a wallet does not settle the checkout either: the page stays open and may still
        // report success, failure or cancellation.
        emitExternalWallet(ExternalWallet { textField(message, "wallet").value_or(QString()) });
        return;
    }
    // Unknown events are dropped, and so is any outcome after the first.
    if (m_settled || (event != QLatin1String("success") && event != QLatin1String("failure")
                         && event != QLatin1String("cancelled")))
        return;
    // Settled and closed before the event goes out, so a handler may call open() again at once
    // without this code then closing the new checkout.
    m_settled = true;
    _close();
    if (event == QLatin1String("success")) {
        emitSuccess(Success { textField(message, "payment_id"), textField(message, "order_id"),
            textField(message, "signature") });
    } else if (event == QLatin1String("failure")) {
        emitFailure(Failure { codeField(message), textField(message, "message") });
    } else {
        // The same code and text as leaving by the back action, so the store sees one kind of
        // cancellation.
        emitFailure(Failure { cancelledCode, QStringLiteral("Payment cancelled") });
    }
}

void WebCheckoutGateway::_close()
{
    // A local copy, since the member has to be cleared before the navigator is asked to go back.
    QPointer<QWidget> panel = m_panel;
    m_panel = nullptr;
    m_view = nullptr;
    if (!panel)
        return;
    Navigator *navigator = Navigator::instance();
    // back() leaves whatever page is on top, so it is called only when that is this panel. A panel
    // the navigator does not hold is deleted later rather than at once, as this may be running
    // inside a message from its own web view.
    if (navigator && navigator->contains(panel) && navigator->currentPage() == panel)
        navigator->back();
    else if (!navigator || !navigator->contains(panel))
        panel->deleteLater();
}
