/*
 * Tests the updater from its first check to the start of the installer: how it judges a policy
 * reply, downloads and resumes the file, checks size and hash, limits prompts and attempts, and
 * picks up a pending installer at the next launch. Requests go over loopback and files into a
 * temporary folder, while time is the fixture's fake clock. Tests therefore move the clock by hand
 * for timed waits and poll with the QTRY macros for work that ends in its own time. Where the
 * clock must move during a check, updater.check is called directly, as f.check waits for the end.
 */
#include "update_support.h"

#include "app/desktop/media/downloads/downloaded_courses_controller.h"
#include "app/desktop/update/desktop_updating_app.h"
#include "platform/storage/atomic_file.h"
#include "test_registry.h"

#include <QFileInfo>
#include <QTest>

#include <unistd.h>

namespace {

// Two texts for a check that fails: kPleaseLater for a JSON reply of the wrong shape and for a
// refused update folder, kConnection for a reply that is not JSON.
const QString kPleaseLater = QStringLiteral("Could not check for updates. Please try again later.");
const QString kConnection = QStringLiteral("Could not check for updates. Check the internet connection and try again.");

// The pattern starts 7, 138, 18 and repeats only after 251 bytes, so bytes lost or written at a
// wrong place change the content. A shorter result is the beginning of a longer one.
QByteArray installerBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + 7) % 251);
    return bytes;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates missing parent folders and replaces what the file held. New folders get default rights,
// so a test whose update folder must be accepted creates it and closes it to others before writing
// here.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class UpdaterTest : public QObject
{
    Q_OBJECT

private slots:
    // The two calls must share one timer and one request. Nothing is sent at 4999 ms, the request
    // comes at 5000, and another minute on the clock adds none. The body is compared as exact
    // text: the build goes out as a string, and no authorization header is sent.
    void checksOnceFiveSecondsAfterTheFirstFrame()
    {
        UpdaterFixture f;
        f.servePolicy(Json { { "update_available", false } });
        f.updater.checkAfterLaunch();
        f.updater.checkAfterLaunch(); // the app resumed
        f.clock.advance(4999);
        QCOMPARE(f.backend.requests().size(), 0);
        f.clock.advance(1);
        QTRY_COMPARE(f.state().stage, DesktopUpdateStage::upToDate);
        f.clock.advance(60000);
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/app-update-policy")).size(), 1);
        const RecordedRequest request = f.backend.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(
            request.body, QByteArray("{\"app_version\":\"2.4.0\",\"build_number\":\"57\",\"platform\":\"windows\"}"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QCOMPARE(request.header("accept"), QByteArray("application/json"));
        QVERIFY(!request.hasHeader("authorization"));
    }

    void policyRepliesWithoutAnOffer_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("error");
        const auto up = int(DesktopUpdateStage::upToDate);
        const auto failed = int(DesktopUpdateStage::failed);
        const QByteArray hash(64, 'a');
        // The given fields come after valid ones, so a row repeats a key to spoil it: in "build
        // installed" minimum_build appears as 58 and then as 57. The rows count on the last one
        // winning; otherwise the reply would be a proper offer and lead to a download.
        const auto data = [&](const QByteArray &fields) {
            return QByteArray("{\"status_code\":200,\"data\":{\"update_available\":true,\"mode\":\"reminder\","
                              "\"minimum_build\":58,\"download_url\":\"URL\",\"sha256\":\"")
                + hash + "\",\"size\":1000" + fields + "}}";
        };
        QTest::newRow("nothing offered") << QByteArray("{\"status_code\":200,\"data\":{}}") << up << QString();
        QTest::newRow("available as text")
            << QByteArray("{\"status_code\":200,\"data\":{\"update_available\":\"true\"}}") << up << QString();
        QTest::newRow("mode in capitals") << data(",\"mode\":\"Required\"") << up << QString();
        QTest::newRow("mode off") << data(",\"mode\":\"off\"") << up << QString();
        QTest::newRow("build installed") << data(",\"minimum_build\":57") << up << QString();
        QTest::newRow("other host") << data(",\"download_url\":\"https:"
                                            "//files.example/setup.exe\"")
                                    << up << QString();
        QTest::newRow("63 digits") << data(",\"sha256\":\"" + QByteArray(63, 'a') + "\"") << up << QString();
        QTest::newRow("letter past f") << data(",\"sha256\":\"" + QByteArray(63, 'a') + "g\"") << up << QString();
        QTest::newRow("size 0") << data(",\"size\":0") << up << QString();
        // One byte above 300 MiB, as 300 * 1048576 is 314572800.
        QTest::newRow("size over 300 MiB") << data(",\"size\":314572801") << up << QString();
        // From here on the reply itself is unusable, so the check fails instead of ending as up to
        // date.
        QTest::newRow("status code as text")
            << QByteArray("{\"status_code\":\"200\",\"data\":{}}") << failed << kPleaseLater;
        QTest::newRow("data not an object")
            << QByteArray("{\"status_code\":200,\"data\":[]}") << failed << kPleaseLater;
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << failed << kConnection;
    }

    void policyRepliesWithoutAnOffer()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, stage);
        QFETCH(QString, error);
        UpdaterFixture f;
        // The backend's address is known only now, so the rows carry URL in capitals as a mark.
        // The key download_url is left alone, as replace minds the case.
        reply.replace("URL", f.installerUrl().toUtf8());
        // Every row is sent with HTTP status 503, and many still end as up to date: the JSON body
        // decides, not the HTTP status.
        f.backend.on(
            "POST", QStringLiteral("/api/app-update-policy"), FakeResponse::text(reply, 503, "application/json"));
        f.check();
        QCOMPARE(int(f.state().stage), stage);
        QCOMPARE(f.state().error, error);
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/files/setup.exe")).size(), 0);
    }

    void offerRulesReadLeniently()
    {
        UpdaterFixture f;
        // _offerFrom is called here without a check before it, so the installed build has to be
        // loaded by hand.
        finishOrThrow(f.updater.loadVersion());
        Json data = UpdaterFixture::offer(f.installerUrl(), "x");
        data["sha256"] = "  " + toStdString(UpdaterFixture::sha("x").toUpper()) + " ";
        data["size"] = DesktopUpdater::maxInstallerBytes;
        data["latest_version"] = "";
        data["reminders_per_day"] = 7;
        auto offer = f.updater._offerFrom(data);
        QVERIFY(offer);
        QCOMPARE(offer->sha256, UpdaterFixture::sha("x"));
        // With latest_version as set above, the version falls back to the build number, and
        // safeVersion drops the space from it.
        QCOMPARE(offer->version, QStringLiteral("build 58"));
        // The number of reminders is kept between 1 and 3: 7 becomes 3, 0 becomes 1, and text that
        // is no number also gives 1.
        QCOMPARE(offer->remindersPerDay, 3);
        QCOMPARE(offer->safeVersion(), QStringLiteral("build58"));
        data["reminders_per_day"] = "abc";
        QCOMPARE(f.updater._offerFrom(data)->remindersPerDay, 1);
        data["reminders_per_day"] = 0;
        QCOMPARE(f.updater._offerFrom(data)->remindersPerDay, 1);
        // Plain http only to a loopback test server whose policy address is plain http too.
        QVERIFY(f.updater._isTrustedDownload(QUrl(QStringLiteral("http://127.0.0.1:9/x.exe"))));
        QVERIFY(f.updater._isTrustedDownload(QUrl(QStringLiteral("https://127.0.0.1/x.exe"))));
        QVERIFY(!f.updater._isTrustedDownload(QUrl(QStringLiteral("http://localhost/x.exe"))));
    }

    void optionalUpdateDownloadsVerifiesAndPrompts()
    {
        UpdaterFixture f;
        const QByteArray bytes = installerBytes(300000);
        f.serveInstaller(bytes);
        f.servePolicy(UpdaterFixture::offer(f.installerUrl(), bytes));
        QList<DesktopUpdateStage> stages;
        QObject watcher;
        // The state can change many times within one stage, so a stage is noted only when it
        // differs from the last. The expected list starts with checking, so the watch must not
        // report the idle state it finds when it is set up.
        f.updater.state.watch(&watcher, [&] {
            if (stages.isEmpty() || stages.last() != f.state().stage)
                stages << f.state().stage;
        });
        f.check();
        QCOMPARE(stages,
            (QList<DesktopUpdateStage> {
                DesktopUpdateStage::checking, DesktopUpdateStage::downloading, DesktopUpdateStage::ready }));
        QVERIFY(f.state().showPrompt);
        QCOMPARE(f.state().version, QStringLiteral("2.4.1"));
        QCOMPARE(readFile(UpdaterFixture::finalPath()), bytes);
        QVERIFY(!QFile::exists(UpdaterFixture::finalPath() + ".part"));
        const RecordedRequest get = f.backend.requestsTo(QStringLiteral("/files/setup.exe")).first();
        // Size, hash and range offsets count the bytes of the file itself, so the server is asked
        // not to compress them.
        QCOMPARE(get.header("accept-encoding"), QByteArray("identity"));
        QVERIFY(!get.hasHeader("range"));
        QCOMPARE(f.updater._readPending(*f.prefs)->path, UpdaterFixture::finalPath());

        // A manual check while ready only reopens the card; an automatic one changes nothing.
        f.updater.later();
        QVERIFY(!f.state().showPrompt);
        f.check(false);
        QVERIFY(!f.state().showPrompt);
        f.check(true);
        QVERIFY(f.state().showPrompt);
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/api/app-update-policy")).size(), 1);

        // The next process finds the same installer intact and does not download it again.
        f.updater.resetForTest();
        // The reset above drops the updater's state while the folder, preferences and backend
        // stay, as between two runs. The version source has to be given again after it. The count
        // of 1 below covers both runs, so the second one used the installer on disk.
        f.updater.versionSource = [] { return std::pair { QStringLiteral("2.4.0"), QStringLiteral("57") }; };
        f.check();
        QCOMPARE(f.state().stage, DesktopUpdateStage::ready);
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/files/setup.exe")).size(), 1);
    }

    void resumesAPartialFile_data()
    {
        QTest::addColumn<bool>("honourRange");
        QTest::newRow("206 appends") << true;
        QTest::newRow("200 starts over") << false;
    }

    // Starts with 41943 of 200000 bytes on disk, and the range is asked for in both rows. A 206
    // reply carries the remaining 158057 bytes to append. A 200 reply carries the whole file, so
    // the old part must be thrown away, or the result would be 241943 bytes long.
    void resumesAPartialFile()
    {
        QFETCH(bool, honourRange);
        UpdaterFixture f;
        const QByteArray bytes = installerBytes(200000);
        f.serveInstaller(bytes, honourRange);
        f.servePolicy(UpdaterFixture::offer(f.installerUrl(), bytes));
        QDir().mkpath(UpdaterFixture::folder());
        QFile::setPermissions(
            UpdaterFixture::folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        writeFile(UpdaterFixture::finalPath() + ".part", bytes.left(41943));
        // Another version's leftovers go; the log and other files stay.
        writeFile(UpdaterFixture::folder() + "/Kestovar-Setup-2.3.0-b50.EXE", "old");
        writeFile(UpdaterFixture::folder() + "/Kestovar-Setup-2.3.0-b50.exe.part", "old");
        writeFile(UpdaterFixture::folder() + "/install.log", "log");
        writeFile(UpdaterFixture::folder() + "/notes.txt", "keep");
        f.check();
        QCOMPARE(f.state().stage, DesktopUpdateStage::ready);
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/files/setup.exe")).first().header("range"),
            QByteArray("bytes=41943-"));
        QCOMPARE(readFile(UpdaterFixture::finalPath()), bytes);
        // QDir::Name sorts capitals before small letters, hence the installer comes before
        // install.log. The leftover ending in .EXE shows that the clean-up does not mind the case.
        QCOMPARE(QDir(UpdaterFixture::folder()).entryList(QDir::Files, QDir::Name),
            (QStringList { "Kestovar-Setup-2.4.1-b58.exe", "install.log", "notes.txt" }));
    }

    // A link at the partial file's name is not resumed through: it goes, and the whole installer is
    // fetched into a new file; nothing outside changes.
    void aLinkAtThePartialNameIsReplaced_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("dangling link") << true;
        QTest::newRow("live link") << false;
    }
    void aLinkAtThePartialNameIsReplaced()
    {
        QFETCH(bool, dangling);
        UpdaterFixture f;
        const QByteArray bytes = installerBytes(200000);
        f.serveInstaller(bytes, true);
        f.servePolicy(UpdaterFixture::offer(f.installerUrl(), bytes));
        QDir().mkpath(UpdaterFixture::folder());
        QFile::setPermissions(
            UpdaterFixture::folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const PlantedLink link(UpdaterFixture::finalPath() + ".part", dangling);
        // Without this check the test could pass where the link was never made, since an empty
        // folder also leads to a full download without a range.
        QVERIFY(link.isPlanted());
        f.check();
        QCOMPARE(f.state().stage, DesktopUpdateStage::ready);
        QVERIFY(f.backend.requestsTo(QStringLiteral("/files/setup.exe")).first().header("range").isEmpty());
        QVERIFY(link.outsideUnchanged());
        QVERIFY(!QFileInfo(UpdaterFixture::finalPath()).isSymLink());
        QCOMPARE(readFile(UpdaterFixture::finalPath()), bytes);
    }

    // Only the wrong hash deletes the partial file: its bytes are complete and fetching more could
    // not make them match. In the other rows a .part file is still there afterwards.
    void downloadFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("served");
        QTest::addColumn<bool>("wrongHash");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("partKept");
        QTest::newRow("wrong hash") << 200 << 5000 << true
                                    << "The downloaded update did not pass the safety check, so it was deleted."
                                    << false;
        QTest::newRow("one byte more") << 200 << 5001 << false << "The update file is bigger than expected." << true;
        QTest::newRow("not found") << 404 << 5000 << false
                                   << "The update server answered 404. It will try again next time." << true;
        QTest::newRow("206 to a fresh start")
            << 206 << 5000 << false << "The update server answered 206. It will try again next time." << true;
    }

    void downloadFailures()
    {
        QFETCH(int, status);
        QFETCH(int, served);
        QFETCH(bool, wrongHash);
        QFETCH(QString, error);
        QFETCH(bool, partKept);
        UpdaterFixture f;
        const QByteArray bytes = installerBytes(5000);
        f.backend.on("GET", QStringLiteral("/files/setup.exe"),
            FakeResponse::text(installerBytes(served), status, "application/octet-stream"));
        // The offer describes the same 5000 bytes in each row, and the reply is what goes wrong.
        // Only the hash row changes the offer: the served bytes then have the right size and fail
        // on the hash alone.
        Json data = UpdaterFixture::offer(f.installerUrl(), bytes);
        if (wrongHash)
            data["sha256"] = toStdString(UpdaterFixture::sha("other"));
        f.servePolicy(data);
        f.check();
        QCOMPARE(f.state().stage, DesktopUpdateStage::failed);
        QCOMPARE(f.state().error, error);
        QCOMPARE(QFile::exists(UpdaterFixture::finalPath() + ".part"), partKept);
        QVERIFY(!QFile::exists(UpdaterFixture::finalPath()));
        QVERIFY(QFileInfo(UpdaterFixture::finalPath() + ".part").size() <= 5000); // nothing past the size
    }

    void redirectIsNotFollowed()
    {
        UpdaterFixture f;
        RawHttpResponder raw;
        // The redirect points to an installer that the backend really serves, so following it
        // would leave a request there; none may be found.
        raw.setReply("HTTP/1.1 302 Found\r\nLocation: " + f.installerUrl().toUtf8()
            + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        f.serveInstaller("abc");
        f.servePolicy(UpdaterFixture::offer(raw.url(QStringLiteral("/setup.exe")), "abc"));
        f.check();
        QCOMPARE(f.state().error, QStringLiteral("The update server answered 302. It will try again next time."));
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/files/setup.exe")).size(), 0);
    }

    void earlyCloseIsResumedByTheNextRun()
    {
        UpdaterFixture f;
        const QByteArray bytes = installerBytes(1000);
        RawHttpResponder raw;
        raw.setReply("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nContent-Type: application/octet-stream\r\n\r\n"
            + bytes.left(400));
        f.servePolicy(UpdaterFixture::offer(raw.url(QStringLiteral("/setup.exe")), bytes));
        f.check();
        QCOMPARE(f.state().error,
            QStringLiteral("The update download did not finish. It will continue next time you open the app."));
        QCOMPARE(readFile(UpdaterFixture::finalPath() + ".part"), bytes.left(400));

        // The second offer has another address but the same version and build, so the file name is
        // the same and the 400 bytes are found and continued. The hash then covers the old and the
        // new bytes together.
        f.serveInstaller(bytes);
        f.servePolicy(UpdaterFixture::offer(f.installerUrl(), bytes));
        f.check(true);
        QCOMPARE(f.state().stage, DesktopUpdateStage::ready);
        QCOMPARE(
            f.backend.requestsTo(QStringLiteral("/files/setup.exe")).first().header("range"), QByteArray("bytes=400-"));
        QCOMPARE(readFile(UpdaterFixture::finalPath()), bytes);
    }

    void anotherWindowHoldsThePartialFile()
    {
        UpdaterFixture f;
        const QByteArray bytes = installerBytes(1000);
        f.serveInstaller(bytes);
        f.servePolicy(UpdaterFixture::offer(f.installerUrl(), bytes));
        QDir().mkpath(UpdaterFixture::folder());
        QFile::setPermissions(
            UpdaterFixture::folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        writeFile(UpdaterFixture::finalPath() + ".part", bytes.left(300));
        // The test plays the other window by holding the lock on the .part file. The check must
        // stop before it writes or asks for the installer, since two writers would mix their bytes
        // in one file.
        ExclusiveFileLock other(UpdaterFixture::finalPath() + ".part");
        QVERIFY(other.tryLock());
        f.check();
        QCOMPARE(f.state().error, QStringLiteral("The update is downloading in another Kestovar window."));
        QCOMPARE(readFile(UpdaterFixture::finalPath() + ".part"), bytes.left(300));
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/files/setup.exe")).size(), 0);
    }

    void stallEndsTheDownloadAfterSixtySeconds()
    {
        UpdaterFixture f;
        const QByteArray bytes = installerBytes(1000);
        RawHttpResponder raw;
        // The connection has to stay open after the headers, so that the download hangs and
        // sendMore can add bytes later.
        raw.setReply("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", false);
        f.servePolicy(UpdaterFixture::offer(raw.url(QStringLiteral("/setup.exe")), bytes));
        auto running = f.updater.check();
        QTRY_COMPARE(raw.requests().size(), 1);
        // The headers start the stall watch; later bytes start it again.
        QTRY_VERIFY(f.clock.hasTimerDueIn(60000));
        f.clock.advance(30000);
        QCOMPARE(f.state().stage, DesktopUpdateStage::downloading);
        // Halfway through the wait 100 bytes arrive and the full 60000 ms start again; the old
        // timer would have only 30000 left. The failure thus comes 90000 ms after the headers, not
        // 60000.
        raw.sendMore(bytes.left(100));
        QTRY_VERIFY(f.clock.hasTimerDueIn(60000));
        f.clock.advance(59999);
        QCOMPARE(f.state().stage, DesktopUpdateStage::downloading);
        f.clock.advance(1);
        QTRY_COMPARE(f.state().stage, DesktopUpdateStage::failed);
        QCOMPARE(f.state().error,
            QStringLiteral("The update download stopped. It will try again next time you open the app."));
    }

    void privateFolderIsRequired_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("symbolic link") << "link";
        QTest::newRow("open to others") << "open";
        QTest::newRow("owned by another user") << "owner";
    }

    void privateFolderIsRequired()
    {
        QFETCH(QString, kind);
        UpdaterFixture f;
        const QByteArray bytes = installerBytes(1000);
        f.serveInstaller(bytes);
        f.servePolicy(UpdaterFixture::offer(f.installerUrl(), bytes));
        const QString folder = UpdaterFixture::folder();
        QDir().mkpath(QFileInfo(folder).absolutePath());
        if (kind == QLatin1String("link")) {
            QDir().mkpath(f.dir.filePath("elsewhere"));
            QVERIFY(QFile::link(f.dir.filePath("elsewhere"), folder));
        } else {
            QDir().mkpath(folder);
            QFile::setPermissions(folder,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                    | QFileDevice::ExeOther);
            // The rights are set to private first, so that the foreign owner is the only reason
            // left to refuse the folder. Giving a folder away needs root, hence the skip for other
            // users.
            if (kind == QLatin1String("owner")) {
                if (::geteuid() != 0)
                    QSKIP("changing a folder's owner needs root");
                QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
            }
        }
        f.check();
        QCOMPARE(f.state().error, kPleaseLater);
        QCOMPARE(f.backend.requestsTo(QStringLiteral("/files/setup.exe")).size(), 0);
    }

    void contentEpochPurgesOnARise()
    {
        UpdaterFixture f;
        auto *downloads = ControllerRegistry::instance().put(new DownloadedCoursesController);
        const QString video = StandardFolders::documents() + "/video_courses/Maths/Algebra/Basics/intro.mp4";
        // Writes the video afresh before each check, so every call starts with the file in place
        // and the result tells whether that check purged it.
        const auto epochReply = [&](const Json &epoch) {
            f.servePolicy(Json { { "update_available", false }, { "offline_content_epoch", epoch } });
            writeFile(video, "video");
            f.check(true);
            return QFile::exists(video);
        };
        QVERIFY(epochReply(5)); // the first epoch seen purges nothing
        QCOMPARE(f.prefs->getInt("app_update_offline_content_epoch"), 5);
        // The stored 5 rises to 6, so the file goes. The same 6 again, -1 and text leave both the
        // file and the stored 6 alone.
        QVERIFY(!epochReply(6));
        QCOMPARE(f.prefs->getInt("app_update_offline_content_epoch"), 6);
        QVERIFY(epochReply(6));
        QVERIFY(epochReply(-1));
        QVERIFY(epochReply("abc"));
        QCOMPARE(f.prefs->getInt("app_update_offline_content_epoch"), 6);
        Q_UNUSED(downloads);
    }

    // Each allowed call is counted as a prompt, and one count for the day serves all limits: two
    // prompts use up a limit of 2, while 9 is cut to 3 and so allows just one more. The next day
    // starts from zero.
    void promptsAreLimitedPerDay()
    {
        UpdaterFixture f;
        QVERIFY(f.updater._mayPrompt(2));
        QVERIFY(f.updater._mayPrompt(2));
        QVERIFY(!f.updater._mayPrompt(2));
        QVERIFY(f.updater._mayPrompt(9)); // at most 3
        QVERIFY(!f.updater._mayPrompt(9));
        f.clock.setNow(f.clock.now().addDays(1));
        QVERIFY(f.updater._mayPrompt(1));
        QVERIFY(!f.updater._mayPrompt(1));
    }

    // The record is the installer's hash, a colon and the number of attempts. A record in another
    // form, or with the hash of another installer, counts as no attempt, so it does not use up the
    // tries of this one.
    void attemptRecordIsReadStrictly_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("attempts");
        const QString hash(64, QLatin1Char('a'));
        QTest::newRow("one") << hash + ":1" << 1;
        QTest::newRow("other hash") << QString(64, QLatin1Char('b')) + ":1" << 0;
        QTest::newRow("no colon") << hash << 0;
        QTest::newRow("not a number") << hash + ":x" << 0;
        QTest::newRow("two colons") << hash + ":1:2" << 0;
    }

    void attemptRecordIsReadStrictly()
    {
        QFETCH(QString, record);
        QFETCH(int, attempts);
        UpdaterFixture f;
        f.prefs->setString("desktop_update_attempt", record);
        QCOMPARE(f.updater._attemptsFor(*f.prefs, QString(64, QLatin1Char('a'))), attempts);
    }

    // The pending installer is build 58. With 58 or 60 installed it is done with and is removed.
    // With 57 the gate hands it over for the first two launches; after two recorded attempts it is
    // given up, its file is removed and its hash is noted as skipped.
    void startUpGate_data()
    {
        QTest::addColumn<QString>("installedBuild");
        QTest::addColumn<int>("attemptsBefore");
        QTest::addColumn<bool>("yields");
        QTest::addColumn<bool>("recordKept");
        QTest::addColumn<bool>("skipped");
        QTest::newRow("installed") << "58" << 0 << false << false << false;
        QTest::newRow("newer installed") << "60" << 1 << false << false << false;
        QTest::newRow("build unknown") << "" << 0 << false << false << false;
        QTest::newRow("first launch") << "57" << 0 << true << true << false;
        QTest::newRow("second launch") << "57" << 1 << true << true << false;
        QTest::newRow("given up") << "57" << 2 << false << false << true;
    }

    void startUpGate()
    {
        QFETCH(QString, installedBuild);
        QFETCH(int, attemptsBefore);
        QFETCH(bool, yields);
        QFETCH(bool, recordKept);
        QFETCH(bool, skipped);
        UpdaterFixture f;
        f.updater.versionSource = [installedBuild] { return std::pair { QStringLiteral("2.4.0"), installedBuild }; };
        const DesktopPendingUpdate pending = f.placePending(installerBytes(100));
        writeFile(UpdaterFixture::folder() + "/install.log", "log");
        if (attemptsBefore > 0)
            f.prefs->setString("desktop_update_attempt", pending.sha256 + ":" + QString::number(attemptsBefore));
        // There are two layers: the outer value tells that the task gave a result, the inner one
        // whether there is an installer to run before the app.
        const auto gate = runTask(f.updater.pendingInstallAtLaunch());
        QVERIFY(gate);
        QCOMPARE(gate->has_value(), yields);
        QCOMPARE(f.prefs->contains("desktop_update_pending"), recordKept);
        // The gate itself counts no attempt: after a first launch there is still no attempt
        // record, and an existing one stays only along with the pending record.
        QCOMPARE(f.prefs->contains("desktop_update_attempt"), recordKept && attemptsBefore > 0);
        QCOMPARE(f.prefs->getString("desktop_update_skip_sha256") == pending.sha256, skipped);
        QCOMPARE(QFile::exists(pending.path), recordKept);
        QVERIFY(QFile::exists(UpdaterFixture::folder() + "/install.log"));

        if (skipped) {
            // The same release is not downloaded again; the user is told to install it by hand.
            f.servePolicy(UpdaterFixture::offer(f.installerUrl(), installerBytes(100)));
            f.check();
            QCOMPARE(f.state().error,
                QStringLiteral(
                    "Version 2.4.1 could not be installed on this PC. Please install it again from the setup file."));
        }
    }

    void damagedPendingIsDroppedAtStartAndAtInstall()
    {
        UpdaterFixture f;
        DesktopPendingUpdate pending = f.placePending(installerBytes(100));
        // The size stays 100 and only the last byte differs, so the damage shows in the hash
        // alone.
        writeFile(pending.path, installerBytes(99) + "x");
        QVERIFY(!runTask(f.updater.pendingInstallAtLaunch())->has_value());
        QVERIFY(!f.prefs->contains("desktop_update_pending"));

        // A path outside the update folder that only starts with its text is refused too.
        pending.path = UpdaterFixture::folder() + "-evil/setup.exe";
        // The file gets the right bytes again, so size and hash fit the record and the path is the
        // only reason left to refuse it.
        writeFile(pending.path, installerBytes(100));
        QVERIFY(!*runTask(f.updater._isIntact(pending)));
    }

    void restartRunsTheInstallerWithItsSwitches()
    {
        UpdaterFixture f;
        const QByteArray stub = f.stubInstaller();
        f.serveInstaller(stub);
        f.servePolicy(UpdaterFixture::offer(f.installerUrl(), stub));
        f.check();
        QCOMPARE(f.state().stage, DesktopUpdateStage::ready);
        auto installing = f.updater.installNow();
        QCOMPARE(f.state().stage, DesktopUpdateStage::installing);
        // The hash check runs on a worker; the launch wait starts when it ends.
        QTRY_VERIFY(f.clock.hasTimerDueIn(1200));
        f.clock.advance(1199);
        QCOMPARE(f.exits, 0);
        f.clock.advance(1);
        QTRY_COMPARE(f.exits, 1);
        // The stub runs as a process of its own and may write its file after the exit is counted,
        // so the list is polled.
        QTRY_COMPARE(f.recordedArguments().size(), 8);
        QCOMPARE(f.recordedArguments(),
            (QStringList { "/SILENT", "/SP-", "/SUPPRESSMSGBOXES", "/NORESTART", "/NOCANCEL", "/CLOSEAPPLICATIONS",
                "/RELAUNCH=1", "/LOG=" + UpdaterFixture::folder() + "/install.log" }));
        // The attempt is on record once the process has ended, which lets later launches count the
        // tries that did not bring a newer build.
        QCOMPARE(f.prefs->getString("desktop_update_attempt"), UpdaterFixture::sha(stub) + ":1");
    }

    void requiredUpdateInstallsAtOnceAndFailureIsCounted()
    {
        UpdaterFixture f;
        // The offer carries the hash of these very bytes, so the hash check passes and the failure
        // comes only when the system looks for an interpreter that does not exist.
        const QByteArray broken = "#!/nonexistent/shell\n";
        f.serveInstaller(broken);
        f.servePolicy(UpdaterFixture::offer(f.installerUrl(), broken, QStringLiteral("required")));
        auto running = f.updater.check();
        QTRY_COMPARE(f.state().stage, DesktopUpdateStage::installing);
        // The hash check runs on a worker; the launch wait starts when it ends.
        QTRY_VERIFY(f.clock.hasTimerDueIn(1200));
        f.clock.advance(1200);
        QTRY_COMPARE(f.state().stage, DesktopUpdateStage::failed);
        QCOMPARE(f.state().error, QStringLiteral("Could not start the update. Please try again later."));
        QVERIFY(f.state().required);
        QCOMPARE(f.exits, 0);
        // A start that fails still counts as an attempt, and the pending record stays, so the next
        // launch can try once more before the gate gives up.
        QCOMPARE(f.prefs->getString("desktop_update_attempt"), UpdaterFixture::sha(broken) + ":1");
        QVERIFY(f.prefs->contains("desktop_update_pending"));
    }

    void updatingAppFallsBackToTheAppWhenTheInstallerCannotStart()
    {
        UpdaterFixture f;
        const DesktopPendingUpdate pending = f.placePending("#!/nonexistent/shell\n");
        f.prefs->setString("desktop_update_attempt", pending.sha256 + ":1");
        bool normalStart = false;
        DesktopUpdatingApp app(pending, [&] { normalStart = true; });
        app.resize(800, 600);
        app.show();
        QVERIFY(findByText(&app, QStringLiteral("Updating Kestovar to 2.4.1")));
        app.start();
        // The clock moves directly after start, with no wait for a worker as in the installNow
        // test, so the 1200 ms timer must be set by the time start returns.
        f.clock.advance(1200);
        QTRY_VERIFY(normalStart);
        QCOMPARE(f.exits, 0);
        QCOMPARE(f.prefs->getString("desktop_update_attempt"), pending.sha256 + ":2");
    }

    // Below 10 MiB one decimal is shown, from 10 MiB on none. 10443817 bytes are 9.96 MiB: the
    // form is chosen before rounding, so the text is 10.0 and not 10.
    void megabytesAndPercent_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("5 MiB") << qint64(5242880) << "5.0";
        QTest::newRow("9.96 MiB") << qint64(10443817) << "10.0";
        QTest::newRow("10 MiB") << qint64(10485760) << "10";
        QTest::newRow("100 MiB") << qint64(104857600) << "100";
        QTest::newRow("nothing") << qint64(0) << "0.0";
    }

    void megabytesAndPercent()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(_mb(bytes), text);
        // A default state has no total yet, and the percentage must then be 0 instead of a
        // division by zero.
        DesktopUpdateState state;
        QCOMPARE(desktopUpdatePercent(state), 0);
        state.total = 200;
        state.received = 1;
        QCOMPARE(desktopUpdatePercent(state), 1); // 0.5 rounds away from zero
    }

    void hashOfAnEmptyFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("empty");
        writeFile(path, QByteArray());
        // This is the SHA-256 of no bytes at all, so a file with nothing to read still has to give
        // a proper digest, not an error or an empty text.
        QCOMPARE(*runTask(DesktopUpdater::sha256OfFile(path)),
            QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    }
};

KESTOVAR_TEST(UpdaterTest)
#include "updater_test.moc"
