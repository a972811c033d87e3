/*
 * Feeds prepared reply bodies to the payment and purchase history controllers through the fake
 * backend and checks the fields they leave behind. The order and coupon tests are table driven:
 * each _data function fills the rows, and its partner runs once per row with a new fixture and
 * controller. Both start from leftover values, so a reply that fails to overwrite them shows up.
 * The history test instead keeps one controller over three loads, because it is about what
 * survives from page to page.
 */
#include "app/controller/paymentgatway_controller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/restapi/replies/load_replies.h"
#include "controller_fixture.h"
#include "test_registry.h"

#include <QTest>

class StoreControllersTest : public QObject
{
    Q_OBJECT

private slots:
    void order_data()
    {
        // Columns are found by name in order() and their types must match exactly, which is why
        // the ids below are written as qint64(15) and not as plain 15.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<qint64>("transactionId");
        QTest::addColumn<QString>("gatewayOrder");
        QTest::addColumn<bool>("free");
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<QString>("paymentId");

        QTest::newRow("paid order, ids fall back to the gateway order")
            << QByteArray(R"({"status_code":200,"data":{"id":15,"razorPayOrderId":"order_A"}})") << qint64(15)
            << "order_A" << false << "order_A"
            << "order_A";
        // The id may arrive as text and is rounded to a whole number: "15.5" becomes 16. Ids sent
        // in the reply are used as they are, without a fallback.
        QTest::newRow("is_free_checkout true wins over free_checkout false") << QByteArray(
            R"({"status_code":200,"data":{"id":"15.5","free_checkout":false,"is_free_checkout":true,"order_id":"o1","payment_id":"p1"}})")
                                                                             << qint64(16) << "" << true << "o1"
                                                                             << "p1";
        // The id 2.5 rounds up to 3. The flag has to be a JSON true; the number 1 leaves the
        // checkout a paid one.
        QTest::newRow("free_checkout 1 is not true")
            << QByteArray(R"({"status_code":200,"data":{"id":2.5,"free_checkout":1}})") << qint64(3) << "" << false
            << ""
            << "";
        // An id that is not a number becomes 0. The payment id takes order_id "o2" here, not the
        // gateway order "g", so the fallback goes first to the order id.
        QTest::newRow("payment id falls back to the order id")
            << QByteArray(R"({"status_code":200,"data":{"id":"abc","razorPayOrderId":"g","order_id":"o2"}})")
            << qint64(0) << "g" << false << "o2"
            << "o2";
        QTest::newRow("null data is an empty order")
            << QByteArray(R"({"status_code":200,"data":null})") << qint64(0) << "" << false << ""
            << "";
        // order() sends each row with HTTP status 200, so the refusal is recognised by the
        // status_code in the body.
        QTest::newRow("refused order clears everything")
            << QByteArray(R"({"status_code":422,"message":"Closed","data":null})") << qint64(0) << "" << false << ""
            << "";
        QTest::newRow("data of the wrong shape clears everything")
            << QByteArray(R"({"status_code":200,"data":[1]})") << qint64(0) << "" << false << ""
            << "";
        QTest::newRow("a reply that is not JSON clears everything")
            << QByteArray("<html>") << qint64(0) << "" << false << ""
            << "";
    }
    void order()
    {
        QFETCH(QByteArray, reply);
        ControllerFixture fixture;
        fixture.backend.on(
            "POST", "/api/test-course-ebook-order-generate", FakeResponse::text(reply, 200, "application/json"));
        PaymentGatWayController controller;
        // Left over from an earlier checkout.
        controller.purchaseTransactionId = 9;
        // None of these old values may survive a failed reply, or a payment could be made against
        // the order of an earlier checkout.
        controller.razorPayOrderId = QStringLiteral("old");
        controller.orderId = QStringLiteral("old");
        controller.couponAmount = 40;
        // True here means that the task finished, not that the order was accepted; the refused
        // rows pass this check too.
        QVERIFY(runToEnd(
            controller.paymentGet(12, QStringLiteral("ebook"), QStringLiteral("SAVE"), QStringLiteral("499"))));
        QTEST(controller.purchaseTransactionId, "transactionId");
        QTEST(controller.razorPayOrderId, "gatewayOrder");
        QTEST(controller.isFreeCheckout, "free");
        QTEST(controller.orderId, "orderId");
        QTEST(controller.paymentId, "paymentId");
        // The discount comes from the coupon call, so loading an order leaves it alone, in the
        // failing rows as well.
        QCOMPARE(controller.couponAmount, qint64(40));
    }

    void coupon_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("message");
        // Halves round up: 99.5 becomes 100.
        QTest::newRow("accepted, amount rounded")
            << QByteArray(R"({"status_code":200,"data":{"amount":99.5}})") << qint64(100) << "";
        QTest::newRow("accepted, amount as text")
            << QByteArray(R"({"status_code":200,"data":{"amount":"49"}})") << qint64(49) << "";
        QTest::newRow("refused with a message")
            << QByteArray(R"({"status_code":400,"message":"Coupon expired"})") << qint64(0) << "Coupon expired";
        QTest::newRow("refused without a message")
            << QByteArray(R"({"status_code":400,"message":null})") << qint64(0) << "Invalid coupon code";
        // A 200 without a usable amount is handled as a refusal, so the user gets a message and
        // not a silent discount of 0.
        QTest::newRow("accepted without a readable amount")
            << QByteArray(R"({"status_code":200,"data":{"amount":"abc"}})") << qint64(0) << "Invalid coupon code";
        QTest::newRow("accepted without an amount")
            << QByteArray(R"({"status_code":200,"data":{}})") << qint64(0) << "Invalid coupon code";
        // A missing data key differs from the empty object above: the reply as a whole counts as
        // unreadable and gets the general text, not the coupon one.
        QTest::newRow("success without data")
            << QByteArray(R"({"status_code":200})") << qint64(0) << LoadReplies::unreadableText();
    }
    void coupon()
    {
        QFETCH(QByteArray, reply);
        ControllerFixture fixture;
        fixture.backend.on("POST", "/api/coupon-apply", FakeResponse::text(reply, 200, "application/json"));
        PaymentGatWayController controller;
        // Both fields start dirty. Accepted rows prove that the old message is cleared, refused
        // rows that the old amount drops to 0.
        controller.couponMessage = QStringLiteral("earlier refusal");
        controller.couponAmount = 7;
        QVERIFY(runToEnd(
            controller.fetchCouponApply(QStringLiteral("SAVE"), QStringLiteral("499"), 12, QStringLiteral("ebook"))));
        QTEST(controller.couponAmount, "amount");
        QTEST(controller.couponMessage, "message");
    }

    void historyPageTellsWhetherItArrived()
    {
        ControllerFixture fixture;
        Json one = Json { { "data", Json::array({ Json { { "id", 1 } } }) }, { "total", 1 } };
        fixture.backend.onJson("GET", "/api/all-purchase-history", ControllerFixture::envelope(200, one));
        PurchaseVideoController controller;
        // The inner bool tells whether the page arrived. An empty optional would mean that the
        // task did not finish in time, so both cases are told apart.
        QCOMPARE(runTask(controller.fetchPurchaseEbookList(1, true)), std::optional<bool>(true));
        QCOMPARE(controller.purchaseList.size(), 1);

        // An empty page 2 ends the paging and keeps the rows.
        Json none = Json { { "data", Json::array() }, { "total", 1 } };
        fixture.backend.onJson("GET", "/api/all-purchase-history", ControllerFixture::envelope(200, none));
        QCOMPARE(runTask(controller.fetchPurchaseEbookList(2, true)), std::optional<bool>(true));
        QCOMPARE(controller.purchaseList.size(), 1);
        QVERIFY(!controller.hasMore);

        // A failed page says so, so the screen does not advance past it (page 3 has no cached copy).
        fixture.backend.onJson("GET", "/api/all-purchase-history", ControllerFixture::envelope(500, nullptr, "Down"));
        // The failure reports false, shows the server's message once, keeps the row from page 1
        // and lowers isLoading, so the same page can be asked for again.
        QCOMPARE(runTask(controller.fetchPurchaseEbookList(3, true)), std::optional<bool>(false));
        QCOMPARE(fixture.errors, QStringList { QStringLiteral("Down") });
        QCOMPARE(controller.purchaseList.size(), 1);
        QVERIFY(!controller.isLoading);
    }
};

KESTOVAR_TEST(StoreControllersTest)
#include "store_controllers_test.moc"
