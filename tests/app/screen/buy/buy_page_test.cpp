// The phone checkout against the recording fake backend and the fake gateway: the order and the
// options handed to the gateway, verification and where a purchase leads, the failure dialog and its
// report, the wallet notice, free checkouts and the refusals before the gateway opens.

#include "fake_payment_gateway.h"
#include "phone_grab_scope.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/app/app_hooks.h"
#include "app/context/app_routes.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/models/other/profilemodel.h"
#include "app/screen/buy/buy_page.h"
#include "app/screen/paid_courses/details_courses.h"
#include "screen_stand_in.h"
#include "platform/json/json.h"
#include "platform/state/controller_registry.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTcpServer>
#include <QTest>

namespace {

// Runs the checkout from the Pay button to the page a purchase leads to, with a fake backend that
// records requests and a fake gateway whose outcome the test chooses. Paying fetches an order and
// then opens the gateway; the test waits for the opened options and only then reports success,
// failure or a wallet. Success leads to a verification request, and its reply decides between the
// bought item, a notice and a pending dialog. Replies are swapped by registering the same path
// again before the step that needs it. Request bodies are compared as whole text, so key order
// counts.
Json ok(const Json &data)
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", "ok" }, { "data", data } };
}

// The default offer has a fraction on purpose: 19.99 must reach the gateway as 1999, which an
// offer in whole rupees would not prove. The id doubles as the package id in requests.
BuyPage::Item item(const QString &type, qint64 id = 601, const QString &offer = QStringLiteral("19.99"))
{
    BuyPage::Item in;
    in.linkId = id;
    in.description = QStringLiteral("Quantitative Aptitude Notes");
    in.image = QString();
    in.price = QStringLiteral("399");
    in.offerPrice = offer;
    in.purchaseType = type;
    return in;
}

// A fixture with a signed-in student, the settings (with the gateway key unless told otherwise) and an
// order generator that numbers its orders.
struct Checkout {
    ShellFixture f;
    // Installed before open() builds a page, so that the page is given the fake gateway.
    FakePaymentGateway::Install install;
    // Numbers the orders: the first has id 71 and "order_1", the second 72 and "order_2". A test
    // can therefore tell a new order from one used again.
    int orders = 0;
    // A plain pointer to the page last opened. Once a purchase has replaced the checkout it may no
    // longer be valid, so the helpers that go through it are for use before that.
    BuyPage *page = nullptr;

    explicit Checkout(bool withKey = true)
    {
        f.storeToken(QStringLiteral("tok-1"));
        // Without the key the settings still load successfully and just hold another field, so the
        // test meets a missing key and not a failed load.
        f.backend.onJson("GET", QStringLiteral("/api/comman-setting-get"),
            ok(withKey ? Json { { "razorpay_key", "rzp_test_k1" } } : Json { { "support_email", "a@b.c" } }));
        // The handler keeps a pointer to this object and runs for each order request, so a
        // Checkout has to stay where it was built.
        f.backend.onHandler("POST", QStringLiteral("/api/test-course-ebook-order-generate"), [this](const RecordedRequest &) {
            ++orders;
            return FakeResponse::json(ok(Json { { "id", 70 + orders }, { "razorPayOrderId", "order_" + std::to_string(orders) } }));
        });
        f.backend.onJson("GET", QStringLiteral("/api/all-purchase-history"),
            ok(Json { { "data", Json::array() }, { "total", 0 } }));
        f.backend.onJson("POST", QStringLiteral("/api/payment-failure-report"), ok(Json::object()));
        f.backend.onJson("POST", QStringLiteral("/api/payment-verify"), ok(Json::object()));
    }

    // Returns after the first request has been seen and a short wait has passed, because paying
    // needs the gateway key from the settings. A click before that could meet an empty key.
    BuyPage *open(const BuyPage::Item &in)
    {
        page = new BuyPage(in);
        f.show(page, QStringLiteral("BuyPage"));
        // The settings load the start step began.
        f.backend.waitForRequests(1);
        QTest::qWait(50);
        return page;
    }
    QAbstractButton *button(const char *name) const { return page->findChild<QAbstractButton *>(QString::fromLatin1(name)); }
    void pay() const { button("BuyPayButton")->click(); }
    // The cast is unchecked and holds because the fake was installed before the page was made.
    FakePaymentGateway *gateway() const { return static_cast<FakePaymentGateway *>(page->gateway()); }
    // Gives an empty string when nothing was sent to the path, so a comparison with an expected
    // body fails cleanly instead of reading past an empty list.
    QString lastBody(const QString &path) const
    {
        const QList<RecordedRequest> sent = f.backend.requestsTo(path);
        return sent.isEmpty() ? QString() : QString::fromUtf8(sent.last().body);
    }
    // Searches from the root, since dialogs lie over the page and not inside it; null means that
    // no such dialog is there.
    QWidget *dialog(const char *name) const { return f.root->findChild<QWidget *>(QString::fromLatin1(name)); }
};

} // namespace

class BuyPageTest : public QObject
{
    Q_OBJECT

private slots:
    // Paying generates an order with the offer and no unapplied code, then opens the gateway with the
    // options in the gateway's order, the profile as prefill and the amount in paise.
    void payOpensTheGatewayWithTheOrder()
    {
        Checkout c;
        Profile profile;
        // The mobile number is left unset, which is why the prefill below expects an empty
        // contact.
        profile.name = QStringLiteral("Asha Verma");
        profile.email = QStringLiteral("asha@kestovar.test");
        ControllerRegistry::instance().find<UserController>()->userProfile.update(
            [&](std::optional<Profile> &held) { held = profile; });
        c.open(item(QStringLiteral("Ebook")));
        // Typed but never applied, so the order body below must carry no coupon code at all.
        c.page->couponField()->setText(QStringLiteral("TYPED "));
        c.pay();
        QTRY_COMPARE(c.gateway()->openedOptions.size(), 1);
        QCOMPARE(c.lastBody(QStringLiteral("/api/test-course-ebook-order-generate")),
            QStringLiteral("{\"test_video_id\":601,\"purchase_type\":\"Ebook\",\"total_amount\":\"19.99\"}"));
        // The amount is in paise: 19.99 rupees times 100 is 1999. It is a number here, while the
        // order request above carries the offer as the text "19.99".
        QCOMPARE(c.gateway()->openedOptions.first(),
            QStringLiteral("{\"key\":\"rzp_test_k1\",\"amount\":1999,\"name\":\"Ebook Purchase\",\"order_id\":\"order_1\","
                           "\"description\":\"Quantitative Aptitude Notes\",\"prefill\":{\"contact\":\"\","
                           "\"email\":\"asha@kestovar.test\",\"name\":\"Asha Verma\"}}"));
        // The progress dialog must be gone once the gateway is open, or it would lie over the
        // checkout when the customer returns.
        QVERIFY(!c.dialog("BuyProgress"));
    }

    // A verified payment replaces the checkout with what was bought; the purchases reload from page 1.
    void successOpensWhatWasBought_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("route");
        QTest::newRow("e-book") << "Ebook" << "BuySuccess";
        QTest::newRow("video package") << "Video Package" << "DetailsCourses";
        QTest::newRow("test batch") << "Test Batch" << "DetailsTestBatch";
        QTest::newRow("test series") << "Test Package" << "TestSeriesDetails";
    }
    void successOpensWhatWasBought()
    {
        QFETCH(QString, type);
        Checkout c;
        c.open(item(type));
        c.pay();
        QTRY_COMPARE(c.gateway()->openedOptions.size(), 1);
        // The order id matches the first generated order, and the three values come back in the
        // verification body under their own keys.
        c.gateway()->succeed({ QStringLiteral("pay_9"), QStringLiteral("order_1"), QStringLiteral("sig") });
        QFETCH(QString, route);
        QTRY_COMPARE(c.f.nav->currentRouteName(), route);
        QCOMPARE(c.lastBody(QStringLiteral("/api/payment-verify")),
            QStringLiteral("{\"razorpay_order_id\":\"order_1\",\"razorpay_payment_id\":\"pay_9\",\"razorpay_signature\":\"sig\"}"));
        // Depth 1 shows that the checkout was replaced, so going back cannot return to a page that
        // has already been paid for.
        QCOMPARE(c.f.nav->depth(), 1);
        QTRY_VERIFY(!c.f.backend.requestsTo(QStringLiteral("/api/all-purchase-history")).isEmpty());
        QCOMPARE(c.f.backend.requestsTo(QStringLiteral("/api/all-purchase-history")).last().query, QStringLiteral("page=1"));
        // Only the e-book row ends on this page; for the other rows the cast gives null and the
        // ids are not checked.
        if (auto *success = qobject_cast<BuySuccess *>(c.f.nav->currentPage())) {
            QCOMPARE(success->orderId, QStringLiteral("order_1"));
            QCOMPARE(success->paymentId, QStringLiteral("pay_9"));
        }
    }

    // Right after a purchase the course's counts are unknown: the course page shows no count chips
    // (never "0 videos") until the purchase list's reload brings the record, then the record's counts.
    void boughtCourseWaitsForItsCounts()
    {
        Checkout c;
        PhoneGrabScope phone(c.f.root.get(), false);
        c.open(item(QStringLiteral("Video Package"), 105));
        // The record's test_video_id equals the item's id, 105, and the type is the same; that
        // ties the record to the course page. Its own id, 70001, is a different number.
        FakeResponse purchases = FakeResponse::json(ok(Json {
            { "data",
                Json::array({ Json { { "id", 70001 }, { "test_video_id", 105 }, { "purchase_type", "Video Package" },
                    { "total_assign_video", 52 }, { "total_assign_pdf", 16 } } }) },
            { "total", 1 } }));
        // The reply is held back until it is released, which keeps the moment between purchase and
        // reload open long enough to look at.
        purchases.hold = true;
        c.f.backend.on("GET", QStringLiteral("/api/all-purchase-history"), purchases);
        c.pay();
        QTRY_COMPARE(c.gateway()->openedOptions.size(), 1);
        c.gateway()->succeed({ QStringLiteral("pay_9"), QStringLiteral("order_1"), QStringLiteral("sig") });
        QTRY_COMPARE(c.f.nav->currentRouteName(), QStringLiteral("DetailsCourses"));
        auto *course = qobject_cast<DetailsCourses *>(c.f.nav->currentPage());
        QVERIFY(course);
        QTRY_VERIFY(course->findChild<QWidget *>(QStringLiteral("detailsPage")));
        // The reload has to be under way before the checks below, or missing counts would only
        // show that nobody had asked yet.
        QTRY_VERIFY(!c.f.backend.requestsTo(QStringLiteral("/api/all-purchase-history")).isEmpty());
        // The title is there before the record arrives, so the page has opened with what the
        // checkout knew.
        QVERIFY(findByText(course, QStringLiteral("Quantitative Aptitude Notes")));
        QVERIFY(!course->countsKnown());
        // Goes through the visible texts one by one, so a failure names the chip that should not
        // be there.
        for (const QString &text : visibleTexts(course)) {
            QVERIFY2(
                !text.endsWith(QLatin1String(" videos")) && !text.endsWith(QLatin1String(" PDFs")), qPrintable(text));
            QVERIFY2(!text.contains(QLatin1String("0 videos and 0 PDFs")), qPrintable(text));
        }
        // The picture is optional: without a folder the test goes on to the counts, where a skip
        // would lose them.
        if (!grabFolder().isEmpty()) {
            QVERIFY(phoneLoadedForPicture(c.f.root.get()));
            QVERIFY(c.f.root->grab().save(grabFolder() + QStringLiteral("/phone_course_right_after_purchase.png")));
        }
        // Lets the held reply go; the counts then come from the record, 52 videos and 16 PDFs.
        c.f.backend.releaseHeld();
        QTRY_VERIFY(findByText(course, QStringLiteral("52 videos")));
        QVERIFY(findByText(course, QStringLiteral("16 PDFs")));
        QVERIFY(course->countsKnown());
    }

    // A success the backend does not verify, or one missing a value, keeps the checkout with a notice.
    void unverifiedSuccessKeepsTheCheckout_data()
    {
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("notice");
        // The rows step through the choice of notice: the backend's own message, a general text
        // when there is none, another text when the message is not a string, and one for an event
        // that lacks a value.
        QTest::newRow("refused") << true << QByteArray("{\"status_code\":400,\"message\":\"Signature mismatch\"}")
                                 << "Signature mismatch";
        QTest::newRow("refused without message") << true << QByteArray("{\"status_code\":400}") << "Payment verification failed.";
        QTest::newRow("unreadable message") << true << QByteArray("{\"status_code\":400,\"message\":[1]}")
                                            << "Payment verification failed. Please contact support.";
        QTest::newRow("incomplete event") << false << QByteArray() << "Payment response was incomplete. Please contact support.";
    }
    void unverifiedSuccessKeepsTheCheckout()
    {
        QFETCH(bool, complete);
        QFETCH(QByteArray, reply);
        Checkout c;
        // The HTTP status is 200 in all rows, so the refusal has to be read from status_code in
        // the body.
        c.f.backend.on("POST", QStringLiteral("/api/payment-verify"), FakeResponse::text(reply, 200, "application/json"));
        c.open(item(QStringLiteral("Ebook")));
        c.pay();
        QTRY_COMPARE(c.gateway()->openedOptions.size(), 1);
        // The missing signature is an empty optional, not an empty string, which is how the
        // incomplete event is told apart.
        c.gateway()->succeed({ QStringLiteral("pay_9"), QStringLiteral("order_1"),
            complete ? std::optional<QString>(QStringLiteral("sig")) : std::nullopt });
        QFETCH(QString, notice);
        QVERIFY(c.f.waitForNotice(notice));
        QCOMPARE(c.f.nav->currentPage(), c.page);
        QVERIFY(!c.dialog("BuyProgress"));
        // An incomplete event must stop before the backend: the list of verifications is empty
        // exactly when a value was missing.
        QCOMPARE(c.f.backend.requestsTo(QStringLiteral("/api/payment-verify")).isEmpty(), !complete);
    }

    // A verification that never reached the academy (no connection, a web page, a proxy's error page,
    // JSON cut short) neither opens the item nor calls the payment failed: it is being checked, and
    // "Check again" verifies the same payment once more.
    void unreachedVerificationIsCheckedAgain_data()
    {
        QTest::addColumn<int>("status"); // 0: the connection is refused
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("refused") << 0 << QByteArray();
        QTest::newRow("web page") << 200 << QByteArray("<html><body>Sign in to the Wi-Fi</body></html>");
        QTest::newRow("502") << 502 << QByteArray("<html><body>Bad Gateway</body></html>");
        QTest::newRow("cut JSON") << 200 << QByteArray("{\"status\":true,\"status_code\":200,\"da");
    }
    void unreachedVerificationIsCheckedAgain()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Checkout c;
        c.open(item(QStringLiteral("Ebook")));
        c.pay();
        QTRY_COMPARE(c.gateway()->openedOptions.size(), 1);
        // The base address is kept so it can be put back; the environment belongs to the whole
        // process, and later requests read it as well.
        const QByteArray apiBase = qgetenv("KESTOVAR_API_BASE");
        if (status == 0) {
            // Listening on a port the system picks and then closing it gives an address where
            // nothing answers, so the connection is refused at once without a long timeout.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            const quint16 port = probe.serverPort();
            probe.close();
            qputenv("KESTOVAR_API_BASE", QStringLiteral("http://127.0.0.1:%1/api/").arg(port).toUtf8());
        } else {
            // Overrides the registered replies for all paths until it is lifted below, as a
            // captive network would answer any request with its own page.
            c.f.backend.answerEveryRequest(FakeResponse::text(body, status, "text/html"));
        }
        c.gateway()->succeed({ QStringLiteral("pay_9"), QStringLiteral("order_1"), QStringLiteral("sig") });
        QTRY_VERIFY(c.dialog("BuyVerificationPending"));
        QWidget *pending = c.dialog("BuyVerificationPending");
        QVERIFY(visibleTexts(pending).contains(QStringLiteral("Payment being checked")));
        QVERIFY(visibleTexts(pending).contains(QStringLiteral("Order ID: order_1")));
        QCOMPARE(c.f.nav->currentPage(), c.page);
        QVERIFY(!c.dialog("BuyProgress"));
        // The failure dialog must stay away: the money may have been taken, and a customer told
        // that the payment failed might pay twice.
        QVERIFY(!c.dialog("BuyPaymentFailed"));
        // With the connection refused, the request never reaches the fake backend, so it counts 0;
        // otherwise the fake saw it and counts 1. The retry below adds one to either count.
        QCOMPARE(c.f.backend.requestsTo(QStringLiteral("/api/payment-verify")).size(), status == 0 ? 0 : 1);

        // The address and the normal replies are restored before the click, so that the second
        // verification reaches the success reply set up by Checkout.
        qputenv("KESTOVAR_API_BASE", apiBase);
        c.f.backend.answerEveryRequest(std::nullopt);
        // The pending dialog's "Check again" button has the same object name as Retry in the
        // failure dialog, so the search starts from the pending dialog.
        pending->findChild<QAbstractButton *>(QStringLiteral("BuyFailedRetry"))->click();
        QTRY_COMPARE(c.f.nav->currentRouteName(), QStringLiteral("BuySuccess"));
        QCOMPARE(c.f.backend.requestsTo(QStringLiteral("/api/payment-verify")).size(), status == 0 ? 1 : 2);
    }

    // A failure is reported (without waiting) and offered again: Retry generates a new order.
    void failureReportsAndRetryMakesANewOrder()
    {
        Checkout c;
        c.open(item(QStringLiteral("Test Batch"), 301, QStringLiteral("499")));
        // An unapplied code with blanks around it. The report below carries it trimmed, as
        // "TYPED", though an order leaves out a code that was not applied.
        c.page->couponField()->setText(QStringLiteral(" TYPED "));
        c.pay();
        QTRY_COMPARE(c.gateway()->openedOptions.size(), 1);
        // An event without code or message. The dialog then shows its general text, while the
        // report sends the code as the text "null" and the message as an empty string.
        c.gateway()->fail({});
        QTRY_VERIFY(c.dialog("BuyPaymentFailed"));
        const QStringList texts = visibleTexts(c.dialog("BuyPaymentFailed"));
        QVERIFY(texts.contains(QStringLiteral("Payment Failed")));
        QVERIFY(texts.contains(
            QStringLiteral("Your payment could not be processed. Please try again or use another payment method.")));
        QVERIFY(texts.contains(QStringLiteral("Order ID: order_1")));

        // Polled, because the report is sent alongside the dialog and may arrive after it is
        // shown.
        QTRY_COMPARE(c.f.backend.requestsTo(QStringLiteral("/api/payment-failure-report")).size(), 1);
        const RecordedRequest report = c.f.backend.requestsTo(QStringLiteral("/api/payment-failure-report")).first();
        // Version and build are taken from the request's headers and put into the expected body,
        // so the test needs no change for a new release and still proves that both places agree.
        const QString version = QString::fromUtf8(report.header("X-App-Version"));
        const QString build = QString::fromUtf8(report.header("X-Build-Number"));
        // Without this check, two empty values would match each other in the body below.
        QVERIFY(!version.isEmpty() && !build.isEmpty());
        // The detail id 71 is the id of the first generated order, and the amount has two
        // decimals: an offer of 499 becomes "499.00".
        QCOMPARE(QString::fromUtf8(report.body),
            QStringLiteral("{\"razorpay_order_id\":\"order_1\",\"razorpay_payment_id\":\"\",\"purchase_transaction_detail_id\":71,"
                           "\"payment_error_code\":\"null\",\"payment_error_message\":\"\",\"package_id\":301,"
                           "\"package_type\":\"Test Batch\",\"package_title\":\"Quantitative Aptitude Notes\",\"amount\":\"499.00\","
                           "\"coupon_code\":\"TYPED\",\"app_version\":\"%1\",\"build_number\":\"%2\",\"platform\":\"windows\","
                           "\"device_type\":\"windows\"}")
                .arg(version, build));
        QCOMPARE(report.header("Authorization"), QByteArray("Bearer tok-1"));

        c.dialog("BuyPaymentFailed")->findChild<QAbstractButton *>(QStringLiteral("BuyFailedRetry"))->click();
        QTRY_COMPARE(c.gateway()->openedOptions.size(), 2);
        // The second order proves that Retry starts over from the order request and does not open
        // the gateway again with the failed order.
        QCOMPARE(c.orders, 2);
        QVERIFY(c.gateway()->openedOptions.last().contains(QStringLiteral("\"order_id\":\"order_2\"")));
        QVERIFY(!c.dialog("BuyPaymentFailed"));

        // The gateway's message is shown trimmed; Cancel only closes.
        c.gateway()->fail({ 2, QStringLiteral("  Payment cancelled  ") });
        QTRY_VERIFY(c.dialog("BuyPaymentFailed"));
        QVERIFY(visibleTexts(c.dialog("BuyPaymentFailed")).contains(QStringLiteral("Payment cancelled")));
        // Cancel must leave the order count at 2, while the second failure has still been
        // reported.
        c.dialog("BuyPaymentFailed")->findChild<QAbstractButton *>(QStringLiteral("BuyFailedCancel"))->click();
        QTRY_VERIFY(!c.dialog("BuyPaymentFailed"));
        QCOMPARE(c.orders, 2);
        QTRY_COMPARE(c.f.backend.requestsTo(QStringLiteral("/api/payment-failure-report")).size(), 2);
        // A given code is sent as text too: 2 becomes "2".
        QVERIFY(c.lastBody(QStringLiteral("/api/payment-failure-report")).contains(QStringLiteral("\"payment_error_code\":\"2\"")));
    }

    void walletShowsANoticeOnTop()
    {
        Checkout c;
        c.open(item(QStringLiteral("Ebook")));
        c.pay();
        QTRY_COMPARE(c.gateway()->openedOptions.size(), 1);
        // Choosing a wallet is not an outcome: the notice appears for 3 seconds and the checkout
        // stays, still able to receive success or failure.
        c.gateway()->wallet(QStringLiteral("paytm"));
        QVERIFY(c.f.waitForNotice(QStringLiteral("Wallet: paytm")));
        QCOMPARE(c.f.noticeTitle(), QStringLiteral("External Wallet"));
        QCOMPARE(c.f.messenger->currentDuration(), std::chrono::milliseconds(3000));
        QCOMPARE(c.f.nav->currentPage(), c.page);
    }

    // A free checkout unlocks at once and passes the backend's ids on; no gateway opens.
    void freeCheckoutOpensNoGateway()
    {
        Checkout c;
        // Takes the place of the numbering handler. The gateway's order id is empty, which would
        // stop a paid checkout, so the free_checkout flag has to be looked at first.
        c.f.backend.onJson("POST", QStringLiteral("/api/test-course-ebook-order-generate"),
            ok(Json { { "id", 5 }, { "razorPayOrderId", "" }, { "free_checkout", true }, { "order_id", "FREE-5" } }));
        c.open(item(QStringLiteral("Ebook")));
        c.pay();
        QTRY_COMPARE(c.f.nav->currentRouteName(), QStringLiteral("BuySuccess"));
        auto *success = qobject_cast<BuySuccess *>(c.f.nav->currentPage());
        QVERIFY(success);
        QCOMPARE(success->orderId, QStringLiteral("FREE-5"));
        // There is no payment, so the backend's order id stands in for the payment id as well.
        QCOMPARE(success->paymentId, QStringLiteral("FREE-5"));
        // The checkout has been replaced and its gateway may be gone with it, so the shared list
        // of all openings is read instead of the page's own.
        QVERIFY(FakePaymentGateway::allOpenedOptions.isEmpty());
        QVERIFY(c.f.waitForNotice(QStringLiteral("Coupon applied. Access unlocked successfully.")));
    }

    // What stops a payment before the gateway, each with its notice; the page stays.
    void refusalsBeforeTheGateway_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no key in the settings") << 0 << "Razorpay key is empty";
        QTest::newRow("checkout cannot open") << 1 << "Payment initialization failed";
        QTest::newRow("order refused") << 2 << "Payment order id is empty";
    }
    void refusalsBeforeTheGateway()
    {
        QFETCH(int, kind);
        // Kind 0 leaves the key out of the settings, kind 1 lets the order succeed but makes the
        // gateway refuse to open, and kind 2 has the backend refuse the order.
        Checkout c(kind != 0);
        if (kind == 2)
            c.f.backend.onJson("POST", QStringLiteral("/api/test-course-ebook-order-generate"),
                Json { { "status", false }, { "status_code", 422 }, { "message", "Sold out" } }, 422);
        c.open(item(QStringLiteral("Video Package"), 12, QStringLiteral("499")));
        // Set after the page is open, because the gateway is reached through the page, and before
        // paying, because it is read when the gateway opens.
        c.gateway()->failToOpen = kind == 1;
        c.pay();
        QFETCH(QString, notice);
        // For a refused order the notice is about the missing order id; the backend's "Sold out"
        // is not what the test expects.
        QVERIFY(c.f.waitForNotice(notice));
        QVERIFY(c.gateway()->openedOptions.isEmpty());
        QCOMPARE(c.f.nav->currentPage(), c.page);
        QVERIFY(!c.dialog("BuyProgress"));
    }

    // Apply sends the code with the offer; an accepted amount becomes what is paid and ordered; Remove
    // returns to the offer; a refusal shows its message and applies nothing.
    void couponAppliesAndRemoves()
    {
        Checkout c;
        // Answers by the code received, so one handler serves both the refusal and the acceptance.
        // The amount is sent as text with a fraction, "450.4", to cover both the parsing and the
        // rounding.
        c.f.backend.onHandler("POST", QStringLiteral("/api/coupon-apply"), [](const RecordedRequest &request) {
            if (request.json().value("coupon_code", "") == "SAVE10")
                return FakeResponse::json(ok(Json { { "amount", "450.4" } }));
            return FakeResponse::json(Json { { "status", false }, { "status_code", 422 }, { "message", "This coupon has expired" } }, 422);
        });
        c.open(item(QStringLiteral("Video Package"), 12, QStringLiteral("499")));
        QCOMPARE(c.button("BuyPayButton")->text(), QStringLiteral("Pay ₹499"));

        c.page->couponField()->setText(QStringLiteral("  EXPIRED "));
        c.button("BuyCouponApply")->click();
        QVERIFY(c.f.waitForNotice(QStringLiteral("This coupon has expired")));
        QVERIFY(!c.page->couponApplied());

        c.page->couponField()->setText(QStringLiteral("SAVE10"));
        c.button("BuyCouponApply")->click();
        c.button("BuyCouponApply")->click(); // ignored while the first is in flight
        QVERIFY(c.f.waitForNotice(QStringLiteral("Coupon applied successfully")));
        // Two requests in all, one for EXPIRED and one for SAVE10; the second click on Apply added
        // none.
        QCOMPARE(c.f.backend.requestsTo(QStringLiteral("/api/coupon-apply")).size(), 2);
        // The total is the offer, 499, and not the list price of 399. The item's id 12 goes out
        // under both package_id and test_video_id.
        QCOMPARE(c.lastBody(QStringLiteral("/api/coupon-apply")),
            QStringLiteral("{\"coupon_code\":\"SAVE10\",\"total_amount\":\"499\",\"package_id\":12,\"test_video_id\":12,"
                           "\"purchase_type\":\"Video Package\"}"));
        QVERIFY(c.page->couponApplied());
        // 450.4 is rounded to 450 before it is used: the button shows ₹450, the saving is 499 -
        // 450 = 49, and the gateway gets 45000 paise, not 45040.
        QCOMPARE(c.button("BuyPayButton")->text(), QStringLiteral("Pay ₹450"));
        // The rebuilt summary is shown from the next turn.
        QTRY_VERIFY(findByText(c.page, QStringLiteral("\"SAVE10\" applied · you save ₹49")));
        QTRY_VERIFY(findByText(c.page, QStringLiteral("Coupon SAVE10 − ₹49")));

        c.pay();
        QTRY_COMPARE(c.gateway()->openedOptions.size(), 1);
        QVERIFY(c.lastBody(QStringLiteral("/api/test-course-ebook-order-generate")).contains(QStringLiteral("\"coupon_code\":\"SAVE10\"")));
        QVERIFY(c.gateway()->openedOptions.first().contains(QStringLiteral("\"amount\":45000")));

        // Removing also empties the field, so the old code cannot be left looking as if it still
        // applied.
        c.page->removeCoupon();
        QVERIFY(!c.page->couponApplied());
        QVERIFY(c.page->couponField()->text().isEmpty());
        QCOMPARE(c.button("BuyPayButton")->text(), QStringLiteral("Pay ₹499"));
    }

    // The success page's three ways on: the e-book's and the course's lists over the shell (whose
    // back returns to the shell), and the shell alone.
    void successPageButtonsLeadOverTheShell_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<QVariantMap>("listArguments");
        QTest::newRow("open my books") << "Ebook" << "Open my books" << QStringList { "Dashborad", "MyPurchasesEbook" }
                                       << QVariantMap();
        QTest::newRow("go to my purchase") << "Test Series" << "Go to My Purchase"
                                           << QStringList { "Dashborad", "PurchasesCourse" }
                                           << QVariantMap { { "showBackButton", true } };
        QTest::newRow("back to home") << "Ebook" << "Back to home" << QStringList { "Dashborad" } << QVariantMap();
    }
    void successPageButtonsLeadOverTheShell()
    {
        QFETCH(QString, type);
        QFETCH(QString, button);
        QFETCH(QStringList, stack);
        QFETCH(QVariantMap, listArguments);
        ShellFixture f;
        QList<QPair<QString, QVariantMap>> built;
        AppRoutes::setBuilder([&built](const QString &name, const QVariantMap &arguments) -> QWidget * {
            built.append({ name, arguments });
            return new ScreenStandIn(name, QString());
        });
        // A checkout route lies beneath the success page. Neither of them is in the expected
        // stacks, so the buttons must clear both and not just push on top.
        f.show(new QWidget, QStringLiteral("BuyPage"));
        f.show(new BuySuccess(QStringLiteral("pay_1"), QStringLiteral("order_1"), type), QStringLiteral("BuySuccess"));
        // The type "Ebook" is shown to the customer as "E-book"; other types appear as they are.
        QVERIFY(visibleTexts(f.root.get()).contains(type == QLatin1String("Ebook") ? QStringLiteral("E-book") : type));
        QWidget *target = findByText(f.root.get(), button);
        QVERIFY(target);
        clickWidget(target);
        QStringList names;
        // The list is built again on every try, and the whole stack is compared from the bottom
        // up, so an extra page left underneath fails the test too.
        QTRY_VERIFY((names = [&] {
            QStringList out;
            for (const RouteInfo &route : f.nav->routes())
                out << route.name;
            return out;
        }()) == stack);
        // "Back to home" leaves the shell alone, so that row has no list whose arguments could be
        // checked.
        if (stack.size() > 1) {
            QCOMPARE(built.last().first, stack.last());
            QCOMPARE(built.last().second, listArguments);
            f.nav->back();
            QCOMPARE(f.nav->currentRouteName(), QStringLiteral("Dashborad"));
        }
        // The builder above refers to a list local to this test and must not be called after it
        // ends; installing the app's hooks again takes its place.
        installAppHooks();
    }
};

KESTOVAR_TEST(BuyPageTest)
#include "buy_page_test.moc"
