/*
 * Runs a shop on the academy's server in four steps: quote a coupon, generate an order, pay at the
 * scripted gateway, verify the payment. Order generation parks a payable order in
 * `Store::pending`. The checkout script then posts its id to `/checkout/pay`, which answers with a
 * signed payment, and `payment-verify` recomputes that signature, takes the order out of `pending`
 * and records the purchase. An order with nothing to pay skips the gateway and is recorded while
 * it is generated. The handlers share one `Store` and write purchases into the academy's own
 * fixtures.
 */
#include "sample_checkout.h"

#include "sample_academy.h"

#include <QDateTime>
#include <QHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// What must be remembered between generating an order and verifying its payment. `amount` is the
// sum after any coupon, and `coupon` keeps the student's spelling, trimmed, or is empty when none
// was used.
struct Order {
    qint64 itemId = 0;
    QString purchaseType;
    QString coupon;
    double amount = 0;
};

// The state behind the store routes, held in memory for as long as the handlers that share it.
struct Store {
    QByteArray secret;
    QHash<QString, Order> pending; // gateway order id -> order
    // One counter for both transaction ids and purchase record ids, so the two never collide: the
    // first free order takes 70001 as its transaction and 70002 as its history record.
    qint64 nextId = 70001;
};

// Builds the success envelope; `refuse` uses the same four fields, so a client can parse both
// replies alike.
RouteResponse ok(const Json &data, const char *message)
{
    return RouteResponse::json(Json { { "status", true }, { "status_code", 200 }, { "message", message }, { "data", data } });
}

// Puts the status in the body and in the HTTP reply, so a client may look at either. `data` is an
// empty object rather than null.
RouteResponse refuse(int status, const QString &message)
{
    return RouteResponse::json(Json { { "status", false }, { "status_code", status },
                                   { "message", message.toStdString() }, { "data", Json::object() } },
        status);
}

// Lets a field arrive as a string or as a whole number: "12" and 12 both give "12". A missing key,
// a fraction, a boolean or null gives empty text, which callers then read as id 0 or as no amount.
QString textOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return {};
    if (found->is_string())
        return QString::fromStdString(found->get<std::string>());
    if (found->is_number_integer())
        return QString::number(found->get<qint64>());
    return {};
}

std::optional<double> amountOf(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// Draws each character independently from the 62 letters and digits.
QString randomToken(int length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    // The array's size is 63 with its closing NUL, so one is taken off to keep the NUL from being
    // drawn; `bounded` excludes its upper limit, giving indexes 0 to 61.
    for (int i = 0; i < length; ++i)
        out.append(QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))]));
    return out;
}

// The catalogue record of an item by its purchase type (a copy), or none.
std::optional<Json> findItem(const QHash<QString, Json> &fixtures, const QString &purchaseType, qint64 id)
{
    // The id is compared as a JSON number, so a fixture item whose id is written as a string does
    // not match. The first match wins, and a list that is missing or not an array counts as empty.
    const auto search = [id](const Json &list) -> std::optional<Json> {
        if (!list.is_array())
            return std::nullopt;
        for (const Json &item : list) {
            if (item.is_object() && item.contains("id") && item.at("id") == Json(id))
                return item;
        }
        return std::nullopt;
    };
    const auto packages = fixtures.constFind(QStringLiteral("packages"));
    // E-books live in their own fixture, so they are handled before the check that gives up when
    // there is no packages fixture.
    if (purchaseType == QLatin1String("Ebook")) {
        const auto ebooks = fixtures.constFind(QStringLiteral("ebooks"));
        return ebooks == fixtures.constEnd() ? std::nullopt : search(ebooks->value("catalogue", Json()));
    }
    if (packages == fixtures.constEnd())
        return std::nullopt;
    if (purchaseType == QLatin1String("Video Package"))
        return search(packages->value("video_courses", Json()));
    if (purchaseType == QLatin1String("Test Batch"))
        return search(packages->value("test_batches", Json()));
    if (purchaseType == QLatin1String("Test Package"))
        return search(packages->value("paid_test_series", Json()));
    // Purchase types are matched exactly, including case; an unknown one ends here as not found,
    // which makes order generation answer 404.
    return std::nullopt;
}

// The amount a coupon leaves to pay, or the reason it is refused.
struct CouponOutcome {
    // Set when the coupon is accepted. It is optional because 0 is a valid result (FREE100), so
    // callers must test whether it holds a value, not whether that value is zero.
    std::optional<double> amount;
    // The message for the student, filled only when `amount` is empty.
    QString refusal;
};
// Matches the code without regard to case or surrounding spaces. SAVE10 rounds to a whole amount:
// 499 gives 449.1, so 449 is left to pay. Blank text is refused as invalid, so a caller for whom a
// coupon is optional must check for that first.
CouponOutcome applyCoupon(const QString &code, double total)
{
    const QString upper = code.trimmed().toUpper();
    if (upper == QLatin1String("SAVE10"))
        return { std::round(total * 0.9), {} };
    if (upper == QLatin1String("FREE100"))
        return { 0.0, {} };
    if (upper == QLatin1String("EXPIRED"))
        return { std::nullopt, QStringLiteral("This coupon has expired") };
    return { std::nullopt, QStringLiteral("Invalid coupon code") };
}

// The list price the student pays without a coupon: the offer, else the price.
double itemPrice(const Json &item)
{
    // An offer that is missing, unreadable or 0 means there is no offer, so the price applies. An
    // item with no readable price either comes out as 0.
    const auto offer = amountOf(textOf(item, "offer_price"));
    if (offer && *offer > 0)
        return *offer;
    return amountOf(textOf(item, "price")).value_or(0);
}

QString money(double amount)
{
    // Whole amounts lose their decimals and others get two: 449 gives "449", 449.5 gives "449.50".
    return QString::number(amount, 'f', amount == std::floor(amount) ? 0 : 2);
}

// Adds a purchase to the history (and the bought e-book to the shelf), newest first; studentId is the
// buyer.
void recordPurchase(QHash<QString, Json> &fixtures, Store &store, qint64 studentId, const Order &order,
    const Json &item, const QString &orderId, const QString &paymentId, const char *method)
{
    // The clock is read once so that the created, start and expiry dates of a record agree even
    // when the call runs across midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    Json record = Json::object();
    record["id"] = store.nextId++;
    record["user_id"] = studentId;
    record["slug"] = ("order-" + orderId).toStdString();
    // A purchase without a coupon stores null here, not an empty string.
    record["coupon_code"] = order.coupon.isEmpty() ? Json() : Json(order.coupon.toStdString());
    // `total_amount` is the item's list price and `amount` what was really charged. With a price
    // of 999, an offer of 799 and SAVE10 on the offer, the record shows "999" and "719".
    record["total_amount"] = textOf(item, "price").toStdString();
    record["amount"] = money(order.amount).toStdString();
    record["order_id"] = orderId.toStdString();
    record["paying_id"] = paymentId.toStdString();
    record["paying_status"] = "success";
    record["method"] = method;
    record["test_video_id"] = order.itemId;
    record["purchase_type"] = order.purchaseType.toStdString();
    // Access lasts 365 days; `day_diff` below states the same span and has to change together with
    // this line.
    record["expiry_date"] = now.addDays(365).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    record["created_at"] = stamp.toStdString();
    record["updated_at"] = stamp.toStdString();
    record["start_date"] = now.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    record["day_diff"] = 365;
    record["title"] = item.value("title", "");
    record["image"] = item.value("image", "");
    // Falls back to `description` for items that have no `desc` key.
    record["description"] = item.value("desc", item.value("description", ""));
    record["short_desc"] = item.value("short_desc", "");
    record["pdf_file"] = nullptr;
    record["progress"] = 0;
    record["completed_items"] = 0;
    record["total_items"] = item.value("total_assign_video", 0);
    record["total_assign_video"] = item.value("total_assign_video", 0);
    record["total_assign_pdf"] = item.value("total_pdf", 0);
    // Creates the entry as null when the fixture has no history yet, hence the array check before
    // inserting.
    Json &purchases = fixtures[QStringLiteral("purchases")];
    if (!purchases.is_array())
        purchases = Json::array();
    purchases.insert(purchases.begin(), std::move(record));

    if (order.purchaseType == QLatin1String("Ebook")) {
        Json &ebooks = fixtures[QStringLiteral("ebooks")];
        // The item was found in this fixture's catalogue, so the entry exists and is an object.
        // `value` returns a copy of the shelf, which is why the extended list must be stored back
        // below.
        Json shelf = ebooks.value("purchased", Json::array());
        Json book = Json { { "id", order.itemId }, { "image", item.value("image", "") },
            { "short_desc", item.value("short_desc", "") }, { "desc", item.value("desc", "") }, { "file_list", Json::array() } };
        shelf.insert(shelf.begin(), std::move(book));
        ebooks["purchased"] = std::move(shelf);
    }
    std::printf("[SampleCheckout] purchase recorded: %s %lld (order %s)\n", qPrintable(order.purchaseType),
        static_cast<long long>(order.itemId), qPrintable(orderId));
    // Flushed so that the line shows at once even when the output goes to a pipe or a file, where
    // it would otherwise sit in a buffer.
    std::fflush(stdout);
}

// The stand-in of the gateway's checkout script: window.Razorpay with the parts the app's page uses.
const char kCheckoutScript[] = R"JS(
(function () {
  var payUrl = new URL('/checkout/pay', document.currentScript.src).toString();
  function Razorpay(options) { this.options = options || {}; this.handlers = {}; }
  Razorpay.prototype.on = function (name, fn) { this.handlers[name] = fn; };
  Razorpay.prototype.open = function () {
    var self = this, o = this.options, p = o.prefill || {};
    var style = document.createElement('style');
    style.textContent = 'body{margin:0;font-family:sans-serif;background:#0f172a}' +
      '#sample-checkout{margin:24px auto;max-width:360px;background:#fff;border-radius:16px;padding:20px;color:#0f172a}' +
      '#sample-checkout h1{font-size:18px;margin:0 0 4px}#sample-checkout .muted{color:#64748b;font-size:13px}' +
      '#sample-checkout .amount{font-size:28px;font-weight:700;margin:16px 0}' +
      '#sample-checkout button{display:block;width:100%;margin-top:10px;padding:12px;border-radius:10px;border:0;font-size:15px}' +
      '#pay{background:#2563eb;color:#fff}#fail{background:#fee2e2;color:#b91c1c}#cancel{background:#e2e8f0}#wallet{background:#ecfdf5;color:#047857}';
    document.head.appendChild(style);
    var panel = document.createElement('div');
    panel.id = 'sample-checkout';
    function line(tag, text, cls) { var e = document.createElement(tag); e.textContent = text; if (cls) e.className = cls; panel.appendChild(e); return e; }
    line('div', 'Sample payment gateway', 'muted');
    line('h1', String(o.name || ''));
    line('div', String(o.description || ''), 'muted');
    line('div', '\u20b9' + (Number(o.amount || 0) / 100).toFixed(2), 'amount');
    line('div', 'Paying as ' + [p.name, p.email, p.contact].filter(function (v) { return v; }).join(' \u00b7 '), 'muted');
    line('div', 'Order ' + String(o.order_id || ''), 'muted');
    function button(id, text, action) { var b = line('button', text); b.id = id; b.onclick = action; }
    function close() { panel.remove(); }
    function failed(code, description) {
      if (self.handlers['payment.failed'])
        self.handlers['payment.failed']({ error: { code: code, description: description, reason: 'payment_failed' } });
    }
    button('pay', 'Pay', function () {
      fetch(payUrl, { method: 'POST', headers: { 'Content-Type': 'application/json' },
                      body: JSON.stringify({ order_id: o.order_id, amount: o.amount }) })
        .then(function (r) { return r.json(); })
        .then(function (r) {
          if (r.razorpay_payment_id) { close(); if (o.handler) o.handler(r); }
          else failed('BAD_REQUEST_ERROR', r.message || 'The order was not accepted.');
        })
        .catch(function () { failed('NETWORK_ERROR', 'The sample gateway could not be reached.'); });
    });
    button('fail', 'Fail', function () { failed('BAD_REQUEST_ERROR', 'Payment failed (sample gateway).'); });
    button('cancel', 'Cancel', function () { close(); if (o.modal && o.modal.ondismiss) o.modal.ondismiss(); });
    button('wallet', 'Wallet', function () {
      if (o.external && o.external.handler) o.external.handler({ external_wallet: 'paytm' });
    });
    document.body.appendChild(panel);
  };
  window.Razorpay = Razorpay;
})();
)JS";

} // namespace

// Both the pay step and the verify step call this, so the signed text has one definition: for
// order "order_A" and payment "pay_B" it is "order_A|pay_B". The result is 64 lowercase hex
// digits, and verification compares it case-sensitively.
QString SampleCheckout::signature(const QByteArray &secret, const QString &orderId, const QString &paymentId)
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash((orderId + QLatin1Char('|') + paymentId).toUtf8(), secret, QCryptographicHash::Sha256)
            .toHex());
}

void SampleCheckout::addRoutes(SampleAcademy &academy)
{
    // Shared ownership, because the handlers below run long after this function has returned; each
    // one that needs the store keeps it alive.
    auto store = std::make_shared<Store>();
    // A fresh secret each run: nothing that signs payments is stored or built in.
    store->secret = randomToken(32).toLatin1();
    // Handlers capture this by reference and so reach the academy's own map, not a copy. The
    // academy must therefore outlive its routes.
    QHash<QString, Json> &fixtures = academy.m_fixtures;
    // The purchase joins the history, and the item is the signed-in student's: from now on its package
    // or e-book replies say bought.
    const auto complete = [&academy, store](const Order &order, const Json &item, const QString &orderId,
                              const QString &paymentId, const char *method) {
        // The student is asked for at the moment of purchase, not when the routes are added, so a
        // later sign-in is taken into account.
        recordPurchase(academy.m_fixtures, *store, academy.studentId(), order, item, orderId, paymentId, method);
        academy.recordBought(order.itemId);
    };

    // Gives a quote only: nothing is reserved or remembered, and order generation applies the
    // coupon again by itself.
    academy.api("POST", QStringLiteral("coupon-apply"), true, [&fixtures](const RouteRequest &r) {
        const Json body = r.jsonObject();
        const std::optional<Json> item = findItem(fixtures, textOf(body, "purchase_type"), textOf(body, "test_video_id").toLongLong());
        // The total sent by the client comes first; the item's own price is used only when that is
        // missing or unreadable. An unknown item is therefore no error here, and without either
        // figure the total is 0.
        const double total = amountOf(textOf(body, "total_amount")).value_or(item ? itemPrice(*item) : 0);
        const CouponOutcome outcome = applyCoupon(textOf(body, "coupon_code"), total);
        if (!outcome.amount)
            return refuse(422, outcome.refusal);
        return ok(Json { { "amount", *outcome.amount }, { "coupon_code", textOf(body, "coupon_code").trimmed().toUpper().toStdString() } },
            "Coupon applied");
    });

    // Checks the item and the coupon first, then either completes a free order or parks a payable
    // one for the gateway.
    academy.api("POST", QStringLiteral("test-course-ebook-order-generate"), true, [&fixtures, store, complete](const RouteRequest &r) {
        const Json body = r.jsonObject();
        Order order;
        order.itemId = textOf(body, "test_video_id").toLongLong();
        order.purchaseType = textOf(body, "purchase_type");
        const std::optional<Json> item = findItem(fixtures, order.purchaseType, order.itemId);
        // Must come before the amount is worked out: the argument of `value_or` is evaluated even
        // when the client sent a total, so `*item` has to exist.
        if (!item)
            return refuse(404, QStringLiteral("This item cannot be bought."));
        // This is the total before the coupon. A client that sent the discounted figure together
        // with the code would be discounted twice: 500 to 450, then to 405.
        order.amount = amountOf(textOf(body, "total_amount")).value_or(itemPrice(*item));
        order.coupon = textOf(body, "coupon_code").trimmed();
        if (!order.coupon.isEmpty()) {
            const CouponOutcome outcome = applyCoupon(order.coupon, order.amount);
            if (!outcome.amount)
                return refuse(422, outcome.refusal);
            order.amount = *outcome.amount;
        }
        // Taken after the refusals, so a refused request uses up no number.
        const qint64 transactionId = store->nextId++;
        // Nothing to pay means no gateway step: the purchase is recorded right away, the ids are
        // built from the transaction number, and the empty gateway order id goes back with the
        // reply.
        if (order.amount <= 0) {
            const QString orderId = QStringLiteral("FREE-%1").arg(transactionId);
            const QString paymentId = QStringLiteral("free_%1").arg(transactionId);
            complete(order, *item, orderId, paymentId, "coupon");
            return ok(Json { { "id", transactionId }, { "razorPayOrderId", "" }, { "is_free_checkout", true },
                          { "order_id", orderId.toStdString() }, { "payment_id", paymentId.toStdString() } },
                "Access unlocked");
        }
        const QString gatewayOrder = QStringLiteral("order_") + randomToken(14);
        // The order stays here until a payment for it is verified. Cancelling or failing in the
        // checkout does not remove it, so it can still be paid afterwards.
        store->pending.insert(gatewayOrder, order);
        return ok(Json { { "id", transactionId }, { "razorPayOrderId", gatewayOrder.toStdString() }, { "free_checkout", false } },
            "Order generated");
    });

    // Accepts a payment when its order is pending and its signature matches the one computed here.
    // An unknown order, an empty payment id and a wrong signature all get the same reply.
    academy.api("POST", QStringLiteral("payment-verify"), true, [&fixtures, store, complete](const RouteRequest &r) {
        const Json body = r.jsonObject();
        const QString orderId = textOf(body, "razorpay_order_id");
        const QString paymentId = textOf(body, "razorpay_payment_id");
        const QByteArray given = textOf(body, "razorpay_signature").toLatin1();
        const auto pending = store->pending.constFind(orderId);
        const QByteArray expected = signature(store->secret, orderId, paymentId).toLatin1();
        if (pending == store->pending.constEnd() || paymentId.isEmpty() || given.size() != expected.size()
            || given != expected)
            return refuse(400, QStringLiteral("Payment could not be verified."));
        // Copied before the removal, since the iterator points into the map and is no longer valid
        // after it.
        const Order order = *pending;
        // Removing the order makes verification a one-time step: sending the same payment again
        // gets the 400 above, not a second purchase.
        store->pending.remove(orderId);
        // The item is looked up afresh because the order holds only its id and type. Were it gone
        // from the fixtures, the payment would still verify but no purchase would be added.
        if (const std::optional<Json> item = findItem(fixtures, order.purchaseType, order.itemId))
            complete(order, *item, orderId, paymentId, "card");
        return ok(Json { { "order_id", orderId.toStdString() }, { "payment_id", paymentId.toStdString() } }, "Payment verified");
    });

    // Only logs the report; the pending order is left as it is, so the student can try again.
    academy.api("POST", QStringLiteral("payment-failure-report"), true, [](const RouteRequest &r) {
        const Json body = r.jsonObject();
        // The converted texts are temporaries that live until `printf` returns, so their pointers
        // may be passed directly but not kept.
        std::printf("[SampleCheckout] payment failed: order %s, code %s, message %s (app %s build %s)\n",
            qPrintable(textOf(body, "razorpay_order_id")), qPrintable(textOf(body, "payment_error_code")),
            qPrintable(textOf(body, "payment_error_message")), r.header("X-App-Version").constData(),
            r.header("X-Build-Number").constData());
        std::fflush(stdout);
        return ok(Json::object(), "Reported");
    });

    // The script derives the address of the pay step from its own source address, so both routes
    // have to be served from the same host and port.
    academy.server().route("GET", QStringLiteral("/checkout/checkout.js"), [](const RouteRequest &) {
        return RouteResponse::bytes(QByteArray(kCheckoutScript), "application/javascript; charset=utf-8");
    });
    // The gateway's side of a payment: any pending order is paid and signed.
    academy.server().route("POST", QStringLiteral("/checkout/pay"), [store](const RouteRequest &r) {
        const QString orderId = textOf(r.jsonObject(), "order_id");
        // The reply has no `razorpay_payment_id`, which the script takes as a failure and passes
        // this message to the page's `payment.failed` handler.
        if (!store->pending.contains(orderId))
            return refuse(404, QStringLiteral("Unknown order."));
        // The order is not removed here, as the verify step still has to find it. Paying twice
        // yields two signed payment ids, of which the first to be verified uses up the order.
        const QString paymentId = QStringLiteral("pay_") + randomToken(14);
        return RouteResponse::json(Json { { "razorpay_payment_id", paymentId.toStdString() },
            { "razorpay_order_id", orderId.toStdString() },
            { "razorpay_signature", signature(store->secret, orderId, paymentId).toStdString() } });
    });
}
