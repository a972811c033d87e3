// The web checkout on the sample academy's stand-in gateway: the page opens the gateway's script with
// the options, a payment arrives as a success the academy verifies, cancelling as a failure; the
// page and the address rules keep options inert and scripts to https or loopback.

#include "test_helpers.h"
#include "test_registry.h"

#include "app/restapi/api_services.h"
#include "app/services/app_analytics_service.h"
#include "platform/json/json.h"
#include "platform/payment/web_checkout_gateway.h"
#include "platform/navigation/navigator.h"
#include "platform/storage/preferences.h"
#include "platform/storage/secure_store.h"
#include "platform/web/web_module.h"
#include "platform/web/web_view.h"
#include "tools/sample_backend/sample_academy.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The sample student's record; its credentials are used to sign in through the same API calls the
// app makes.
Json readStudent()
{
    QFile file(SampleAcademy::defaultDataDir() + QStringLiteral("/student.json"));
    file.open(QIODevice::ReadOnly);
    return Json::parse(file.readAll().toStdString());
}

QString text(const Json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

// The test functions share one academy, one signed-in session and one navigator, all set up in
// initTestCase(). Gateways are made per test, so callbacks capturing local variables do not carry
// over from one test to the next.
class WebCheckoutTest : public QObject
{
    Q_OBJECT

private:
    SampleAcademy m_academy { SampleAcademy::defaultDataDir(), QString() };
    QTemporaryDir m_dir;
    std::unique_ptr<Preferences> m_preferences;
    MemorySecureStore m_store;
    AppAnalyticsService m_analytics;
    std::unique_ptr<QWidget> m_root;
    std::unique_ptr<Navigator> m_nav;

    // A new order of the sample academy for an e-book; its gateway order id.
    QString newOrder()
    {
        auto task = ApiServices::paymentGetWay(601, QStringLiteral("Ebook"), QString(), QStringLiteral("199"));
        const auto reply = runTask(std::move(task), 10000);
        // An empty string means that no reply came within ten seconds; the payment test catches
        // that with its check for the "order_" prefix.
        return reply ? text(reply->decodeBody().at("data").at("razorPayOrderId")) : QString();
    }

    // The description deliberately holds a closing script tag followed by a script. The payment
    // and cancel tests therefore also open the page with hostile text, and optionsStayInert()
    // looks for it in the written page.
    Json options(const QString &orderId)
    {
        return Json { { "key", "rzp_test_sample0000" }, { "amount", 19900 }, { "name", "Ebook Purchase" },
            { "order_id", orderId.toStdString() }, { "description", "Notes </script><script>alert(1)</script>" },
            { "prefill", Json { { "contact", "9876543210" }, { "email", "" }, { "name", "Asha" } } } };
    }

    // The status code of the academy's answer to a verification.
    int verify(const QString &orderId, const QString &paymentId, const QString &signature)
    {
        auto task = ApiServices::verifyPayment(orderId, paymentId, signature);
        const auto reply = runTask(std::move(task), 10000);
        // Distinguishes three outcomes: -1 for no reply, 0 for a reply without a status_code,
        // otherwise the code from the JSON envelope.
        if (!reply)
            return -1;
        const Json &envelope = reply->decodeBody();
        return envelope.is_object() && envelope.contains("status_code") ? envelope.at("status_code").get<int>() : 0;
    }

    // Presses a button by its element id inside the page, so the page's own click handler runs.
    // The wait comes first because the view pointer is null while no checkout is showing.
    void click(WebCheckoutGateway &gateway, const char *button)
    {
        QTRY_VERIFY_WITH_TIMEOUT(gateway.view(), 15000);
        gateway.view()->runJavaScript(QStringLiteral("document.getElementById('%1').click();").arg(QLatin1String(button)));
    }

private slots:
    void initTestCase()
    {
        WebModule::setModulePath(QStringLiteral(KESTOVAR_TEST_WEB_MODULE));
        QString error;
        // Without a loadable web module the whole class is skipped, not failed, since none of
        // these tests would have a page to show.
        if (!WebModule::load(&error))
            QSKIP(qPrintable(error));
        QVERIFY2(m_academy.start(0, &error), qPrintable(error));
        // Both addresses come from the academy after it has started, and they are set before the
        // login below, which is the first API call.
        qputenv("KESTOVAR_API_BASE", m_academy.apiBase().toUtf8());
        qputenv("KESTOVAR_PAYMENT_CHECKOUT_SCRIPT", (m_academy.baseUrl() + QStringLiteral("checkout/checkout.js")).toUtf8());
        m_preferences = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("p.sqlite")));
        // The three setInstance() calls hand out plain pointers to objects this class owns, so
        // cleanupTestCase() must clear them before the fields are destroyed.
        Preferences::setInstance(m_preferences.get());
        SecureStore::setInstance(&m_store);
        AppAnalyticsService::setInstance(&m_analytics);
        const Json credentials = readStudent().at("credentials");
        auto signIn = ApiServices::login(text(credentials.at("email")), text(credentials.at("password")));
        const auto signedIn = runTask(std::move(signIn), 10000);
        QVERIFY(signedIn);
        // The login reply's token is placed in the store by the test itself. The store is already
        // installed as the global instance, so code that looks up currentToken there finds it in
        // the later calls.
        m_store.entries.insert(QStringLiteral("currentToken"), text(signedIn->decodeBody().at("data").at("token")));
        m_root = std::make_unique<QWidget>();
        m_root->resize(430, 800);
        m_root->show();
        m_nav = std::make_unique<Navigator>(m_root.get());
        // The screen the checkout opens over.
        m_nav->push(new QWidget, QStringLiteral("Store"));
    }

    void cleanupTestCase()
    {
        // The navigator was built on the root widget, so it goes first; after that the global
        // instances are cleared while the objects behind them still exist.
        m_nav.reset();
        m_root.reset();
        AppAnalyticsService::setInstance(nullptr);
        SecureStore::setInstance(nullptr);
        Preferences::setInstance(nullptr);
    }

    // Pay on the sample page: the success carries the order, a payment id and a signature the academy
    // verifies once; the checkout page goes.
    void paymentArrivesAsAVerifiableSuccess()
    {
        const QString orderId = newOrder();
        QVERIFY(orderId.startsWith(QStringLiteral("order_")));
        WebCheckoutGateway gateway;
        std::optional<PaymentGateway::Success> success;
        // Counted so that a payment reporting both a success and a failure is caught.
        int failures = 0;
        gateway.onSuccess([&](const PaymentGateway::Success &event) { success = event; });
        gateway.onFailure([&](const PaymentGateway::Failure &) { ++failures; });
        // open() finishes once the checkout is up, not once it is paid; the outcome arrives later
        // through the callbacks, so they are registered beforehand.
        finishOrThrow(gateway.open(options(orderId)), 30000);
        QCOMPARE(m_nav->currentRouteName(), QStringLiteral("WebCheckout"));
        click(gateway, "pay");
        QTRY_VERIFY_WITH_TIMEOUT(success.has_value(), 15000);
        QCOMPARE(failures, 0);
        QCOMPARE(success->orderId, std::optional<QString>(orderId));
        QVERIFY(success->paymentId.value_or(QString()).startsWith(QStringLiteral("pay_")));
        QVERIFY(!success->signature.value_or(QString()).isEmpty());
        // The gateway has already let go of its view when the success is seen, while the route may
        // take a few more turns of the event loop to leave and is therefore polled.
        QVERIFY(!gateway.view());
        QTRY_VERIFY(m_nav->currentRouteName() != QStringLiteral("WebCheckout"));

        // The altered signature must be tried before the good one. Once an order is verified a
        // repeat also answers 400, so in the other order this check would pass for the wrong
        // reason. It also shows that a refused attempt does not use up the order.
        QCOMPARE(verify(orderId, *success->paymentId, QStringLiteral("00") + *success->signature), 400);
        QCOMPARE(verify(orderId, *success->paymentId, *success->signature), 200);
        QCOMPARE(verify(orderId, *success->paymentId, *success->signature), 400);

        auto history = ApiServices::getPurchaseCourse(1, true);
        const auto page = runTask(std::move(history), 10000);
        QVERIFY(page);
        // The newest purchase is expected first on page one: it must carry this order's id and
        // 601, the item id that newOrder() asked for.
        const Json first = page->decodeBody().at("data").at("data").at(0);
        QCOMPARE(QString::fromStdString(first.at("order_id").get<std::string>()), orderId);
        QCOMPARE(first.at("test_video_id").get<qint64>(), qint64(601));
    }

    // Cancel on the page, and the back action on the checkout, arrive as a cancelled failure once.
    void cancellingArrivesAsAFailure()
    {
        // First pass presses the page's Cancel button, second pass goes back in the navigator.
        // Each has its own gateway, list and order, so a count of one belongs to that pass alone.
        for (const bool byBack : { false, true }) {
            WebCheckoutGateway gateway;
            QList<PaymentGateway::Failure> failures;
            gateway.onFailure([&](const PaymentGateway::Failure &event) { failures.append(event); });
            finishOrThrow(gateway.open(options(newOrder())), 30000);
            if (byBack)
                QVERIFY(m_nav->back());
            else
                click(gateway, "cancel");
            QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, 15000);
            QCOMPARE(failures.first().code, std::optional<int>(PaymentGateway::cancelledCode));
            QVERIFY(!gateway.view());
            // Waiting for one failure would not notice a second; the extra 200 ms lets a late
            // duplicate arrive before the count is checked again.
            QTest::qWait(200);
            QCOMPARE(failures.size(), 1);
        }
    }

    // A page that cannot load the script reports that the checkout cannot be shown.
    void unreachableScriptFailsToOpen()
    {
        // The variable is shared by the whole process, so its value is kept and put back before
        // the checks below, which return early on failure. The other tests need the working script
        // address.
        const QByteArray saved = qgetenv("KESTOVAR_PAYMENT_CHECKOUT_SCRIPT");
        qputenv("KESTOVAR_PAYMENT_CHECKOUT_SCRIPT", (m_academy.baseUrl() + QStringLiteral("checkout/missing.js")).toUtf8());
        WebCheckoutGateway gateway;
        bool threw = false;
        try {
            finishOrThrow(gateway.open(options(QStringLiteral("order_x"))), 30000);
        } catch (const PaymentGateway::OpenError &) {
            // Only OpenError counts as the expected refusal; any other exception leaves the test
            // as an error.
            threw = true;
        }
        qputenv("KESTOVAR_PAYMENT_CHECKOUT_SCRIPT", saved);
        QVERIFY(threw);
        QTRY_VERIFY(m_nav->currentRouteName() != QStringLiteral("WebCheckout"));
    }

    // Each row gives an address and the expected verdict. Plain http passes only for the loopback
    // hosts, and https alone is not enough: an address carrying a user name and password is
    // refused.
    void scriptAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("https") << "https://checkout.example/v1/checkout.js" << true;
        QTest::newRow("loopback http") << "http://127.0.0.1:8787/checkout/checkout.js" << true;
        QTest::newRow("localhost http") << "http://localhost:8787/c.js" << true;
        QTest::newRow("remote http") << "http://checkout.example/c.js" << false;
        QTest::newRow("credentials") << "https://user:pw@checkout.example/c.js" << false;
        QTest::newRow("file") << "file:///tmp/c.js" << false;
        QTest::newRow("empty") << "" << false;
    }
    void scriptAddresses()
    {
        QFETCH(QString, address);
        // QTEST compares the result with the current row's "acceptable" column, so that value
        // needs no QFETCH.
        QTEST(WebCheckoutGateway::isAcceptableScriptUrl(QUrl(address)), "acceptable");
    }

    // Options are written as data the page parses: a closing tag in a value cannot end the element.
    void optionsStayInert()
    {
        const QString page = WebCheckoutGateway::checkoutPage(QUrl(QStringLiteral("https://c.example/c.js")), options(QStringLiteral("o")));
        // The page has script elements of its own, so a bare closing tag would prove nothing. The
        // search includes alert(1), which comes only from the description.
        QVERIFY(!page.contains(QStringLiteral("alert(1)</script>")));
        QVERIFY(page.contains(QStringLiteral("\\u003c/script\\u003e")));
    }
};

KESTOVAR_TEST(WebCheckoutTest)
#include "web_checkout_test.moc"
