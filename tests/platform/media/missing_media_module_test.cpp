// This executable runs without the media module: a player and the PDF screen must say what is wrong
// instead of crashing or showing nothing.
#include "app/desktop/media/desktop_pdf_viewer.h"
#include "platform/media/media_module.h"
#include "platform/media/media_playback.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

class MissingMediaModuleTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Before anything loads the module: the build's module is never found in this process.
        MediaModule::setModulePath(QStringLiteral("/nonexistent/media.so"));
        QVERIFY(!MediaModule::load());
    }

    void aPlayerReportsWhyItCannotPlay()
    {
        QObject owner;
        MediaPlayback *player = MediaModule::createPlayback(&owner);
        QVERIFY(player);
        QSignalSpy errors(player, &MediaPlayback::errorOccurred);
        player->setSource(QUrl::fromLocalFile(QStringLiteral("/tmp/lesson.mp4")));
        player->play();
        QTRY_COMPARE(errors.size(), 1);
        QVERIFY2(errors.first().first().toString().startsWith(QLatin1String("The module media.so could not be loaded")),
            qPrintable(errors.first().first().toString()));
        QCOMPARE(player->playbackState(), MediaPlayback::State::Stopped);
    }

    void thePdfScreenAsksForARepair()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.pdf"));
        DesktopPdfViewerScreen viewer(QStringLiteral("Notes"), QString(), QStringLiteral("Polity"), std::nullopt,
            QStringLiteral("General"), path);
        QVERIFY(viewer.failed());
        QVERIFY(!viewer.pages());
        QCOMPARE(viewer.failureText(),
            QStringLiteral("The PDF viewer of this app could not be started. Reinstall the app to repair it."));
    }
};

KESTOVAR_TEST(MissingMediaModuleTest)
#include "missing_media_module_test.moc"
