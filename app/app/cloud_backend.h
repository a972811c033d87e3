#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// The cloud project's options, fixed when the program is built (CMake cache values
// KESTOVAR_CLOUD_*), never literals in code.
struct CloudBackendOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString storageBucket;

    static CloudBackendOptions fromBuild();
};

// The default app of the cloud backend: the document database client (FirestoreClient::instance())
// and the file store (CloudFileStore::instance()). Only the live-chat features use them; they find them
// ready once initializeApp has finished, or find none and show the chat as unavailable.
//
// The emulators come from the environment, read here once: KESTOVAR_FIRESTORE_EMULATOR_HOST and
// KESTOVAR_STORAGE_EMULATOR_HOST ("127.0.0.1:<port>", loopback only; anything else is refused with a
// log line and the cloud service is used).
class CloudBackend
{
public:
    static bool hasApp();
    static std::optional<CloudBackendOptions> app();
    // Sets up both clients. Throws CloudError (NotSetUp) when the options cannot make them: no project
    // id; no API key while no database emulator is named; no storage bucket. The reason stays readable
    // through setupError(), and no client is installed then.
    static QCoro::Task<> initializeApp(CloudBackendOptions options);
    // Why the last initializeApp failed; empty when it succeeded or never ran.
    static QString setupError();
    // Forgets the app and removes both clients (tests).
    static void resetForTest();
};

// The native media engine behind the lesson players. QtMultimedia needs no set-up on Linux; the
// step only reports that it is ready, and can fail on a platform that needs more.
class MediaEngine
{
public:
    static QCoro::Task<> initialize();
};
