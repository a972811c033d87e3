#pragma once

// The real Firestore emulator on loopback, for tests of the cloud document database.
//
// One emulator per test executable, started on first use and stopped when the executable ends. Its
// Java process runs in a session of its own (so the whole group can be stopped) and is told by the
// kernel to die with the test process, so a crash, an abort or a CTest time-out leaves no Java behind.
// Each executable uses its own project id, so executables that CTest runs in parallel never see each
// other's documents even when they share one emulator (KESTOVAR_TEST_FIRESTORE_EMULATOR_HOST).
//
// Typical use, in a test class:
//   void init()
//   {
//       KESTOVAR_REQUIRE_FIRESTORE_EMULATOR(); // skips the test when the emulator is not installed
//       QVERIFY(FirestoreEmulator::shared()->clear());
//       FirestoreEmulator::shared()->installClient();
//   }
//   void cleanup() { FirestoreClient::install(nullptr); }
// In a data-driven test, also at the top of its _data function (one skip instead of one per row).
// Skip in init(), not in initTestCase(): with Qt 6.4 a class skipped in initTestCase() leaves every
// class that runs after it in the same executable silently unrun.
//
// KESTOVAR_TEST_FIRESTORE_EMULATOR_HOST=127.0.0.1:<port> uses an emulator that is already running
// instead of starting one. KESTOVAR_FIRESTORE_EMULATOR_DIR names the folder holding
// cloud-firestore-emulator.jar (default /usr/lib/google-cloud-sdk/platform/cloud-firestore-emulator).

#include "platform/cloud/firestore_client.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

class FirestoreEmulator
{
public:
    // The executable's emulator, started on the first call; nullptr when it is not installed or did not
    // start (see problem()).
    static FirestoreEmulator *shared();
    // Whether the emulator's files and Java are present.
    static bool isInstalled();
    // Why shared() answered nullptr, as one line.
    static QString problem();
    // The text of a skip: problem() the first time, a short reference to it afterwards.
    static QString skipLine();

    ~FirestoreEmulator();
    FirestoreEmulator(const FirestoreEmulator &) = delete;
    FirestoreEmulator &operator=(const FirestoreEmulator &) = delete;

    QString host() const { return m_host; } // "127.0.0.1:<port>"
    QString projectId() const { return m_projectId; }
    // A client configuration for this emulator and project.
    FirestoreConfig config() const;
    // Installs a client of this emulator as the app's FirestoreClient::instance().
    void installClient() const;
    // Deletes every document of this executable's project. False (with a warning) when it fails.
    bool clear() const;

    // One HTTP request to the emulator, answered synchronously (status 0 when it failed). For tests that
    // write what the academy's console writes without going through the client under test.
    struct RawReply {
        int status = 0;
        QByteArray body;
    };
    RawReply request(const QByteArray &verb, const QString &path, const QByteArray &body = {}) const;

    // Stops the emulator now (also done at exit).
    void stop();

private:
    FirestoreEmulator() = default;
    bool start(QString *problem);

    QString m_host;
    QString m_projectId;
    pid_t m_pid = 0; // the Java process, leader of its own process group; 0 when not started by us
    QString m_logPath;
};

// In init(): skips the test when the emulator is not installed (the first skip of the executable
// names what is missing), fails it when the emulator is installed but does not start.
#define KESTOVAR_REQUIRE_FIRESTORE_EMULATOR()                                                                          \
    do {                                                                                                               \
        if (!FirestoreEmulator::shared()) {                                                                            \
            if (!FirestoreEmulator::isInstalled())                                                                     \
                QSKIP(qPrintable(FirestoreEmulator::skipLine()));                                                      \
            QFAIL(qPrintable(FirestoreEmulator::problem()));                                                           \
        }                                                                                                              \
    } while (false)
