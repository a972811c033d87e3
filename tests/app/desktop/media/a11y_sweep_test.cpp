// The lesson player walked the way a screen reader walks it: every pressable has a name and an action,
// no button is a mere picture, and the controls a mouse uses are reached and worked by keyboard.

#include "a11y_walk.h"
#include "desktop_grab_scope.h"
#include "media_fixture_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/media/desktop_native_media_player.h"
#include "layout_checks.h"
#include "platform/media/media_playback.h"

#include <QAbstractButton>
#include <QDir>
#include <QMenu>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

struct Row {
    const char *row;
    std::function<bool(PlayerFixture &)> open;
};

const QList<Row> &rows()
{
    static const QList<Row> table {
        { "playing",
            [](PlayerFixture &f) {
                auto *player = PlayerFixture::nativeOf(f.open(lessonWithLink(7, f.api.backend.url("media/lesson.mp4"))));
                return PlayerFixture::waitForPicture(player);
            } },
        { "failed",
            [](PlayerFixture &f) {
                f.api.backend.on("GET", QStringLiteral("/media/missing.mp4"), FakeResponse::text("gone", 404));
                auto *player
                    = PlayerFixture::nativeOf(f.open(lessonWithLink(7, f.api.backend.url("media/missing.mp4"))));
                return QTest::qWaitFor([player] { return player->isFailed(); }, 30000);
            } },
        { "unplayable",
            [](PlayerFixture &f) {
                videocoursesmodel::Data lesson;
                lesson.title = QStringLiteral("Reading list for week 3");
                lesson.url = QStringLiteral("https://c.example/reading");
                lesson.button_name = QStringLiteral("Open");
                f.open(lesson);
                return true;
            } },
    };
    return table;
}

// Tabs forward from where focus is until a widget of that object name holds it.
bool tabTo(QWidget *window, const QString &objectName)
{
    for (int i = 0; i < 40; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (focus && focus->objectName() == objectName)
            return true;
        QTest::keyClick(focus ? focus : window, Qt::Key_Tab);
    }
    return false;
}

} // namespace

class PlayerA11ySweepTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        if (!MediaFixtures::instance().available)
            QSKIP(qPrintable(MediaFixtures::instance().why));
    }

    void playerHasNoFaults_data()
    {
        QTest::addColumn<int>("at");
        for (int i = 0; i < rows().size(); ++i)
            QTest::newRow(rows()[i].row) << i;
    }
    void playerHasNoFaults()
    {
        QFETCH(int, at);
        PlayerFixture f;
        DesktopGrabScope dressed(f.root.get());
        QVERIFY(rows()[at].open(f));
        QVERIFY(LayoutChecks::settle(f.root.get()));
        const QStringList faults = a11yFaults(f.root.get());
        QVERIFY2(faults.isEmpty(), qPrintable(QLatin1Char('\n') + faults.join(QLatin1Char('\n'))));
    }

    // Pause and play, seek, speed and full screen, each reached by Tab and worked by its keys.
    void transportByKeyboard()
    {
        PlayerFixture f;
        DesktopGrabScope dressed(f.root.get());
        f.root->activateWindow();
        auto *player = PlayerFixture::nativeOf(f.open(lessonWithLink(7, f.api.backend.url("media/long.mp4"))));
        QVERIFY(PlayerFixture::waitForPicture(player));
        MediaPlayback *playback = player->player();
        auto *seek = player->findChild<QSlider *>(QStringLiteral("playerSeek"));
        QTRY_VERIFY_WITH_TIMEOUT(seek->maximum() > 10000 && playback->position() > 0, 10000);

        QVERIFY(tabTo(f.root.get(), QStringLiteral("playerPlayPause")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_COMPARE(playback->playbackState(), MediaPlayback::State::Paused);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("playerPlayPause"));
        QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Play"));

        QVERIFY(tabTo(f.root.get(), QStringLiteral("playerSeek")));
        if (!grabFolder().isEmpty()) // the focus mark on the dark strip, for a look by eye
            QVERIFY(f.root->grab().save(QDir(grabFolder()).filePath(QStringLiteral("player_keyboard_focus.png"))));
        const qint64 before = playback->position();
        const qint64 length = seek->maximum();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        // Five seconds on, or to the end when fewer are left: on a loaded machine the lesson may have
        // played most of its 20 s before the pause. A paused player reports the new position once the
        // seek has decoded a picture there: under the sanitizers, with the suite running beside it,
        // that can take longer than the default wait.
        const qint64 expected = std::min(before + 4000, length - 1000);
        QTRY_VERIFY2_WITH_TIMEOUT(playback->position() >= expected,
            qPrintable(QStringLiteral("from %1 ms of %2 ms, now at %3 ms").arg(before).arg(length).arg(playback->position())),
            15000);

        QVERIFY(tabTo(f.root.get(), QStringLiteral("playerFullScreen")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(f.root->window()->isFullScreen());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!f.root->window()->isFullScreen());

        // The speed menu opens by key with an entry active, and Enter chooses the one below it.
        QVERIFY(tabTo(f.root.get(), QStringLiteral("playerSpeed")));
        auto *menu = f.root->findChild<QMenu *>(QStringLiteral("playerSpeedMenu"));
        QVERIFY(menu);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(menu->activeAction());
        QCOMPARE(menu->activeAction()->text(), QStringLiteral("1.0x"));
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY(!menu->isVisible());
        QCOMPARE(player->rate(), 1.25);
    }
};

KESTOVAR_TEST(PlayerA11ySweepTest)
#include "a11y_sweep_test.moc"
