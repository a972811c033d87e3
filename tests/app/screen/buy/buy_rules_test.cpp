/*
 * Checks the checkout's arithmetic and wording by calling BuyRules directly, with no page, backend
 * or gateway. Two table-driven tests feed the same four inputs (price, offer, coupon flag, coupon
 * amount): one checks the amount charged, the other the figures the buyer reads. Two plain tests
 * cover labels and the gateway's options. The tests share no state, so their order does not
 * matter; Qt pairs a _data slot with the test of the same name and runs that test once per row.
 */
#include "test_registry.h"

#include "app/models/other/profilemodel.h"
#include "app/screen/buy/buy_rules.h"
#include "platform/json/json.h"

#include <QTest>

class BuyRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // What is charged and its paise: the offer (or the list price when the offer is missing), the
    // coupon amount once applied; paise rounded to the nearest paisa.
    void payableAmount_data()
    {
        // Row values are streamed in column order and must match the column's type, hence the
        // qint64(0) casts: Qt rejects a plain int for a qint64 column.
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("offer");
        QTest::addColumn<bool>("couponApplied");
        QTest::addColumn<qint64>("couponAmount");
        QTest::addColumn<double>("payable");
        QTest::addColumn<qint64>("paise");
        QTest::addColumn<QString>("reported");
        QTest::newRow("offer") << "999" << "499" << false << qint64(0) << 499.0 << qint64(49900) << "499.00";
        // 19.99 has no exact binary form, so multiplying by 100 can land just under 1999; cutting
        // off the fraction would then charge 1998.
        QTest::newRow("offer with paise") << "999" << "19.99" << false << qint64(0) << 19.99 << qint64(1999) << "19.99";
        QTest::newRow("offer in blanks") << "999" << " 250.5 " << false << qint64(0) << 250.5 << qint64(25050) << "250.50";
        QTest::newRow("empty offer reads the price") << "999" << "" << false << qint64(0) << 999.0 << qint64(99900) << "999.00";
        QTest::newRow("unreadable offer reads the price") << "999" << "abc" << false << qint64(0) << 999.0 << qint64(99900) << "999.00";
        QTest::newRow("nothing readable") << "" << "inf" << false << qint64(0) << 0.0 << qint64(0) << "0.00";
        QTest::newRow("coupon amount") << "999" << "499" << true << qint64(450) << 450.0 << qint64(45000) << "450.00";
        // The flag, not a non-zero amount, decides that a coupon counts. Testing the amount
        // instead would charge 499 here.
        QTest::newRow("free coupon") << "999" << "499" << true << qint64(0) << 0.0 << qint64(0) << "0.00";
        QTest::newRow("coupon ignores the list price") << "999" << "" << true << qint64(120) << 120.0 << qint64(12000) << "120.00";
    }
    void payableAmount()
    {
        QFETCH(QString, price);
        QFETCH(QString, offer);
        QFETCH(bool, couponApplied);
        QFETCH(qint64, couponAmount);
        QFETCH(double, payable);
        const double charged = BuyRules::effectivePrice(price, offer, couponApplied, couponAmount);
        // QCOMPARE on doubles allows a tiny relative difference; the exact check is the integer
        // paise comparison that follows.
        QCOMPARE(charged, payable);
        QTEST(BuyRules::paise(charged), "paise");
        QTEST(BuyRules::twoDecimals(charged), "reported");
    }

    // The price card and pay bar for price, offer and coupon mixes.
    void breakdown_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("offer");
        QTest::addColumn<bool>("couponApplied");
        QTest::addColumn<qint64>("couponAmount");
        QTest::addColumn<bool>("hasDiscount");
        QTest::addColumn<qint64>("percent");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("saving");
        QTest::addColumn<QString>("pay");
        QTest::addColumn<bool>("free");
        QTest::newRow("offer below price") << "999" << "499" << false << qint64(0) << true << qint64(50) << "₹500" << "₹0" << "₹499" << false;
        QTest::newRow("offer equals price") << "499" << "499" << false << qint64(0) << false << qint64(0) << "₹0" << "₹0" << "₹499" << false;
        QTest::newRow("no price") << "" << "299" << false << qint64(0) << false << qint64(0) << "₹0" << "₹0" << "₹299" << false;
        QTest::newRow("empty offer is not free") << "999" << "" << false << qint64(0) << false << qint64(0) << "₹0" << "₹0" << "₹999" << false;
        // The two reductions are measured separately: the discount is list to offer, 999 - 499 =
        // 500 or 50%, and the saving is offer to coupon amount, 499 - 450 = 49.
        QTest::newRow("coupon") << "999" << "499" << true << qint64(450) << true << qint64(50) << "₹500" << "₹49" << "₹450" << false;
        QTest::newRow("free coupon") << "499" << "499" << true << qint64(0) << false << qint64(0) << "₹0" << "₹499" << "₹0" << true;
        // The saving is not clamped at zero: 499 - 600 gives -101, with the minus sign before the
        // currency sign.
        QTest::newRow("coupon above offer") << "999" << "499" << true << qint64(600) << true << qint64(50) << "₹500" << "-₹101" << "₹600" << false;
        // 100 off 800 is 12.5%, which must show as 13.
        QTest::newRow("percent rounds half up") << "800" << "700" << false << qint64(0) << true << qint64(13) << "₹100" << "₹0" << "₹700" << false;
        // Indian digit grouping: the last three digits, then pairs, so 1234567 reads 12,34,567.
        QTest::newRow("large amounts") << "2469134" << "1234567" << false << qint64(0) << true << qint64(50) << "₹12,34,567" << "₹0" << "₹12,34,567" << false;
    }
    void breakdown()
    {
        QFETCH(QString, price);
        QFETCH(QString, offer);
        QFETCH(bool, couponApplied);
        QFETCH(qint64, couponAmount);
        const BuyRules::Breakdown b = BuyRules::breakdown(price, offer, couponApplied, couponAmount);
        QTEST(b.hasDiscount, "hasDiscount");
        QTEST(b.discountPercent, "percent");
        // The difference is clamped here, in the test: the "no price" row has an offer of 299
        // above its list price and still expects ₹0.
        QTEST(BuyRules::money(b.list - b.offer > 0 ? b.list - b.offer : 0), "discount");
        QTEST(BuyRules::money(b.couponSaving), "saving");
        QTEST(BuyRules::money(b.pay), "pay");
        QTEST(b.free, "free");
    }

    void kindLabels()
    {
        QCOMPARE(BuyRules::kindLabel(QStringLiteral("Video Package")), QStringLiteral("Video course"));
        QCOMPARE(BuyRules::kindLabel(QStringLiteral("Test Package")), QStringLiteral("Test series"));
        QCOMPARE(BuyRules::kindLabel(QStringLiteral("Test Batch")), QStringLiteral("Test batch"));
        QCOMPARE(BuyRules::kindLabel(QStringLiteral("Ebook")), QStringLiteral("E-book"));
        // Matching is case-sensitive; a kind that is not recognised comes back unchanged.
        QCOMPARE(BuyRules::kindLabel(QStringLiteral("ebook")), QStringLiteral("ebook"));
        QCOMPARE(BuyRules::firstText(QStringLiteral("  Title  "), QStringLiteral("x")), QStringLiteral("Title"));
        QCOMPARE(BuyRules::firstText(QStringLiteral("   "), QStringLiteral("x")), QStringLiteral("x"));
        QCOMPARE(BuyRules::firstText(std::nullopt, QStringLiteral("x")), QStringLiteral("x"));
    }

    // The gateway's options keep their order; a missing profile or value prefills "".
    void checkoutOptions()
    {
        Profile profile;
        profile.name = QStringLiteral("Asha Verma");
        profile.mobile = QStringLiteral("9876543210");
        const Json withProfile = BuyRules::checkoutOptions(QStringLiteral("rzp_test_1"), 19.99, QStringLiteral("Ebook"),
            QStringLiteral("order_A1"), QStringLiteral("Notes"), profile);
        // Comparing the dumped text makes key order count. The amount is in paise, so 19.99
        // becomes 1999.
        QCOMPARE(QString::fromStdString(withProfile.dump()),
            QStringLiteral("{\"key\":\"rzp_test_1\",\"amount\":1999,\"name\":\"Ebook Purchase\",\"order_id\":\"order_A1\","
                           "\"description\":\"Notes\",\"prefill\":{\"contact\":\"9876543210\",\"email\":\"\",\"name\":\"Asha Verma\"}}"));
        // Without a profile the prefill object stays, with its three keys empty.
        const Json without = BuyRules::checkoutOptions(QString(), 0, QStringLiteral("Test Batch"), QStringLiteral("o"),
            QString(), std::nullopt);
        QCOMPARE(QString::fromStdString(without.dump()),
            QStringLiteral("{\"key\":\"\",\"amount\":0,\"name\":\"Test Batch Purchase\",\"order_id\":\"o\",\"description\":\"\","
                           "\"prefill\":{\"contact\":\"\",\"email\":\"\",\"name\":\"\"}}"));
    }
};

KESTOVAR_TEST(BuyRulesTest)
#include "buy_rules_test.moc"
