/*
 * Checks where the desktop shell leads when a purchase or a catalogue package is opened. The free
 * functions build rows with fixed values, the tests hand them to the shell's open methods, and the
 * outcome is read back from the navigator: the class and fields of the current page, the depth of
 * the stack, or the text of an open dialog. A pushed page is popped, and a purchase dialog closed,
 * before the next open, so that a leftover cannot satisfy the next check.
 */
#include "shell_fixture.h"
#include "themed_shell_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/course_detail/desktop_course_detail.h"
#include "app/desktop/shell/desktop_shell.h"
#include "app/desktop/shell/components/purchase_routing.h"
#include "app/desktop/online_tests/desktop_test_detail_screen.h"
#include "app/widget/kit/label.h"

#include <QLineEdit>
#include <QTest>

namespace {

// The default id of 31 is what the tests look for on the opened screen. The type is stored as
// given, so an empty QString makes a kind that is present but blank, not an absent one.
PurchasesModel purchaseOf(const QString &type, qint64 id = 31)
{
    PurchasesModel purchase;
    purchase.purchase_type = type;
    purchase.test_video_id = id;
    purchase.title = QStringLiteral("SSC GD Constable 2026");
    return purchase;
}

// The flag has three states: bought, not bought and absent. Passing std::nullopt as the title
// makes the shell fall back on its own wording. The PDF count and the description are read back
// once the shell has turned the package into a purchase.
VideoPackageList videoPackage(
    std::optional<bool> bought, std::optional<QString> title = QStringLiteral("Army GD Batch"))
{
    VideoPackageList package;
    package.id = 44;
    package.title = title;
    package.desc = QStringLiteral("All subjects");
    package.totalAssignVideo = 120;
    package.totalPdf = 8;
    package.purchaseOrNot = bought;
    return package;
}

TestPackageList testPackage(
    std::optional<bool> bought, std::optional<QString> title = QStringLiteral("TNUSRB Mock Tests"))
{
    TestPackageList package;
    package.id = 9;
    package.title = title;
    package.purchaseOrNot = bought;
    return package;
}

// The body of the mobile-purchase notice on screen, or empty when none is open.
QString shownNoticeBody(ShellFixture &f)
{
    if (!f.nav->isDialogOpen())
        return QString();
    // A closed dialog lingers until its deferred deletion: read the one on screen.
    for (auto *body : f.root->findChildren<KitLabel *>(QStringLiteral("mobilePurchaseNoticeBody"))) {
        if (body->isVisible())
            return body->text();
    }
    // An open dialog without a visible notice body also gives an empty string, so the startsWith
    // checks of the callers fail for it as well.
    return QString();
}

} // namespace

// noticeBody checks the wording alone, without a shell; the two other tests drive a whole shell
// inside a fixture.
class RoutingTest : public QObject
{
    Q_OBJECT
private slots:
    void noticeBody_data()
    {
        // QFETCH in noticeBody must name exactly this type, because Qt Test compares it with the
        // column type at run time.
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<QString>("lead");
        QTest::newRow("absent") << std::optional<QString>() << QStringLiteral("This course");
        // A title of blanks counts as no title, so the lead is the unquoted fallback and not a
        // pair of quotes around nothing.
        QTest::newRow("spaces only") << std::optional<QString>(QStringLiteral("   ")) << QStringLiteral("This course");
        QTest::newRow("trimmed in quotes")
            << std::optional<QString>(QStringLiteral("  SSC GD  ")) << QStringLiteral("\"SSC GD\"");
    }
    void noticeBody()
    {
        QFETCH(std::optional<QString>, title);
        QFETCH(QString, lead);
        const QString body = DesktopPurchaseRouting::mobilePurchaseNoticeBody(title);
        QCOMPARE(body,
            lead
                + QStringLiteral(
                    " is not on your account yet.\n\nPurchases are made in the Kestovar mobile app. After you "
                    "buy it there, sign in here with the same account and it opens automatically."));
    }

    void purchasesOpenByTheirKind()
    {
        ThemedShellFixture f;
        f.routePriming();
        DesktopShell *shell = f.openShell();

        shell->_openPurchase(purchaseOf(QStringLiteral("Video Package")));
        // qobject_cast gives null for a page of another class, so the check on the next line
        // proves which route was taken and stops the test before the fields are read.
        auto *course = qobject_cast<DesktopCourseDetailScreen *>(f.nav->currentPage());
        QVERIFY(course);
        QCOMPARE(course->purchase.test_video_id, std::optional<qint64>(31));
        QVERIFY(!course->isTestBatch);
        QCOMPARE(course->contentType, QStringLiteral("paid"));
        // Going back takes the screen off the stack. The short wait runs the event loop, so that
        // deferred deletions happen before the next page opens; the old pointer must not be used
        // after this.
        QVERIFY(f.nav->back());
        QTest::qWait(10);

        shell->_openPurchase(purchaseOf(QStringLiteral("Test Batch")));
        course = qobject_cast<DesktopCourseDetailScreen *>(f.nav->currentPage());
        QVERIFY(course && course->isTestBatch);
        QVERIFY(f.nav->back());
        QTest::qWait(10);

        shell->_openPurchase(purchaseOf(QStringLiteral("Test Package")));
        auto *test = qobject_cast<DesktopTestDetailScreen *>(f.nav->currentPage());
        QVERIFY(test);
        QCOMPARE(test->packageId, 31);
        // A purchase has only an id to hand over, so the screen starts without a row. Opening from
        // the catalogue, in the next test, supplies one.
        QVERIFY(!test->packageRow.has_value());
        QVERIFY(f.nav->back());
        QTest::qWait(10);

        // An e-book selects the Ebooks page and pushes nothing; from a search it ends the search.
        shell->searchField()->setText(QStringLiteral("ssc"));
        QVERIFY(shell->inSearchMode());
        // The three pages above have been popped, so an unchanged depth later on means that
        // nothing was pushed.
        const int depth = f.nav->depth();
        shell->_openPurchase(purchaseOf(QStringLiteral("Ebook")));
        QCOMPARE(f.nav->depth(), depth);
        QCOMPARE(shell->selectedIndex(), int(ShellPageId::ebooks));
        QVERIFY(!shell->inSearchMode());

        // Kinds are compared whole and case-sensitively: anything else opens in the phone app.
        for (const QString &type : { QStringLiteral("video package"), QString() }) {
            // The first kind differs from a known one only in its capitals and the second is
            // blank; both must end in the notice with the stack untouched.
            shell->_openPurchase(purchaseOf(type));
            QCOMPARE(f.nav->depth(), depth);
            QVERIFY(f.waitForNotice(QStringLiteral("This item opens in the Kestovar mobile app.")));
            QCOMPARE(f.noticeTitle(), QStringLiteral("Open in the mobile app"));
        }
    }

    // A package opens when its flag is true or its content type is "free". An absent flag counts
    // like false: both lead to the notice.
    void packagesOpenOnlyWhenOnTheAccount()
    {
        ThemedShellFixture f;
        f.routePriming();
        DesktopShell *shell = f.openShell();
        const int depth = f.nav->depth();

        // Free catalogue packages open whatever their flag says.
        shell->_openVideoPackage(videoPackage(false), QStringLiteral("free"));
        auto *course = qobject_cast<DesktopCourseDetailScreen *>(f.nav->currentPage());
        QVERIFY(course);
        QCOMPARE(course->contentType, QStringLiteral("free"));
        // The shell turns the package into a purchase for the detail screen: totalPdf 8 arrives as
        // total_assign_pdf 8, and desc arrives as description.
        QCOMPARE(course->purchase.purchase_type, std::optional<QString>(QStringLiteral("Video Package")));
        QCOMPARE(course->purchase.total_assign_pdf, std::optional<qint64>(8));
        QCOMPARE(course->purchase.description, std::optional<QString>(QStringLiteral("All subjects")));
        QVERIFY(f.nav->back());
        QTest::qWait(10);

        // No content type is given here, so the absent flag decides. The title is absent too,
        // which is why the notice names a general "Video course package".
        shell->_openVideoPackage(videoPackage(std::nullopt, std::nullopt));
        QCOMPARE(f.nav->currentPage(), shell);
        QVERIFY(shownNoticeBody(f).startsWith(QStringLiteral("\"Video course package\" is not on your account yet.")));
        clickWidget(findByText(f.root.get(), QStringLiteral("OK")));
        // The dialog has to be gone before the next open, or the next body read could be that of
        // this notice.
        QTRY_VERIFY(!f.nav->isDialogOpen());

        shell->_openTestPackage(testPackage(std::nullopt));
        QVERIFY(shownNoticeBody(f).startsWith(QStringLiteral("\"TNUSRB Mock Tests\" is not")));
        clickWidget(findByText(f.root.get(), QStringLiteral("OK")));
        QTRY_VERIFY(!f.nav->isDialogOpen());

        shell->_openTestBatchPackage(videoPackage(false, std::nullopt));
        QVERIFY(shownNoticeBody(f).startsWith(QStringLiteral("\"Test batch\" is not")));
        clickWidget(findByText(f.root.get(), QStringLiteral("OK")));
        QTRY_VERIFY(!f.nav->isDialogOpen());
        // Three refusals in a row have left the stack as it was at the start.
        QCOMPARE(f.nav->depth(), depth);

        shell->_openTestPackage(testPackage(true));
        auto *test = qobject_cast<DesktopTestDetailScreen *>(f.nav->currentPage());
        QVERIFY(test);
        QCOMPARE(test->packageId, 9);
        // The catalogue row travels with the id, unlike in the purchase route.
        QVERIFY(test->packageRow.has_value());
        QVERIFY(f.nav->back());
        QTest::qWait(10);

        shell->_openTestBatchPackage(videoPackage(true));
        course = qobject_cast<DesktopCourseDetailScreen *>(f.nav->currentPage());
        // Video and test batch packages share one row type and one detail screen; isTestBatch and
        // the purchase type tell them apart.
        QVERIFY(course && course->isTestBatch);
        QCOMPARE(course->purchase.purchase_type, std::optional<QString>(QStringLiteral("Test Batch")));
        QCOMPARE(course->contentType, QStringLiteral("paid"));
    }
};

// The class has Q_OBJECT in a .cpp file, so the generated moc code is included below, after the
// class is defined.
KESTOVAR_TEST(RoutingTest)

#include "routing_test.moc"
