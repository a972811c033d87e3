/*
 * Gives each test its own surroundings for the updater: the constructor points the process-wide
 * folders, preferences, clock and API address at the fixture's members, and the destructor clears
 * the folder root, preferences and clock again. A test sets replies with servePolicy and
 * serveInstaller, calls check, then reads the state, the files under folder() and the preferences.
 * By default offer, placePending and finalPath agree on version 2.4.1 and build 58, one above the
 * installed build. Since these instances are shared by the process, only one fixture may be alive
 * at a time.
 */
#pragma once

#include "app/desktop/update/desktop_updater.h"
#include "fake_backend.h"
#include "platform/async/fake_clock.h"
#include "platform/state/controller_registry.h"
#include "platform/storage/preferences.h"
#include "platform/storage/standard_folders.h"
#include "test_helpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

// The updater against the fake backend on loopback (policy and installer), with its own temporary
// folder, preferences and fake clock; installed version 2.4.0, build 57. Ending the process only counts.
struct UpdaterFixture {
    // Declared first so that it is destroyed last: prefs keeps its database file in this folder
    // and has to go before the folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<Preferences> prefs;
    FakeClock clock;
    FakeBackend backend;
    DesktopUpdater &updater = DesktopUpdater::instance();
    int exits = 0;

    UpdaterFixture()
    {
        StandardFolders::setRoot(dir.path());
        prefs = std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.sqlite")));
        Preferences::setInstance(prefs.get());
        clock.install();
        backend.useAsApiBase();
        // The hooks are set after the reset, and a test that calls resetForTest again sets
        // versionSource again as well. exitProcess captures this, so it must not be called once
        // the fixture is gone.
        updater.resetForTest();
        updater.versionSource = [] { return std::pair { QStringLiteral("2.4.0"), QStringLiteral("57") }; };
        updater.exitProcess = [this] { ++exits; };
    }

    ~UpdaterFixture()
    {
        // The updater is reset while its clock and preferences still exist; then the global
        // pointers are cleared before the members they point to are destroyed.
        updater.resetForTest();
        ControllerRegistry::instance().reset();
        Clock::setInstance(nullptr);
        Preferences::setInstance(nullptr);
        StandardFolders::setRoot(QString());
    }

    static QString sha(const QByteArray &bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }

    // A policy reply offering an installer of these bytes at the address.
    static Json offer(const QString &url, const QByteArray &bytes, const QString &mode = QStringLiteral("reminder"))
    {
        return Json { { "update_available", true }, { "mode", toStdString(mode) }, { "minimum_build", 58 },
            { "latest_version", "2.4.1" }, { "download_url", toStdString(url) }, { "sha256", toStdString(sha(bytes)) },
            { "size", bytes.size() }, { "message", "Faster tests" }, { "reminders_per_day", 3 } };
    }

    void servePolicy(const Json &data)
    {
        backend.onJson(
            "POST", QStringLiteral("/api/app-update-policy"), Json { { "status_code", 200 }, { "data", data } });
    }

    // Serves the bytes at /files/setup.exe, answering a range with 206 unless told to ignore it.
    void serveInstaller(const QByteArray &bytes, bool honourRange = true)
    {
        backend.onHandler(
            "GET", QStringLiteral("/files/setup.exe"), [bytes, honourRange](const RecordedRequest &request) {
                const QByteArray range = request.header("range");
                if (!honourRange || range.isEmpty())
                    return FakeResponse::text(bytes, 200, "application/octet-stream");
                // Reads only the open form of a range: from "bytes=41943-", 12 characters long, it
                // takes 5 from position 6, which gives 41943. For 200000 bytes the reply then says
                // bytes 41943-199999/200000.
                const qint64 from = range.mid(6, range.size() - 7).toLongLong();
                FakeResponse partial = FakeResponse::text(bytes.mid(from), 206, "application/octet-stream");
                partial.headers.append({ "Content-Range",
                    "bytes " + QByteArray::number(from) + "-" + QByteArray::number(bytes.size() - 1) + "/"
                        + QByteArray::number(bytes.size()) });
                return partial;
            });
    }

    QString installerUrl() const { return backend.url(QStringLiteral("/files/setup.exe")); }
    static QString folder() { return DesktopUpdater::_folder(); }
    static QString finalPath() { return folder() + QStringLiteral("/Kestovar-Setup-2.4.1-b58.exe"); }

    void check(bool manual = false) { finishOrThrow(updater.check(manual), 15000); }

    DesktopUpdateState state() const { return updater.state(); }

    // A stub installer: a shell script that writes its arguments, one a line, to a file.
    QByteArray stubInstaller() const
    {
        return "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + QFile::encodeName(dir.filePath(QStringLiteral("args.txt")))
            + "\n";
    }
    QStringList recordedArguments() const
    {
        QFile file(dir.filePath(QStringLiteral("args.txt")));
        // No file yet gives an empty list, so a caller can poll until the stub has run.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // A verified installer already in the update folder, recorded as pending.
    DesktopPendingUpdate placePending(const QByteArray &bytes, qint64 build = 58, bool required = false)
    {
        QDir().mkpath(folder());
        // The updater takes only a folder that is closed to other users, so the default rights
        // from mkpath are not enough.
        QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString path = folder() + QStringLiteral("/Kestovar-Setup-2.4.1-b%1.exe").arg(build);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        // Hash and size come from the same bytes as the file, so the record fits the file until a
        // test alters one of the two.
        DesktopPendingUpdate pending { QStringLiteral("2.4.1"), build, sha(bytes), bytes.size(), path,
            QStringLiteral("Faster tests"), required, 2 };
        updater._savePending(*prefs, pending);
        return pending;
    }
};
