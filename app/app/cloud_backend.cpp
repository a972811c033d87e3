/*
 * Turns the cloud options fixed at build time into two installed clients, one for the document
 * database and one for stored files. initializeApp checks the options before it installs anything,
 * then records them in g_app, which is what hasApp and app report. A failed check goes through
 * failSetup, which keeps the reason for setupError and throws CloudError.
 */
#include "cloud_backend.h"

#include "platform/cloud/cloud_file_store.h"
#include "platform/cloud/firestore_client.h"

#include <QDebug>

#ifndef KESTOVAR_CLOUD_API_KEY
// Each of these macros must expand to a quoted string literal, because QStringLiteral in fromBuild
// accepts nothing else. The fallbacks keep the file compiling when the build defines none.
#define KESTOVAR_CLOUD_API_KEY ""
#endif
#ifndef KESTOVAR_CLOUD_APP_ID
#define KESTOVAR_CLOUD_APP_ID ""
#endif
#ifndef KESTOVAR_CLOUD_MESSAGING_SENDER_ID
#define KESTOVAR_CLOUD_MESSAGING_SENDER_ID ""
#endif
#ifndef KESTOVAR_CLOUD_PROJECT_ID
#define KESTOVAR_CLOUD_PROJECT_ID ""
#endif
#ifndef KESTOVAR_CLOUD_STORAGE_BUCKET
#define KESTOVAR_CLOUD_STORAGE_BUCKET ""
#endif

namespace {
std::optional<CloudBackendOptions> g_app;
QString g_setupError;

// Stores and logs the reason before throwing, so it stays readable even if the caller swallows the
// exception.
[[noreturn]] void failSetup(const QString &reason)
{
    g_setupError = reason;
    qDebug().noquote() << "[CloudBackend] not set up: " + reason;
    throw CloudError(CloudError::Kind::NotSetUp, reason);
}
} // namespace

CloudBackendOptions CloudBackendOptions::fromBuild()
{
    // Filled by position, and all five fields are QString, so this order must follow the struct's
    // declaration.
    return { QStringLiteral(KESTOVAR_CLOUD_API_KEY), QStringLiteral(KESTOVAR_CLOUD_APP_ID),
        QStringLiteral(KESTOVAR_CLOUD_MESSAGING_SENDER_ID), QStringLiteral(KESTOVAR_CLOUD_PROJECT_ID),
        QStringLiteral(KESTOVAR_CLOUD_STORAGE_BUCKET) };
}

bool CloudBackend::hasApp()
{
    return g_app.has_value();
}

std::optional<CloudBackendOptions> CloudBackend::app()
{
    return g_app;
}

QCoro::Task<> CloudBackend::initializeApp(CloudBackendOptions options)
{
    FirestoreConfig database;
    database.projectId = options.projectId;
    database.apiKey = options.apiKey;
    database.emulatorHost = FirestoreConfig::emulatorHostFromEnvironment();
    FirebaseStorageConfig files;
    files.bucket = options.storageBucket;
    files.emulatorHost = FirebaseStorageConfig::emulatorHostFromEnvironment();

    if (database.projectId.isEmpty())
        failSetup(QStringLiteral("the cloud project id is not set in this build"));
    if (database.apiKey.isEmpty() && database.emulatorHost.isEmpty())
        failSetup(QStringLiteral("the cloud API key is not set in this build"));
    if (files.bucket.isEmpty())
        failSetup(QStringLiteral("the cloud storage bucket is not set in this build"));

    FirestoreClient::install(std::make_unique<FirestoreClient>(database));
    CloudFileStore::install(std::make_unique<FirebaseStorageClient>(files));
    g_setupError.clear();
    // The options are moved from here, so the log line below reads the project id from g_app.
    g_app = std::move(options);
    // The API key stays out of the log.
    QString line = "[CloudBackend] default app ready project=" + g_app->projectId;
    if (!database.emulatorHost.isEmpty())
        line += " database emulator=" + database.emulatorHost;
    if (!files.emulatorHost.isEmpty())
        line += " file store emulator=" + files.emulatorHost;
    qDebug().noquote() << line;
    // Makes this a coroutine although it waits for nothing, so a failed check reaches the caller
    // at co_await.
    co_return;
}

QString CloudBackend::setupError()
{
    return g_setupError;
}

void CloudBackend::resetForTest()
{
    g_app.reset();
    g_setupError.clear();
    FirestoreClient::install(nullptr);
    CloudFileStore::install(nullptr);
}

QCoro::Task<> MediaEngine::initialize()
{
    qDebug().noquote() << "[MediaEngine] ready";
    co_return;
}
