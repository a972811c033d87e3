#pragma once

// The cloud file store: uploads of the chat's pictures. One implementation talks to the Firebase
// Storage REST interface (v0); tests install a recording fake (tests/support/recording_file_store.h).
//
// With KESTOVAR_STORAGE_EMULATOR_HOST=127.0.0.1:8787 (loopback only) the uploads go to
// http://<host>/v0/b/<bucket>/o instead of https://firebasestorage.googleapis.com; the sample backend
// answers there with a fake of the same interface.

#include "platform/cloud/cloud_error.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

class CloudFileStore
{
public:
    virtual ~CloudFileStore();

    // Stores the bytes as the object (replacing one of the same path) with the content type, and
    // answers the object's download URL. Throws CloudError.
    virtual QCoro::Task<QString> upload(QString objectPath, QByteArray bytes, QString contentType) = 0;

    // The app's file store, installed by the cloud backend's start-up; nullptr before (or when it failed).
    static CloudFileStore *instance();
    // The app's file store; throws CloudError (NotSetUp) when there is none.
    static CloudFileStore &require();
    // Installs the app's file store (owned); nullptr removes it. Tests install a fake.
    static void install(std::unique_ptr<CloudFileStore> store);
};

struct FirebaseStorageConfig {
    QString bucket; // "kestovar-academy.appspot.com"
    QString emulatorHost; // "127.0.0.1:8787"; empty: the cloud service
    std::chrono::milliseconds timeout { 120000 }; // for one whole upload

    // KESTOVAR_STORAGE_EMULATOR_HOST when it names a loopback host with a port; a value that does not
    // is refused with a log line. Empty when unset or refused.
    static QString emulatorHostFromEnvironment();
};

class FirebaseStorageClient : public CloudFileStore
{
public:
    explicit FirebaseStorageClient(FirebaseStorageConfig config);
    ~FirebaseStorageClient() override;

    // One request with the bytes as its body; the reply's download token makes the URL
    // <base>/v0/b/<bucket>/o/<path, "/" encoded>?alt=media&token=<token>.
    QCoro::Task<QString> upload(QString objectPath, QByteArray bytes, QString contentType) override;

    const FirebaseStorageConfig &config() const { return m_config; }
    // "https://firebasestorage.googleapis.com" or "http://<emulator host>".
    QString baseUrl() const;

private:
    FirebaseStorageConfig m_config;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
