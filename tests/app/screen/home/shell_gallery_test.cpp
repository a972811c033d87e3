// The phone shell and its drawer as pictures (<build>/gallery/phone_shell_*.png), light and dark,
// narrow and wide.

#include "home_support.h"

#include "app/controller/app_theme_controller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/screen/home/drawer_page.h"
#include "app/theme/lms_theme.h"
#include "platform/state/controller_registry.h"
#include "test_registry.h"

#include <QAbstractButton>
#include <QDir>
#include <QFontDatabase>
#include <QTest>

namespace {

PurchasesModel purchase(const char *type, qint64 done, qint64 total)
{
    PurchasesModel model;
    model.purchase_type = QString::fromLatin1(type);
    model.completed_items = done;
    model.total_items = total;
    return model;
}

// The 300 ms let animations and layout settle before the picture is taken. The image is also
// returned, so that the caller can compare pixels between two states.
QImage save(QWidget *root, const QString &name)
{
    QTest::qWait(300);
    const QImage image = root->grab().toImage();
    QDir().mkpath(QStringLiteral(KESTOVAR_GALLERY_DIR));
    image.save(QDir(QStringLiteral(KESTOVAR_GALLERY_DIR)).filePath(QStringLiteral("phone_shell_%1.png").arg(name)));
    return image;
}

} // namespace

// Each theme is a row that takes one shell through three states in order: narrow, drawer open,
// wide. The pictures are for the eye, while the checks between them pin down places, sizes and
// badges.
class ShellGalleryTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The fonts are registered before the first widget is built, so the texts in the pictures
        // can use them.
        const QDir dir(QStringLiteral(KESTOVAR_TEST_FONT_DIR));
        for (const QString &file : dir.entryList({ QStringLiteral("*.ttf") }, QDir::Files))
            QFontDatabase::addApplicationFont(dir.filePath(file));
    }

    void gallery_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void gallery()
    {
        QFETCH(bool, dark);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        PhoneShellFixture f;
        LmsTheme::applyTo(f.root.get(), dark ? LmsTheme::dark() : LmsTheme::light());
        auto switching = ControllerRegistry::instance().find<AppThemeController>()->setDarkMode(dark);
        finishOrThrow(std::move(switching));
        // The drawer's 33% comes from the sums, 3 + 2 + 0 of 10 + 5 + 0, not from an average of
        // the single shares; the 0 of 0 entry adds nothing.
        ControllerRegistry::instance().find<PurchaseVideoController>()->purchaseList
            = { purchase("Video Package", 3, 10), purchase("Test Package", 2, 5), purchase("Ebook", 0, 0) };
        f.answerSummary(Json { { "chat_unread", 2 }, { "notification_unread", 12 } });
        // The chat badge of 3 awaited below is the summary's 2 unread plus this 1.
        f.feed.set(QStringLiteral("user_9876543210"), Json(1));
        Dashborad *shell = f.openShell();
        f.advance(1200);
        QTRY_COMPARE(shell->chatBadge(), QStringLiteral("3"));
        QTRY_COMPARE(shell->notificationUnread(), 12);

        const QImage narrow = save(f.root.get(), QStringLiteral("narrow_") + theme);
        // The bottom bar sits at the foot, the selected tab on its highlight.
        auto *bar = shell->findChild<QWidget *>(QStringLiteral("bottomNav"));
        QVERIFY(bar && bar->isVisible());
        // The bar's lower edge, in the window's coordinates, must equal the window's height: no
        // gap below it and no part pushed out.
        QCOMPARE(bar->mapTo(f.root.get(), QPoint(0, bar->height())).y(), f.root->height());
        QVERIFY(narrow.pixelColor(f.root->width() / 2, 10) != narrow.pixelColor(f.root->width() / 2, 300));

        shell->openDrawer();
        const QImage drawer = save(f.root.get(), QStringLiteral("drawer_") + theme);
        DrawerPage *page = shell->drawer();
        QVERIFY(page);
        // The width also matters for the pixel probed next: x 350 lies to the right of a 304 wide
        // drawer, on the page.
        QCOMPARE(page->width(), 304);
        QVERIFY(visibleTexts(page).contains(QStringLiteral("33%")));
        // Beside the drawer the page is dimmed.
        QVERIFY(drawer.pixelColor(350, 400).lightness() < narrow.pixelColor(350, 400).lightness()
            || narrow.pixelColor(350, 400).lightness() < 40);
        shell->closeDrawer();

        f.root->resize(1280, 800);
        QTRY_VERIFY(shell->isWide());
        QTest::qWait(50);
        save(f.root.get(), QStringLiteral("wide_") + theme);
        auto *rail = shell->findChild<QWidget *>(QStringLiteral("navigationRail"));
        QVERIFY(rail && rail->isVisible());
        QCOMPARE(rail->width(), Dashborad::railWidth);

        // The registry is one shared instance, so the light mode is put back once the last check
        // is done.
        auto restoring = ControllerRegistry::instance().find<AppThemeController>()->setDarkMode(false);
        finishOrThrow(std::move(restoring));
        LmsTheme::applyTo(f.root.get(), LmsTheme::light());
    }
};

KESTOVAR_TEST(ShellGalleryTest)
#include "shell_gallery_test.moc"
