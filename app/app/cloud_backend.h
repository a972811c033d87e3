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

// The default app of the cloud backend. Only the live-chat features use it; they find it ready once
// initializeApp has finished.
class CloudBackend
{
public:
    static bool hasApp();
    static std::optional<CloudBackendOptions> app();
    // Throws std::runtime_error when the options cannot make an app (no project id).
    static QCoro::Task<> initializeApp(CloudBackendOptions options);
    // Forgets the app (tests).
    static void resetForTest();
};

// The native media engine behind the lesson players. QtMultimedia needs no set-up on Linux; the
// step only reports that it is ready, and can fail on a platform that needs more.
class MediaEngine
{
public:
    static QCoro::Task<> initialize();
};
