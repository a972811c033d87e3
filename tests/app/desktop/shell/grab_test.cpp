/*
 * Walks through the sign-in screen and the main states of the shell, saving a picture of each to a
 * folder for viewing. The steps share one fixture and one window, so each step leaves the size,
 * search text or dialog as the next one needs it. File names carry the window size, which the
 * resizes between the steps have to match. Simple states are given a fixed wait, while the course
 * page is waited for by its own loading flags.
 */
#include "desktop_grab_scope.h"
#include "layout_checks.h"
#include "shell_fixture.h"
#include "themed_shell_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/auth/desktop_login_screen.h"
#include "app/desktop/course_detail/desktop_course_detail.h"
#include "app/desktop/notifications/desktop_notifications_screen.h"
#include "app/desktop/shell/desktop_shell.h"

#include <QLineEdit>
#include <QTest>

// Pictures of the screens for a look by eye: set KESTOVAR_GRAB_DIR to a folder to write them.
class GrabTest : public QObject
{
    Q_OBJECT
private slots:
    void grabScreens()
    {
        const QString folder = grabFolder();
        if (folder.isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        ThemedShellFixture f;
        f.routePriming(QStringLiteral("Asha Raman"), QStringLiteral("9876543210"));
        auto *login = new DesktopLoginScreen;
        f.show(login, QStringLiteral("/DesktopLoginScreen"));
        QTest::qWait(300);
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/sign_in_1280x720.png")));
        f.root->resize(900, 700);
        QTest::qWait(300);
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/sign_in_900x700.png")));
        // Back to the first size before the shell opens, because its pictures are named 1280x720.
        f.root->resize(1280, 720);
        QTest::qWait(100);

        DesktopShell *shell = f.openShell();
        QTest::qWait(300);
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/shell_1280x720.png")));
        shell->_setIndex(8);
        QTest::qWait(300);
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/shell_live_chat_1280x720.png")));
        shell->searchField()->setText(QStringLiteral("algebra"));
        QTest::qWait(300);
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/shell_search_1280x720.png")));
        // The search is emptied before the narrow picture, so that the word typed for the previous
        // one does not show in it.
        shell->searchField()->clear();
        f.root->resize(1050, 720);
        QTest::qWait(300);
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/shell_compact_1050x720.png")));
        f.root->resize(1280, 720);
        shell->_confirmLogout();
        QTest::qWait(300);
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/shell_sign_out_1280x720.png")));
        // Cancel keeps the session, and the wait makes sure that the dialog is closed before the
        // course page is opened; otherwise it could cover the next picture.
        clickWidget(findByText(f.root.get(), QStringLiteral("Cancel")));
        QTRY_VERIFY(!f.nav->isDialogOpen());

        PurchasesModel purchase;
        purchase.purchase_type = QStringLiteral("Video Package");
        purchase.test_video_id = 108;
        purchase.title = QStringLiteral("Quant Shortcuts for Banking");
        shell->_openPurchase(purchase);
        // Once its lessons (or the word that none came) and its pictures are shown.
        auto *detail = qobject_cast<DesktopCourseDetailScreen *>(f.nav->currentPage());
        QVERIFY(detail);
        // Lessons load in several stages, so the end of the first load is not enough: the
        // subtopics and the lessons must be done as well. The pictures and the layout are waited
        // for after that.
        QTRY_VERIFY(detail->loadFinished() && !detail->loadingSubtopics() && !detail->loadingLessons());
        QTRY_VERIFY(desktopHeroPicturesShown(detail));
        QVERIFY(LayoutChecks::settle(f.root.get()));
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/shell_course_detail_1280x720.png")));
        // An empty package has no purchase flag set by this test, and the picture is meant to show
        // the notice. The course page was not left, so the notice is opened from there.
        shell->_openVideoPackage(VideoPackageList {});
        QTest::qWait(300);
        QVERIFY(f.root->grab().save(folder + QStringLiteral("/shell_purchase_notice_1280x720.png")));
    }
};

KESTOVAR_TEST(GrabTest)

#include "grab_test.moc"
