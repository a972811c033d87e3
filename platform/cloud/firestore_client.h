#pragma once

// A small client of the cloud document database over its REST interface (v1). Documents are named by
// their path below the database root, segments separated by "/": "chats/user_42" is a document,
// "chats/user_42/messages" a collection. Field values are QVariants (see firestore_value.h).
//
// Every operation is a coroutine that runs on the caller's (GUI) thread; replies are read and parsed
// on a worker thread and the coroutine resumes on the caller's thread. Every failure throws
// CloudError, whose text is the server's message (never the API key).
//
// With the emulator (KESTOVAR_FIRESTORE_EMULATOR_HOST=127.0.0.1:8080, loopback only) requests go to
// http://<host>/v1/projects/<id>/databases/(default)/documents with "Authorization: Bearer owner",
// which the emulator takes as an administrator; otherwise to https://firestore.googleapis.com with the
// API key in the X-Goog-Api-Key header (never in an address, so no error text or log can carry it).
//
// Typical use:
//   FirestoreClient &db = FirestoreClient::require();               // throws when not set up
//   std::optional<FirestoreDocument> chat = co_await db.getDocument("chats/" + chatId);
//   FirestoreWriteBatch batch;
//   batch.set("chats/" + chatId + "/messages/" + FirestoreClient::newDocumentId(),
//             { { "text", text }, { "timestamp", FirestoreFieldValue::serverTimestamp() } });
//   batch.merge("chats/" + chatId, { { "unread_for_admin", FirestoreFieldValue::increment(1) } });
//   co_await db.commit(std::move(batch));
//   FirestoreQuery query;
//   query.parentPath = "chats/" + chatId; query.collectionId = "messages"; query.orderBy = "timestamp";
//   query.after = lastSeen;                                            // only timestamp > lastSeen
//   QList<FirestoreDocument> messages = co_await db.runQuery(query);

#include "platform/cloud/cloud_error.h"
#include "platform/cloud/firestore_value.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

struct FirestoreDocument {
    QString name; // full resource name: projects/<p>/databases/<d>/documents/chats/user_42
    QString path; // below the database root: chats/user_42
    QVariantMap fields;
    QDateTime createTime; // UTC
    QDateTime updateTime; // UTC; changes with every write that changes the document

    // The last segment of the path.
    QString id() const;
};

// Writes applied together by FirestoreClient::commit: all of them or none.
class FirestoreWriteBatch
{
public:
    // Replaces the whole document (creating it when missing).
    FirestoreWriteBatch &set(const QString &documentPath, const QVariantMap &fields);
    // Writes only the given fields (nested maps: only their given keys), keeping every other field;
    // creates the document when missing.
    FirestoreWriteBatch &merge(const QString &documentPath, const QVariantMap &fields);

    bool isEmpty() const { return m_writes.isEmpty(); }
    int size() const { return static_cast<int>(m_writes.size()); }

private:
    friend class FirestoreClient;
    struct Write {
        QString path;
        QVariantMap fields;
        bool merge = false;
    };
    QList<Write> m_writes;
};

// The documents of one collection, ordered by one field. Documents without that field are not
// returned (as the database does for any ordered query).
struct FirestoreQuery {
    QString parentPath; // the document the collection belongs to; empty for a top-level collection
    QString collectionId; // "messages"
    QString orderBy; // field path; empty: the database's own order (by document name)
    bool descending = false;
    // When set: only documents whose orderBy field is greater than this value (or equal to it too, with
    // afterInclusive). Needs orderBy. Timestamps read back keep milliseconds only, so a start taken from a
    // read document may return that document again: callers keep documents by id.
    std::optional<QVariant> after;
    bool afterInclusive = false;
    int limit = 0; // 0: all
};

struct FirestoreConfig {
    QString projectId;
    QString databaseId = QStringLiteral("(default)");
    QString apiKey; // client API key of the cloud project; never logged
    QString emulatorHost; // "127.0.0.1:8080": talk to the emulator there; empty: the cloud service
    std::chrono::milliseconds timeout { 30000 }; // for one whole exchange

    // KESTOVAR_FIRESTORE_EMULATOR_HOST when it names a loopback host with a port; a value that does
    // not is refused with a log line. Empty when unset or refused.
    static QString emulatorHostFromEnvironment();
};

class FirestoreClient
{
public:
    explicit FirestoreClient(FirestoreConfig config);
    ~FirestoreClient();
    FirestoreClient(const FirestoreClient &) = delete;
    FirestoreClient &operator=(const FirestoreClient &) = delete;

    // The app's client, installed by the cloud backend's start-up; nullptr before (or when it failed).
    static FirestoreClient *instance();
    // The app's client; throws CloudError (NotSetUp) when there is none.
    static FirestoreClient &require();
    // Installs the app's client (owned); nullptr removes it. Tests install one for their emulator.
    static void install(std::unique_ptr<FirestoreClient> client);

    const FirestoreConfig &config() const { return m_config; }
    bool usesEmulator() const { return !m_config.emulatorHost.isEmpty(); }

    // The document, or nothing when it does not exist.
    QCoro::Task<std::optional<FirestoreDocument>> getDocument(QString documentPath);
    // Replaces the document with the fields (sentinels allowed).
    QCoro::Task<> setDocument(QString documentPath, QVariantMap fields);
    // Writes only the given fields into the document (see FirestoreWriteBatch::merge).
    QCoro::Task<> mergeDocument(QString documentPath, QVariantMap fields);
    // Applies the batch atomically. An empty batch sends nothing.
    QCoro::Task<> commit(FirestoreWriteBatch batch);
    // The query's documents, in its order.
    QCoro::Task<QList<FirestoreDocument>> runQuery(FirestoreQuery query);

    // A new document id as the cloud SDKs make them: 20 characters of [A-Za-z0-9] from a secure source.
    static QString newDocumentId();

    // The resource name of a document path (projects/<p>/databases/<d>/documents/<path>). Throws
    // CloudError (InvalidArgument) for a path that does not name a document: empty segments, ".",
    // "..", a "__…__" id, or an odd number of segments.
    QString documentName(const QString &documentPath) const;

private:
    QCoro::Task<QByteArray> send(QByteArray verb, QString pathAndQuery, QByteArray body, qsizetype maxReplyBytes);
    QString documentsUrl() const;

    FirestoreConfig m_config;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
