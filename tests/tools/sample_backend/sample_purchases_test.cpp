// The sample student's recent purchases read the way the My Purchase screen reads them, on any day.

#include "phone_grab_scope.h"
#include "sample_academy.h"
#include "sample_purchases.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/restapi/api_services.h"
#include "app/screen/ebook/my_purchases_ebook.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/purchases_course_list/purchases_course.h"

#include "app/models/ebook/ebookpurchasesmodel.h"
#include "app/screen/purchases_course_list/purchase_rules.h"

#include <QScrollBar>
#include <QSet>
#include <QTest>

class SamplePurchasesTest : public QObject
{
    Q_OBJECT
private slots:
    void readAsTheScreenReadsThem()
    {
        const QDate today(2026, 2, 28);
        QSet<QString> kinds;
        QSet<QString> chips;
        QSet<QString> actions;
        int ebooksWithPdf = 0;
        QList<qint64> ebooksWithoutPdf;
        for (const Json &row : SamplePurchases::history(today)) {
            const PurchasesModel p = PurchasesModel::fromJson(row);
            kinds.insert(p.purchase_type.value_or(QString()));
            const auto days = PurchaseRules::_actualDaysLeft(p, today);
            // The backend's count agrees with the date wherever the date can be read.
            if (PurchaseRules::_parseDate(p.expiry_date.value_or(QString())))
                QCOMPARE(days, p.day_diff);
            if (const auto chip = PurchaseRules::daysChip(days, p.expiry_date))
                chips.insert(chip->text.section(QLatin1Char(' '), 0, 0) + QString::number(int(chip->kind)));
            actions.insert(PurchaseRules::callToAction(
                PurchaseRules::isExpired(days), PurchaseRules::isEbook(p), PurchaseRules::_getProgress(p, {})));
            if (PurchaseRules::isEbook(p)) {
                if (p.pdf_file.value_or(QString()).isEmpty())
                    ebooksWithoutPdf << p.test_video_id.value_or(0);
                else
                    ++ebooksWithPdf;
            }
        }
        QCOMPARE(kinds.size(), 4);
        // First word of the chip and its look: expired, warning within a month, fine beyond, end date as sent.
        for (const QString &chip : { QStringLiteral("Expired2"), QStringLiteral("11"), QStringLiteral("121"),
                 QStringLiteral("301"), QStringLiteral("450"), QStringLiteral("Valid0") })
            QVERIFY2(chips.contains(chip), qPrintable(chip));
        QCOMPARE(actions, (QSet<QString> { "Start", "Continue", "Review", "Renew", "Open files" }));
        QVERIFY(ebooksWithPdf >= 1);

        // Every e-book bought without a PDF of its own has its files on the shelf.
        QVERIFY(!ebooksWithoutPdf.isEmpty());
        for (const Json &book : SamplePurchases::shelf()) {
            const EbookPurchasesModel model = EbookPurchasesModel::fromJson(book);
            ebooksWithoutPdf.removeAll(model.id.value_or(0));
        }
        QVERIFY(ebooksWithoutPdf.isEmpty());
    }

    // My Purchase against the sample academy: page 1, the top-up to eight courses, then the last page
    // by scrolling; My books lists the bought e-books with their files.
    void myPurchaseWalk()
    {
        SampleAcademy academy;
        QString error;
        QVERIFY2(academy.start(0, &error), qPrintable(error));
        ShellFixture f;
        qputenv("KESTOVAR_API_BASE", academy.apiBase().toUtf8()); // the fixture's fake puts it back
        PhoneGrabScope phone(f.root.get(), false);
        const auto signedIn = runTask(
            ApiServices::login(QStringLiteral("asha.verma@kestovar.test"), QStringLiteral("Kestovar@2026")), 30000);
        QVERIFY(signedIn);
        f.storeToken(toQString(signedIn->envelope().at("data").value("token", "")));

        auto *screen = new PurchasesCourse;
        f.show(screen, QStringLiteral("PurchasesCourse"));
        QTRY_VERIFY_WITH_TIMEOUT(visibleTexts(screen).contains(QStringLiteral("20 items in your library")), 15000);
        QTRY_VERIFY(!screen->loadingMore());
        QTRY_VERIFY(visibleTexts(screen).contains(QStringLiteral("Expired")));
        QVERIFY(visibleTexts(screen).contains(QStringLiteral("1 day left")));
        QScrollBar *bar = screen->list()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > PurchasesCourse::nextPageDistance);
        bar->setValue(bar->maximum());
        QTRY_VERIFY_WITH_TIMEOUT(visibleTexts(screen).contains(QStringLiteral("24 items in your library")), 15000);
        if (!grabFolder().isEmpty()) {
            QTest::qWait(400);
            bar->setValue(0);
            QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/walk_phone_my_purchase.png")));
        }

        f.show(new MyPurchasesEbook, QStringLiteral("MyPurchasesEbook"));
        QTRY_VERIFY_WITH_TIMEOUT(visibleTexts(f.root.get()).contains(QStringLiteral("6 purchased")), 8000);
        QVERIFY(visibleTexts(f.root.get()).contains(QStringLiteral("3 files")));
    }
};

KESTOVAR_TEST(SamplePurchasesTest)
#include "sample_purchases_test.moc"
