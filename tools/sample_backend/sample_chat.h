#pragma once

// The live chat of the sample academy:
//  - SampleFileStore: a fake of the cloud file store's REST upload and download (/v0/b/<bucket>/o),
//    kept in memory, so the client's picture uploads work on a machine without the cloud.
//  - SampleAcademyChat: a scripted member of staff who answers the students through the Firestore
//    emulator: every 2 s it looks for chats whose last message is a student's, marks those messages
//    seen, shows itself online and typing for a moment, then writes a reply as the academy's console
//    does (fields of a staff message, the chat's last message and counters).

#include "route_server.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class FirestoreClient;
class QTimer;

class SampleFileStore
{
public:
    // Upload:   POST /v0/b/<bucket>/o?name=<path>   body = the bytes, Content-Type = the object's type
    // Metadata: GET  /v0/b/<bucket>/o/<path>
    // Download: GET  /v0/b/<bucket>/o/<path>?alt=media&token=<token>
    void install(RouteServer &server);

private:
    struct Object {
        QByteArray bytes;
        QByteArray contentType;
        QString token;
    };
    RouteResponse upload(const RouteRequest &request);
    RouteResponse read(const RouteRequest &request) const;
    static QString metadata(const QString &bucket, const QString &name, const Object &object);

    QHash<QString, Object> m_objects; // key: bucket + "/" + object path
};

class SampleAcademyChat : public QObject
{
public:
    // emulatorHost: "127.0.0.1:<port>" of the Firestore emulator; projectId: the client build's project.
    SampleAcademyChat(const QString &emulatorHost, const QString &projectId, QObject *parent = nullptr);
    ~SampleAcademyChat() override;

    void start();

private:
    void poll();

    std::unique_ptr<FirestoreClient> m_database;
    QTimer *m_timer = nullptr;
    bool m_busy = false;
    QSet<QString> m_answering; // chat paths with a reply under way
    int m_replies = 0;
};
