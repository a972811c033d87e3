// Pictures of the checkout for a look by eye (KESTOVAR_GRAB_DIR), light and dark at 375 x 812: the plain
// checkout, with a coupon, made free by a coupon, the failure dialog, a payment being checked, and the
// success page for an e-book and for a course.

#include "fake_payment_gateway.h"
#include "phone_grab_scope.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/buy/buy_page.h"
#include "app/theme/app_fonts.h"
#include "platform/json/json.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

namespace {


// Walks the checkout through its states and saves a picture of each, once per theme. One checkout
// page goes from plain to coupon to failed payment to pending verification; a second one is made
// free by a coupon; the success pages are shown directly, without a payment. The order matters,
// because the states build on one another: a reply has to be registered before the step that asks
// for it, and a dialog is closed before the next outcome is sent to the same gateway.
Json ok(const Json &data)
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", "ok" }, { "data", data } };
}

} // namespace

class BuyGrabTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { AppFonts::load(); }

    // Qt Test calls this before the test function, and a skip here skips that function, so nothing
    // is built without a folder to write to.
    void init()
    {
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
    }

    void screens()
    {
        for (const bool dark : { false, true }) {
            // A new fixture for each theme keeps the light run's coupon, replies and routes out of
            // the dark run.
            ShellFixture f;
            // Has to be in place before a checkout is built, since the casts to FakePaymentGateway
            // below are unchecked.
            FakePaymentGateway::Install install;
            const PhoneGrabScope phone(f.root.get(), dark);
            f.storeToken(QStringLiteral("tok-1"));
            f.backend.onJson("GET", QStringLiteral("/api/comman-setting-get"), ok(Json { { "razorpay_key", "rzp_test_k1" } }));
            f.backend.onJson("POST", QStringLiteral("/api/test-course-ebook-order-generate"),
                ok(Json { { "id", 7 }, { "razorPayOrderId", "order_SAMPLE4821" } }));
            f.backend.onJson("POST", QStringLiteral("/api/payment-failure-report"), ok(Json::object()));
            f.backend.on("GET", QStringLiteral("/storage/cover.png"),
                FakeResponse::text(gradientPng(QSize(320, 200), QColor(0xFF2E3B8D), QColor(0xFF7C3AED)), 200, "image/png"));
            const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
            // Waits for the page to settle, then hides any notice so it does not cover the
            // picture. A failed check returns from the lambda alone: the test is marked as failed,
            // but the remaining steps still run.
            const auto grab = [&](const QString &name) {
                QTest::qWait(400);
                f.messenger->hideCurrentSnackBar();
                QTest::qWait(50);
                QVERIFY(f.root->grab().save(grabFolder() + QLatin1Char('/') + name + suffix + ".png"));
            };

            BuyPage::Item course;
            course.linkId = 101;
            course.description = QStringLiteral("SBI PO Complete Course with weekly mocks and revision notes");
            course.image = f.backend.url(QStringLiteral("/storage/cover.png"));
            course.price = QStringLiteral("4999");
            course.offerPrice = QStringLiteral("2999");
            course.purchaseType = QStringLiteral("Video Package");
            auto *plain = new BuyPage(course);
            f.show(plain, QStringLiteral("BuyPage"));
            grab(QStringLiteral("buy_checkout"));

            // With an offer of 2999, an amount of 2699 shows a saving of 300.
            f.backend.onJson("POST", QStringLiteral("/api/coupon-apply"), ok(Json { { "amount", 2699 } }));
            plain->couponField()->setText(QStringLiteral("SAVE10"));
            finishOrThrow(plain->applyCoupon(QStringLiteral("SAVE10")));
            grab(QStringLiteral("buy_checkout_coupon"));

            plain->initiatePayment();
            // The order is generated first, so the gateway opens later; an outcome sent before
            // that would belong to no open payment.
            QTRY_VERIFY(!static_cast<FakePaymentGateway *>(plain->gateway())->openedOptions.isEmpty());
            static_cast<FakePaymentGateway *>(plain->gateway())->fail({});
            QTRY_VERIFY(f.root->findChild<QWidget *>(QStringLiteral("BuyPaymentFailed")));
            grab(QStringLiteral("buy_failure_dialog"));
            f.nav->back();

            // Paid, but the verification met a web page: the payment is being checked.
            f.backend.on("POST", QStringLiteral("/api/payment-verify"),
                FakeResponse::text("<html><body>Sign in to the Wi-Fi</body></html>", 200, "text/html"));
            // The order id is the one the generator returned above, so the outcome fits the order
            // this page paid for.
            static_cast<FakePaymentGateway *>(plain->gateway())->succeed(
                { QStringLiteral("pay_Nf8KQ2sT1xYz"), QStringLiteral("order_SAMPLE4821"), QStringLiteral("sig") });
            QTRY_VERIFY(f.root->findChild<QWidget *>(QStringLiteral("BuyVerificationPending")));
            grab(QStringLiteral("buy_verification_pending"));
            f.nav->back();

            // A copy of the course, so every field that differs for a book has to be set again;
            // the empty image leaves it without a cover.
            BuyPage::Item book = course;
            book.linkId = 601;
            book.description = QStringLiteral("Quantitative Aptitude Notes");
            book.image = QString();
            book.price = QStringLiteral("399");
            book.offerPrice = QStringLiteral("199");
            book.purchaseType = QStringLiteral("Ebook");
            auto *free = new BuyPage(book);
            f.show(free, QStringLiteral("BuyPage"));
            // Takes over from the 2699 reply on the same path; an amount of 0 brings the page into
            // its free state.
            f.backend.onJson("POST", QStringLiteral("/api/coupon-apply"), ok(Json { { "amount", 0 } }));
            free->couponField()->setText(QStringLiteral("FREE100"));
            finishOrThrow(free->applyCoupon(QStringLiteral("FREE100")));
            grab(QStringLiteral("buy_checkout_free"));

            f.show(new BuySuccess(QStringLiteral("pay_Nf8KQ2sT1xYz"), QStringLiteral("order_SAMPLE4821"), QStringLiteral("Ebook")),
                QStringLiteral("BuySuccess"));
            grab(QStringLiteral("buy_success_ebook"));
            f.show(new BuySuccess(QStringLiteral("pay_Nf8KQ2sT1xYz"), QStringLiteral("order_SAMPLE4821"),
                       QStringLiteral("Video Package")),
                QStringLiteral("BuySuccess"));
            grab(QStringLiteral("buy_success_course"));
        }
    }
};

KESTOVAR_TEST(BuyGrabTest)
#include "buy_grab_test.moc"
