// The phone checkout against the sample academy's store: a payment the sample gateway signs is verified,
// and the bought item's page then reads bought.

#include "fake_payment_gateway.h"
#include "phone_grab_scope.h"
#include "sample_academy.h"
#include "sample_client_support.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/cmscontroller.h"
#include "app/models/other/appdetailsmodel.h"
#include "app/restapi/api_services.h"
#include "app/screen/buy/buy_page.h"
#include "app/screen/paid_courses/details_courses.h"
#include "app/screen/paid_test_series_list/test_series_details.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "platform/state/controller_registry.h"

#include <QAbstractButton>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

namespace {

// The package record of the fixture's list with that id.
Json packageOf(const char *list, qint64 id)
{
    // A list name that is not in the fixture becomes an empty array, so it ends like an unknown
    // id: an empty object is returned, and the caller's purchase_or_not check then fails.
    for (const Json &package : readSampleFixture(QStringLiteral("packages")).value(list, Json::array())) {
        if (package.value("id", qint64(0)) == id)
            return package;
    }
    return Json::object();
}

// What the sample gateway's Pay button does: the pending order paid and signed by the academy.
Json payAtTheSampleGateway(const SampleAcademy &academy, const QString &orderId)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(academy.baseUrl() + QStringLiteral("checkout/pay")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The order id is all that is sent, without a token, so the academy finds the pending payment
    // by that id alone.
    QNetworkReply *reply
        = network.post(request, QByteArray::fromStdString(dumpJson(Json { { "order_id", orderId.toStdString() } })));
    // qWaitFor keeps the event loop running so the reply can arrive. After ten seconds a null
    // value is returned, which has no signature and so fails the caller's check; the unfinished
    // reply is deleted with its manager.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
        return Json();
    const QByteArray body = reply->readAll();
    delete reply;
    // An answer that is not JSON also ends as null, so the caller has one failure to look for.
    return parseJson(body).value_or(Json());
}

} // namespace

class SampleCheckoutTest : public QObject
{
    Q_OBJECT
private slots:
    void paidItemReadsBought_data()
    {
        // The type goes into the checkout and also decides which page is expected afterwards; the
        // list and the id pick the package record from the fixture.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("list");
        QTest::addColumn<qint64>("id");
        QTest::newRow("test series") << "Test Package"
                                     << "paid_test_series" << qint64(404);
        QTest::newRow("video course") << "Video Package"
                                      << "video_courses" << qint64(105);
    }
    void paidItemReadsBought()
    {
        QFETCH(QString, type);
        QFETCH(QString, list);
        QFETCH(qint64, id);
        SampleAcademy academy;
        QString error;
        QVERIFY2(academy.start(0, &error), qPrintable(error));
        ShellFixture f;
        // Has to exist before the BuyPage is built, because the page's gateway is later cast to
        // the fake without a check.
        FakePaymentGateway::Install gateways;
        PhoneGrabScope phone(f.root.get(), false);
        qputenv("KESTOVAR_API_BASE", academy.apiBase().toUtf8()); // the fixture's fake puts it back
        const auto signedIn = runTask(
            ApiServices::login(QStringLiteral("asha.verma@kestovar.test"), QStringLiteral("Kestovar@2026")), 30000);
        QVERIFY(signedIn);
        f.storeToken(toQString(signedIn->envelope().at("data").value("token", "")));

        const Json package = packageOf(list.toLatin1().constData(), id);
        // The fallback true makes an unknown package fail here, as well as one that is already
        // bought; either would make the later check for a bought page meaningless.
        QVERIFY(!package.value("purchase_or_not", true));
        BuyArguments item;
        item.linkId = id;
        item.description = toQString(package.value("title", ""));
        item.image = toQString(package.value("image", ""));
        item.price = toQString(package.value("price", ""));
        item.offerPrice = toQString(package.value("offer_price", ""));
        item.purchaseType = type;
        auto *checkout = new BuyPage(item);
        f.show(checkout, QStringLiteral("BuyPage"));
        auto *pay = checkout->findChild<QAbstractButton *>(QStringLiteral("BuyPayButton"));
        QVERIFY(pay);
        auto *gateway = static_cast<FakePaymentGateway *>(checkout->gateway());
        // The gateway's key comes with the settings the checkout loads as it opens.
        auto *cms = ControllerRegistry::instance().find<CmsController>();
        // The settings arrive in steps that can each still be empty, so every level is tested
        // before the next is read. Pay is clicked after that, when there is a key to open the
        // gateway with.
        QTRY_VERIFY_WITH_TIMEOUT(cms->appDetails && cms->appDetails->data && cms->appDetails->data->razorpayKey, 10000);
        pay->click();
        // The click just starts the work: the order has to be created on the server before the
        // gateway is opened, so the options appear some time later.
        QTRY_VERIFY_WITH_TIMEOUT(!gateway->openedOptions.isEmpty(), 10000);
        const std::optional<Json> options = parseJson(gateway->openedOptions.first().toUtf8());
        QVERIFY(options);
        const QString orderId = toQString(options->value("order_id", ""));
        // The order id is the one the checkout gave the gateway, so the returned signature belongs
        // to the order that the app will ask the server to verify.
        const Json paid = payAtTheSampleGateway(academy, orderId);
        QVERIFY2(paid.contains("razorpay_signature"), dumpJson(paid).c_str());
        // Stands for the gateway's success callback. The app has yet to verify the three values
        // with the academy, and the page change awaited below depends on that.
        gateway->succeed({ toQString(paid.value("razorpay_payment_id", "")), orderId,
            toQString(paid.value("razorpay_signature", "")) });

        if (type == QLatin1String("Test Package")) {
            QTRY_COMPARE_WITH_TIMEOUT(f.nav->currentRouteName(), QStringLiteral("TestSeriesDetails"), 10000);
            auto *series = qobject_cast<TestSeriesDetails *>(f.nav->currentPage());
            QVERIFY(series);
            // The page can be on top before its details have loaded, so the wait covers both the
            // record's arrival and its bought flag.
            QTRY_VERIFY_WITH_TIMEOUT(series->packageDetail() && series->packageDetail()->purchase_or_not, 10000);
            QTRY_VERIFY(visibleTexts(series).contains(QStringLiteral("Enrolled")));
            // The absence checks come after the wait for "Enrolled", because a page that had not
            // loaded yet would pass them too.
            QVERIFY(!findByText(series, QStringLiteral("Buy now")));
            // The list is searched for a whole text equal to "Enroll", so the "Enrolled" found
            // above does not match. On failure the message shows all visible texts.
            QVERIFY2(
                !visibleTexts(series).contains(QStringLiteral("Enroll")), qPrintable(visibleTexts(series).join('|')));
            if (!grabFolder().isEmpty()) {
                // Waits for the pictures on the page to load, so that the saved image does not
                // show gaps.
                QVERIFY(phoneLoadedForPicture(f.root.get(), 10000));
                QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/walk_phone_bought_series.png")));
            }
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(f.nav->currentRouteName(), QStringLiteral("DetailsCourses"), 10000);
            auto *course = qobject_cast<DetailsCourses *>(f.nav->currentPage());
            QVERIFY(course);
            // The counts of the purchase record, as the card showed them; never "0 videos".
            QTRY_VERIFY_WITH_TIMEOUT(findByText(course, QStringLiteral("52 videos")), 10000);
            QVERIFY(findByText(course, QStringLiteral("16 PDFs")));
            // Asked after "52 videos" has appeared, when the counts are filled in; before that,
            // the missing text would prove nothing.
            QVERIFY(!findByText(course, QStringLiteral("0 videos")));
            QVERIFY(!findByText(course, QStringLiteral("Buy now")));
            if (!grabFolder().isEmpty()) {
                QVERIFY(phoneLoadedForPicture(f.root.get(), 10000));
                QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/walk_phone_bought_course.png")));
            }
        }
    }
};

KESTOVAR_TEST(SampleCheckoutTest)
#include "sample_checkout_test.moc"
