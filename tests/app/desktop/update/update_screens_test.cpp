/*
 * Drives the update widgets with simulated clicks and keys and checks what they show: the overlay
 * with its ready card, required view and updating screen, the sidebar panel in two widths, and the
 * profile card. The restart test runs the whole path from policy reply to counted exit; other
 * tests put a made-up state straight into the shared DesktopUpdater and look at the widgets.
 * Widgets are created after the fixture, so they are destroyed before it resets the updater. Tests
 * built on ShellFixture have no such reset and call resetForTest at their end.
 */
#include "desktop_grab_scope.h"
#include "update_support.h"

#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/media/downloads/downloaded_courses_controller.h"
#include "app/desktop/update/desktop_update_overlay.h"
#include "app/desktop/update/desktop_update_panels.h"
#include "app/desktop/update/desktop_updating_app.h"
#include "shell_fixture.h"
#include "test_registry.h"

#include "app/desktop/shell/desktop_shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The download is always half done, 524288 of 1048576 bytes, so widgets that show progress must
// read 50% and 0.5 of 1.0 MB. Message and error keep their defaults; a test that needs them sets
// them on the returned copy.
DesktopUpdateState stateOf(DesktopUpdateStage stage, bool required = false, bool showPrompt = false)
{
    DesktopUpdateState state;
    state.stage = stage;
    state.version = QStringLiteral("2.4.1");
    state.build = 58;
    state.required = required;
    state.received = 524288;
    state.total = 1048576;
    state.showPrompt = showPrompt;
    return state;
}

// A null widget fails the test here, which lets callers pass the result of findByText straight in.
// QVERIFY returns only from this helper, though, so the caller runs on to its next line.
void click(QWidget *widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// A page with a text field that has the keyboard.
struct Window {
    QWidget root;
    QLineEdit *field = new QLineEdit;
    DesktopUpdateOverlay *overlay;

    // Focus is given only after the window is shown and made active, since Qt has a focus widget
    // only in the active window; in another order the focus checks could start from a field
    // without the keyboard. The overlay is in no layout, so it gets the size of the root by hand.
    Window()
    {
        auto *page = new QWidget;
        page->setAutoFillBackground(true);
        QPalette ground = page->palette();
        ground.setColor(QPalette::Window, QColor::fromRgba(DesktopColors::pageBackground));
        page->setPalette(ground);
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(new QLabel(QStringLiteral("My courses")));
        layout->addWidget(field);
        layout->addStretch();
        overlay = new DesktopUpdateOverlay(page, &root);
        root.resize(1280, 800);
        overlay->resize(root.size());
        root.show();
        QApplication::setActiveWindow(&root);
        field->setFocus();
    }
};

} // namespace

class UpdateScreensTest : public QObject
{
    Q_OBJECT

private slots:
    // Rows give the number of running downloads and the warning expected for it. Zero has no
    // warning, as the restart then goes ahead at the first click; one and two are both here
    // because the sentence changes from singular to plural.
    void restartWarnsAboutRunningVideoDownloads_data()
    {
        QTest::addColumn<int>("active");
        QTest::addColumn<QString>("warning");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1 << "A video is still downloading. It stops if you restart now.";
        QTest::newRow("two") << 2 << "2 videos are still downloading. They stop if you restart now.";
    }

    // A manual check brings the card to ready, then the restart is asked for on the card. With
    // running downloads the first click only shows the warning and the stage stays ready; Wait
    // returns to the release message, and Restart anyway starts the install. With none the first
    // click installs.
    void restartWarnsAboutRunningVideoDownloads()
    {
        QFETCH(int, active);
        QFETCH(QString, warning);
        UpdaterFixture f;
        const QByteArray stub = f.stubInstaller();
        f.serveInstaller(stub);
        f.servePolicy(UpdaterFixture::offer(f.installerUrl(), stub));
        auto *downloads = ControllerRegistry::instance().put(new DownloadedCoursesController);
        Window w;
        f.check(true);
        QVERIFY(w.overlay->readyCard());
        QVERIFY(findByText(w.overlay, QStringLiteral("Update ready · 2.4.1")));
        QVERIFY(findByText(w.overlay, QStringLiteral("Faster tests")));
        QList<DownloadTaskView> rows;
        for (int i = 0; i < active; ++i)
            rows << DownloadTaskView { .taskId = QString::number(i), .status = DownloadTaskState::running };
        // A failed task is added in every row, so the count must come from the running tasks
        // alone: with active at 2 the list holds three tasks and the warning still says 2.
        rows << DownloadTaskView { .taskId = QStringLiteral("f"), .status = DownloadTaskState::failed };
        downloads->downloadTasks.set(rows);

        click(findByText(w.overlay, QStringLiteral("Restart now")));
        if (active > 0) {
            QCOMPARE(f.state().stage, DesktopUpdateStage::ready);
            QVERIFY(findByText(w.overlay, warning));
            QVERIFY(!findByText(w.overlay, QStringLiteral("Close")));
            click(findByText(w.overlay, QStringLiteral("Wait")));
            QVERIFY(findByText(w.overlay, QStringLiteral("Faster tests")));
            click(findByText(w.overlay, QStringLiteral("Restart now")));
            click(findByText(w.overlay, QStringLiteral("Restart anyway")));
        }
        QCOMPARE(f.state().stage, DesktopUpdateStage::installing);
        QVERIFY(w.overlay->updatingScreen());
        QVERIFY(findByText(w.overlay, QStringLiteral("Updating Kestovar to 2.4.1")));
        QVERIFY(!w.overlay->readyCard());
        // The hash check runs on a worker; the launch wait starts when it ends.
        QTRY_VERIFY(f.clock.hasTimerDueIn(1200));
        // The exit comes only after 1200 ms on the fake clock, and the fixture counts it instead
        // of ending the test run.
        f.clock.advance(1200);
        QTRY_COMPARE(f.exits, 1);
    }

    // The first two states differ only in the required flag, so the change from a usable page to a
    // blocked one comes from it alone. The block must end again once a new check finds no update.
    void requiredUpdateBlocksThePage()
    {
        UpdaterFixture f;
        Window w;
        QVERIFY(w.field->hasFocus());
        f.updater.state.set(stateOf(DesktopUpdateStage::downloading, false));
        QVERIFY(!w.overlay->requiredView());
        QVERIFY(w.field->isEnabled());

        f.updater.state.set(stateOf(DesktopUpdateStage::downloading, true));
        QVERIFY(w.overlay->requiredView());
        QVERIFY(!w.field->hasFocus());
        // The keys go to whatever widget took the focus, as they would from a real keyboard, so an
        // empty field afterwards shows that typing does not reach the page.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
        QCOMPARE(w.field->text(), QString());
        const QStringList texts = visibleTexts(w.overlay->requiredView());
        for (const QString &text :
            { QStringLiteral("Update required"), QStringLiteral("This version of Kestovar is no longer supported."),
                QStringLiteral("Downloading 2.4.1…"), QStringLiteral("0.5 of 1.0 MB"), QStringLiteral("50%"),
                QStringLiteral("Keep the app open. It restarts by itself when ready.") })
            QVERIFY2(texts.contains(text), qPrintable(text));

        DesktopUpdateState failed = stateOf(DesktopUpdateStage::failed, true);
        failed.error = QStringLiteral("The update file is bigger than expected.");
        f.updater.state.set(failed);
        QVERIFY(findByText(w.overlay, failed.error));
        // The reply is set before the click because Try again starts a check; with nothing offered
        // the stage ends at upToDate, which takes the required view away and enables the field
        // again.
        f.servePolicy(Json { { "update_available", false } });
        click(findByText(w.overlay, QStringLiteral("Try again")));
        QTRY_COMPARE(f.state().stage, DesktopUpdateStage::upToDate);
        QVERIFY(!w.overlay->requiredView());
        QVERIFY(w.field->isEnabled());
    }

    // Panel and prompt take turns: while showPrompt is set the panel leaves out its ready text,
    // and later() clears the flag and brings the text back. Restart now in the panel does not
    // install; it sets showPrompt again. A click during the download changes nothing, and a
    // required update also takes the text out of the panel.
    void sidebarPanelStepsAsideForTheCard()
    {
        UpdaterFixture f;
        QWidget sidebar;
        auto *column = new QVBoxLayout(&sidebar);
        auto &wide = *new DesktopUpdateSidebarPanel(false);
        auto &compact = *new DesktopUpdateSidebarPanel(true);
        column->addWidget(&wide);
        column->addWidget(&compact);
        column->addStretch();
        sidebar.resize(260, 300);
        sidebar.show();
        QCOMPARE(wide.height(), 0);

        f.updater.state.set(stateOf(DesktopUpdateStage::downloading));
        QVERIFY(findByText(&wide, QStringLiteral("Downloading update 2.4.1")));
        QVERIFY(findByText(&wide, QStringLiteral("50% · 0.5 of 1.0 MB")));
        QWidget *ring = findByText(&compact, QStringLiteral("Downloading update 2.4.1 · 50%"));
        QVERIFY(ring);
        QCOMPARE(ring->toolTip(), QStringLiteral("Downloading update 2.4.1 · 50%"));
        click(ring);
        QVERIFY(!f.state().showPrompt);

        f.updater.state.set(stateOf(DesktopUpdateStage::ready, false, true));
        QVERIFY(!findByText(&wide, QStringLiteral("Update 2.4.1 ready")));
        f.updater.later();
        QVERIFY(findByText(&wide, QStringLiteral("Installs next time you open the app")));
        click(findByText(&wide, QStringLiteral("Restart now")));
        QVERIFY(f.state().showPrompt);
        f.updater.later();
        click(findByText(&compact, QStringLiteral("Update 2.4.1 ready")));
        QVERIFY(f.state().showPrompt);

        f.updater.state.set(stateOf(DesktopUpdateStage::downloading, true));
        QVERIFY(!findByText(&wide, QStringLiteral("Downloading update 2.4.1")));
    }

    // A ready update in the sidebar of the real shell covers no entry at any window size, the profile
    // tile stays whole, and a tall window shows the panel whole.
    void sidebarPanelCoversNoEntry_data()
    {
        // Only the two rows with a height of 1000 also demand that the whole panel is visible; at
        // the lower heights it may be cut off, but it must still not overlap a tile.
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide short") << QSize(1280, 600);
        QTest::newRow("wide laptop") << QSize(1280, 720);
        QTest::newRow("wide middle") << QSize(1280, 800);
        QTest::newRow("wide tall") << QSize(1280, 1000);
        QTest::newRow("narrow short") << QSize(900, 560);
        QTest::newRow("narrow tall") << QSize(900, 1000);
    }
    void sidebarPanelCoversNoEntry()
    {
        QFETCH(QSize, size);
        ShellFixture f;
        DesktopGrabScope dressed(f.root.get());
        f.routePriming();
        f.root->resize(size);
        QVERIFY(f.openShell());
        DesktopUpdater::instance().state.set(stateOf(DesktopUpdateStage::ready));
        QTest::qWait(50);
        auto *sidebar = f.root->findChild<QWidget *>(QStringLiteral("desktopSidebar"));
        QVERIFY(sidebar);
        auto *panel = sidebar->findChild<DesktopUpdateSidebarPanel *>();
        QVERIFY(panel && panel->height() > 0);
        // The panel's corner is mapped into sidebar coordinates, and the tiles are mapped the same
        // way, so the rectangles can be compared even when the widgets have different parents.
        const QRect panelRect(panel->mapTo(sidebar, QPoint()), panel->size());
        const QList<QAbstractButton *> buttons = sidebar->findChildren<QAbstractButton *>();
        int tiles = 0;
        for (QAbstractButton *tile : buttons) {
            if (!tile->objectName().startsWith(QLatin1String("navTile")))
                continue;
            ++tiles;
            const QRect tileRect(tile->mapTo(sidebar, QPoint()), tile->size());
            QVERIFY2(!tileRect.intersects(panelRect), qPrintable(tile->accessibleName()));
        }
        // In a group last is inclusive, so first 2 and last 5 add 4. The sum must equal the tiles
        // found above; otherwise the overlap loop could pass simply because it met no tile, or too
        // few.
        int grouped = 0;
        for (const DesktopNavGroup &group : DesktopShell::navGroups())
            grouped += group.last - group.first + 1;
        QCOMPARE(tiles, grouped);
        auto *profile = sidebar->findChild<QWidget *>(QStringLiteral("sidebarProfile"));
        QVERIFY(profile);
        // The visible region leaves out what a parent clips or an opaque sibling covers, so its
        // bounds match the full rectangle only when no edge of the tile is hidden.
        QCOMPARE(profile->visibleRegion().boundingRect(), profile->rect());
        if (size.height() >= 1000)
            QCOMPARE(panel->visibleRegion().boundingRect(), panel->rect());
        DesktopUpdater::instance().resetForTest();
    }

    // A row without a status text skips the search for one. The button is off while checking,
    // downloading and installing, when an update is already at work, and its text differs only for
    // ready.
    void profileCardShowsVersionAndStage_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("idle") << int(DesktopUpdateStage::idle) << QString() << "Check for updates" << true;
        QTest::newRow("checking") << int(DesktopUpdateStage::checking) << "Checking…"
                                  << "Check for updates" << false;
        QTest::newRow("up to date") << int(DesktopUpdateStage::upToDate) << "Up to date"
                                    << "Check for updates" << true;
        QTest::newRow("downloading") << int(DesktopUpdateStage::downloading) << "Downloading 50%"
                                     << "Check for updates" << false;
        QTest::newRow("ready") << int(DesktopUpdateStage::ready) << "2.4.1 ready"
                               << "Restart to update" << true;
        QTest::newRow("installing") << int(DesktopUpdateStage::installing) << "2.4.1 ready"
                                    << "Check for updates" << false;
        QTest::newRow("failed") << int(DesktopUpdateStage::failed) << "Not updated"
                                << "Check for updates" << true;
    }

    // The card is created after the state is set, so it must show the state it finds and not just
    // later changes. The version line is polled, as it may appear only once the event loop has
    // run. In the ready row the button opens the prompt and does not install at once.
    void profileCardShowsVersionAndStage()
    {
        QFETCH(int, stage);
        QFETCH(QString, status);
        QFETCH(QString, button);
        QFETCH(bool, enabled);
        UpdaterFixture f;
        DesktopUpdateState state = stateOf(DesktopUpdateStage(stage));
        state.error = stage == int(DesktopUpdateStage::failed)
            ? QStringLiteral("The update file is bigger than expected.")
            : QString();
        f.updater.state.set(state);
        DesktopAppUpdateCard card;
        card.show();
        QTRY_VERIFY(findByText(&card, QStringLiteral("Version 2.4.0 (build 57)")));
        if (!status.isEmpty())
            QVERIFY(findByText(&card, status));
        QCOMPARE(card.actionButton()->text(), button);
        QCOMPARE(card.actionButton()->isEnabled(), enabled);
        QCOMPARE(bool(findByText(&card, QStringLiteral("The update file is bigger than expected."))),
            !state.error.isEmpty());
        if (!state.error.isEmpty()) {
            // In a narrow card the message wraps, and the card gives it room for every line.
            card.resize(240, card.heightForWidth(240));
            QTest::qWait(10);
            auto *error = card.findChild<QWidget *>(QStringLiteral("appUpdateError"));
            QVERIFY(error);
            // Makes sure that the text really wraps at this width; if it fitted on one line, the
            // height check after it would prove nothing.
            QVERIFY(error->heightForWidth(error->width()) > error->minimumSizeHint().height());
            QVERIFY2(error->height() >= error->heightForWidth(error->width()), qPrintable(QString::number(error->height())));
        }
        QVERIFY(findByText(&card, QStringLiteral("Automatic updates")));
        if (stage == int(DesktopUpdateStage::ready)) {
            click(card.actionButton());
            QVERIFY(f.updater.state().showPrompt);
        }
    }

    void profileCardLeavesOutAnUnknownBuild()
    {
        UpdaterFixture f;
        f.updater.versionSource = [] { return std::pair { QStringLiteral("2.4.0"), QStringLiteral("") }; };
        DesktopAppUpdateCard card;
        card.show();
        QTRY_VERIFY(findByText(&card, QStringLiteral("Version 2.4.0")));
    }

    // Pictures for a look by eye: set KESTOVAR_GRAB_DIR to a folder to write them.
    void grabScreens()
    {
        const QString folder = grabFolder();
        if (folder.isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        UpdaterFixture f;
        Window w;
        DesktopGrabScope dressed(&w.root);
        // Gives the event loop 50 ms to lay out and paint before the picture is taken. A failed
        // save marks the test as failed but only leaves the lambda, so the later pictures are
        // still tried.
        const auto save = [&](QWidget *widget, const QString &name) {
            QTest::qWait(50);
            QVERIFY(widget->grab().save(folder + "/update_" + name + ".png"));
        };
        DesktopUpdateState ready = stateOf(DesktopUpdateStage::ready, false, true);
        ready.message = QStringLiteral("Faster test reports and smoother video playback.");
        f.updater.state.set(ready);
        save(&w.root, "ready_card");
        f.updater.state.set(stateOf(DesktopUpdateStage::downloading, true));
        save(&w.root, "required");
        DesktopUpdateState failed = stateOf(DesktopUpdateStage::failed, true);
        failed.error = QStringLiteral("The update download stopped. It will try again next time you open the app.");
        f.updater.state.set(failed);
        save(&w.root, "required_failed");
        f.updater.state.set(stateOf(DesktopUpdateStage::installing));
        save(&w.root, "updating");

        QWidget sidebar;
        sidebar.setAutoFillBackground(true);
        QPalette palette = sidebar.palette();
        palette.setColor(QPalette::Window, QColor(0x1B, 0x1C, 0x55));
        sidebar.setPalette(palette);
        auto *column = new QVBoxLayout(&sidebar);
        column->addWidget(new DesktopUpdateSidebarPanel(false));
        column->addWidget(new DesktopUpdateSidebarPanel(true));
        sidebar.resize(260, 260);
        sidebar.show();
        f.updater.state.set(stateOf(DesktopUpdateStage::downloading));
        save(&sidebar, "sidebar_downloading");
        f.updater.state.set(stateOf(DesktopUpdateStage::ready));
        save(&sidebar, "sidebar_ready");

        // No state is set before this picture: the updater still holds the optional ready state
        // from the sidebar picture above, and the card shows that one.
        DesktopGrabRoot scope(new DesktopThemeScope(new DesktopAppUpdateCard), QSize(520, 330));
        save(&scope.root, "profile_card_ready");
        DesktopUpdateState failedOptional = stateOf(DesktopUpdateStage::failed);
        failedOptional.error = failed.error;
        f.updater.state.set(failedOptional);
        save(&scope.root, "profile_card_failed");
    }

    // The sidebar of the real shell with a ready update, wide and narrow.
    void grabShellSidebar()
    {
        const QString folder = grabFolder();
        if (folder.isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        ShellFixture f;
        DesktopGrabScope dressed(f.root.get());
        f.routePriming();
        DesktopShell *shell = f.openShell();
        QVERIFY(shell);
        DesktopUpdateState ready = stateOf(DesktopUpdateStage::ready);
        DesktopUpdater::instance().state.set(ready);
        QTest::qWait(300);
        QVERIFY(f.root->grab().save(folder + "/update_shell_ready.png"));
        // The window is narrowed first and gets time to lay itself out, so the downloading state
        // arrives in a sidebar that already has its new size.
        f.root->resize(900, 720);
        QTest::qWait(300);
        DesktopUpdater::instance().state.set(stateOf(DesktopUpdateStage::downloading));
        QTest::qWait(100);
        QVERIFY(f.root->grab().save(folder + "/update_shell_narrow_downloading.png"));
        DesktopUpdater::instance().resetForTest();
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output is included after it;
// without that the class would lack its meta-object at link time.
KESTOVAR_TEST(UpdateScreensTest)
#include "update_screens_test.moc"
