/*
 * Checks how LoadedModule fails and how the real media module loads. The failing cases use
 * LoadedModule objects of their own, so their outcome stays apart from the one MediaModule keeps.
 * The last test loads the media module from several threads, then makes a PDF view and a player
 * from it.
 */
#include "platform/media/media_module.h"
#include "platform/media/media_playback.h"
#include "platform/media/pdf_pages.h"
#include "platform/modules/loaded_module.h"
#include "test_registry.h"

#include <QAbstractScrollArea>
#include <QFuture>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QtConcurrent>

class LoadedModuleTest : public QObject
{
    Q_OBJECT
private slots:
    void aMissingModuleSaysWhyAndKeepsThatOutcome()
    {
        LoadedModule module(QStringLiteral("nowhere.so"), {QByteArray("entry")});
        module.setPath(QStringLiteral("/nonexistent/nowhere.so"));
        QString error;
        QVERIFY(!module.load(&error));
        QVERIFY2(error.startsWith(QLatin1String("The module nowhere.so could not be loaded: ")), qPrintable(error));
        QVERIFY(!module.isLoaded());
        QVERIFY(!module.entry("entry"));
        // The first outcome stands: a module is never loaded halfway through a run.
        module.setPath(MediaModule::modulePath());
        // The path now names the real media module, yet the answer is still the failure of the
        // first load.
        QVERIFY(!module.load());
    }

    void aModuleWithoutAnEntryIsNotUsed()
    {
        LoadedModule module(QStringLiteral("media.so"), {QByteArray(kMediaPlaybackCreateEntry), QByteArray("no_such_entry")});
        module.setPath(MediaModule::modulePath());
        QString error;
        QVERIFY(!module.load(&error));
        QCOMPARE(error, QStringLiteral("The module media.so has no entry point no_such_entry."));
        // The first entry on the list is withheld as well: one missing name makes the whole module
        // unusable.
        QVERIFY(!module.entry(kMediaPlaybackCreateEntry));
    }

    void theMediaModuleLoadsOnceFromAnyThread()
    {
        QList<QFuture<bool>> loads;
        for (int i = 0; i < 4; ++i)
            loads << QtConcurrent::run([] { return MediaModule::load(); });
        // result() blocks until that load is over, so the widgets below are made after the last
        // one, on the test's own thread.
        for (QFuture<bool> &load : loads)
            QVERIFY(load.result());

        QWidget parent;
        PdfPages *pages = MediaModule::createPdfPages(&parent);
        QVERIFY(pages);
        QCOMPARE(pages->view()->parentWidget(), &parent);
        QSignalSpy loaded(pages, &PdfPages::loaded);
        pages->load(QStringLiteral("/nonexistent/notes.pdf"));
        // wait() counts only signals that arrive while it runs, so loaded has to come after load()
        // has returned, even for a missing file.
        QVERIFY(loaded.wait());
        QCOMPARE(loaded.first().first().value<PdfPages::Error>(), PdfPages::Error::FileNotFound);
        MediaPlayback *player = MediaModule::createPlayback(&parent);
        QVERIFY(player);
        QCOMPARE(player->playbackState(), MediaPlayback::State::Stopped);
        // No source was set, so there is no picture yet and the frame must be null.
        QVERIFY(player->currentFrame().isNull());
    }
};

KESTOVAR_TEST(LoadedModuleTest)
#include "loaded_module_test.moc"
