// The phone checkout's "Initializing Payment..." dialog while a slow gateway opens: it is the top of
// the window from the press until the gateway's page is drawn, and goes when the page is drawn or
// cannot be.

#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/cmscontroller.h"
#include "app/screen/buy/buy_page.h"
#include "platform/async/completer.h"
#include "platform/json/json.h"
#include "platform/navigation/navigator.h"
#include "platform/payment/payment_gateway.h"
#include "platform/state/controller_registry.h"

#include <QAbstractButton>
#include <QTest>

namespace {

Json ok(const Json &data)
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", "ok" }, { "data", data } };
}

// A gateway whose page is pushed at once and drawn only when the test says so, as the web checkout's
// page loads the gateway's script.
class SlowGateway : public PaymentGateway
{
public:
    static inline SlowGateway *current = nullptr;
    SlowGateway() { current = this; }
    ~SlowGateway() override
    {
        if (current == this)
            current = nullptr;
    }

    QCoro::Task<> open(Json) override
    {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("GatewayPage"));
        Navigator::instance()->push(page, QStringLiteral("GatewayPage"));
        pushed = true;
        auto drawing = drawn.future();
        const bool shown = co_await std::move(drawing);
        if (!shown)
            throw OpenError("not drawn");
    }

    bool pushed = false;
    Completer<bool> drawn;
};

bool progressOnTop(const Navigator &nav)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const RouteInfo top = nav.current();
    return top.isDialog && top.name == QLatin1String("BuyProgress");
}

} // namespace

class BuyProgressTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { PaymentGateway::setFactory({}); }

    void progressStaysUntilTheGatewayIsDrawn_data()
    {
        QTest::addColumn<bool>("drawn");
        QTest::newRow("drawn") << true;
        QTest::newRow("cannot be drawn") << false;
    }
    void progressStaysUntilTheGatewayIsDrawn()
    {
        QFETCH(bool, drawn);
        PaymentGateway::setFactory([] { return std::make_unique<SlowGateway>(); });
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        f.backend.onJson(
            "GET", QStringLiteral("/api/comman-setting-get"), ok(Json { { "razorpay_key", "rzp_test_k1" } }));
        f.backend.onJson("POST", QStringLiteral("/api/test-course-ebook-order-generate"),
            ok(Json { { "id", 71 }, { "razorPayOrderId", "order_1" } }));
        BuyPage::Item item;
        item.linkId = 601;
        item.description = QStringLiteral("Quantitative Aptitude Notes");
        item.price = QStringLiteral("399");
        item.offerPrice = QStringLiteral("19.99");
        item.purchaseType = QStringLiteral("Ebook");
        auto *page = new BuyPage(item);
        f.show(page, QStringLiteral("BuyPage"));
        f.backend.waitForRequests(1);
        // The page reads the gateway key from the academy's settings: pay once they are in.
        QTRY_VERIFY(ControllerRegistry::instance().find<CmsController>()->appDetails.has_value());

        page->findChild<QAbstractButton *>(QStringLiteral("BuyPayButton"))->click();
        QVERIFY(progressOnTop(*f.nav));
        QWidget *dialog = f.root->findChild<QWidget *>(QStringLiteral("BuyProgress"));
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->accessibleName(), QStringLiteral("Initializing Payment..."));

        // The order is made and the gateway's page pushed: the dialog stays above it while it loads.
        QTRY_VERIFY(SlowGateway::current && SlowGateway::current->pushed);
        QVERIFY(progressOnTop(*f.nav));
        QCOMPARE(f.root->findChildren<QWidget *>(QStringLiteral("BuyProgress")).size(), 1);
        QCOMPARE(f.nav->currentPage()->objectName(), QStringLiteral("GatewayPage"));

        SlowGateway::current->drawn.complete(drawn);
        QTRY_VERIFY(!f.nav->isDialogOpen());
        if (drawn)
            QCOMPARE(f.nav->current().name, QStringLiteral("GatewayPage"));
        else
            QVERIFY(f.waitForNotice(QStringLiteral("Payment initialization failed")));
    }
};

KESTOVAR_TEST(BuyProgressTest)
#include "buy_progress_test.moc"
