/*
 * Reads, writes and queries Firestore documents over its REST interface. Each operation builds a
 * JSON request and passes it to send(), which adds the credentials and turns a status outside 200
 * to 299 into a CloudError; single-document writes are batches of one that go through commit().
 * Paths are checked before a request is made. Replies to reads and queries are parsed off the
 * calling thread by lambdas holding their own copies of the body and the name prefix, because
 * install() may destroy the client during a wait.
 */
#include "platform/cloud/firestore_client.h"

#include "platform/async/off_thread.h"
#include "platform/cloud/cloud_http.h"
#include "platform/json/json_values.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <QCoroFuture>

#include <exception>
#include <type_traits>

namespace {

// Caps on replies: a document is at most 1 MiB on the server (its JSON form somewhat more); a query
// returns many.
constexpr qsizetype kDocumentReplyBytes = 8 * 1024 * 1024;
constexpr qsizetype kQueryReplyBytes = 64 * 1024 * 1024;
// The body of a commit's answer is dropped unread, so this only bounds what is buffered.
constexpr qsizetype kCommitReplyBytes = 4 * 1024 * 1024;

std::unique_ptr<FirestoreClient> g_instance;

CloudError invalid(const QString &message)
{
    return CloudError(CloudError::Kind::InvalidArgument, message);
}

// The segments of a path below the database root, checked: none empty, no "." or "..", no reserved
// "__…__" id.
QStringList checkedSegments(const QString &path)
{
    // Needs two underscores at both ends, so "__a__" is refused while "__a" and "a__b__" pass.
    static const QRegularExpression reserved(QStringLiteral("^__.*__$"));
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        // The empty check also catches an empty path, which splits into one empty segment, and a
        // leading, trailing or doubled "/".
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")
            || reserved.match(segment).hasMatch())
            throw invalid(QStringLiteral("\"%1\" is not a valid database path.").arg(path));
    }
    return segments;
}

// Encodes segment by segment so that the joining "/" stay separators: "users/a b" becomes
// "users/a%20b".
QString encodedPath(const QStringList &segments)
{
    QStringList encoded;
    for (const QString &segment : segments)
        encoded << QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return encoded.join(QLatin1Char('/'));
}

// Proves only that the body is JSON; the callers check for themselves that the outer value is an
// array.
Json parseReply(const QByteArray &body)
{
    JsonParseLimits limits;
    limits.maxMembers = 100000;
    auto parsed = parseJson(body, limits);
    if (!parsed)
        throw CloudError(CloudError::Kind::BadReply, QStringLiteral("The database's reply is not readable."));
    return std::move(*parsed);
}

// Lenient by design of its checks: a part that is absent or not of the expected type leaves that
// member at its default instead of failing the whole reply.
FirestoreDocument documentFrom(const Json &object, const QString &rootPrefix)
{
    FirestoreDocument document;
    if (!object.is_object())
        return document;
    if (const auto name = object.find("name"); name != object.end() && name->is_string())
        document.name = toQString(name->get<std::string>());
    // With the prefix "projects/p/databases/(default)/documents/", a name ending in
    // "documents/users/u1" gives the path "users/u1". A name under another root is kept whole.
    document.path = document.name.startsWith(rootPrefix) ? document.name.mid(rootPrefix.size()) : document.name;
    if (const auto fields = object.find("fields"); fields != object.end())
        document.fields = FirestoreCodec::decodeFields(*fields);
    if (const auto time = object.find("createTime"); time != object.end() && time->is_string())
        document.createTime = FirestoreCodec::parseTimestamp(toQString(time->get<std::string>()));
    if (const auto time = object.find("updateTime"); time != object.end() && time->is_string())
        document.updateTime = FirestoreCodec::parseTimestamp(toQString(time->get<std::string>()));
    return document;
}

} // namespace

QString FirestoreDocument::id() const
{
    return path.section(QLatin1Char('/'), -1);
}

// Only queues the write; the path is checked in commit(). The false leaves out the update mask, so
// the server replaces the whole document.
FirestoreWriteBatch &FirestoreWriteBatch::set(const QString &documentPath, const QVariantMap &fields)
{
    m_writes.append({ documentPath, fields, false });
    return *this;
}

// The true makes commit() send an update mask, so fields outside it keep their stored values.
FirestoreWriteBatch &FirestoreWriteBatch::merge(const QString &documentPath, const QVariantMap &fields)
{
    m_writes.append({ documentPath, fields, true });
    return *this;
}

QString FirestoreConfig::emulatorHostFromEnvironment()
{
    return CloudHttp::loopbackHostFromEnvironment("KESTOVAR_FIRESTORE_EMULATOR_HOST", "Firestore");
}

FirestoreClient::FirestoreClient(FirestoreConfig config)
    : m_config(std::move(config))
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    // "(default)" is the id Firestore gives a project's standard database; an empty id would leave
    // a hole in every document name and URL.
    if (m_config.databaseId.isEmpty())
        m_config.databaseId = QStringLiteral("(default)");
}

FirestoreClient::~FirestoreClient() = default;

FirestoreClient *FirestoreClient::instance()
{
    return g_instance.get();
}

// The reference is good only until the next install(); do not keep it across a wait.
FirestoreClient &FirestoreClient::require()
{
    if (!g_instance)
        throw CloudError(CloudError::Kind::NotSetUp, QStringLiteral("The cloud database is not set up."));
    return *g_instance;
}

// Destroys the previous client together with its network manager. Requests in flight are cancelled
// and their waiting coroutines resume with a Network error, which is why the methods here avoid
// members after a wait.
void FirestoreClient::install(std::unique_ptr<FirestoreClient> client)
{
    g_instance = std::move(client);
}

// Makes the id locally, without asking the server. Twenty characters out of 62 give about 7e35
// ids, so a clash is not checked for.
QString FirestoreClient::newDocumentId()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    id.reserve(20);
    // bounded(62) gives 0 to 61, which covers the letters and digits but not the array's closing
    // null character.
    for (int i = 0; i < 20; ++i)
        id += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]);
    return id;
}

// Collections and documents alternate in a path, so a document has an even number of segments:
// "users/u1" has 2, "users/u1/posts" has 3 and is refused. The name stays unencoded because it
// travels in the JSON body, not in the URL.
QString FirestoreClient::documentName(const QString &documentPath) const
{
    const QStringList segments = checkedSegments(documentPath);
    if (segments.size() % 2 != 0)
        throw invalid(QStringLiteral("\"%1\" names a collection, not a document.").arg(documentPath));
    return QStringLiteral("projects/%1/databases/%2/documents/").arg(m_config.projectId, m_config.databaseId)
        + segments.join(QLatin1Char('/'));
}

QString FirestoreClient::documentsUrl() const
{
    const QString base = usesEmulator() ? QStringLiteral("http://") + m_config.emulatorHost
                                        : QStringLiteral("https://firestore.googleapis.com");
    // The parentheses are exempt from encoding so that "(default)" appears in the URL as it is
    // written.
    return base
        + QStringLiteral("/v1/projects/%1/databases/%2/documents")
              .arg(QString::fromLatin1(QUrl::toPercentEncoding(m_config.projectId)),
                  QString::fromLatin1(QUrl::toPercentEncoding(m_config.databaseId, "()")));
}

QCoro::Task<QByteArray> FirestoreClient::send(
    QByteArray verb, QString pathAndQuery, QByteArray body, qsizetype maxReplyBytes)
{
    if (m_config.projectId.isEmpty())
        throw CloudError(CloudError::Kind::NotSetUp, QStringLiteral("The cloud project is not set in this build."));
    QNetworkRequest request(QUrl(documentsUrl() + pathAndQuery, QUrl::StrictMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The emulator branch comes first, so a configured API key is never sent to an emulator host.
    if (usesEmulator())
        request.setRawHeader("Authorization", "Bearer owner");
    else if (!m_config.apiKey.isEmpty())
        request.setRawHeader("X-Goog-Api-Key", m_config.apiKey.toUtf8());
    // The key never goes into an address; this also keeps it out of any text a server echoes.
    const auto redact = [key = m_config.apiKey](QString text) {
        // Replacing an empty text would insert the mark around every character, so this is skipped
        // when there is no key.
        if (!key.isEmpty())
            text.replace(key, QStringLiteral("[key]"));
        return text;
    };
    // The last use of members: the request's outcome is handled with locals, and redact holds its
    // own copy of the key.
    auto exchange = CloudHttp::send(*m_network, request, verb, body, m_config.timeout, maxReplyBytes, redact);
    CloudHttp::Reply reply;
    try {
        reply = co_await std::move(exchange);
    } catch (const CloudError &error) {
        qDebug().noquote() << "[Firestore] request failed: " + error.message();
        throw;
    }
    // CloudHttp::send returns a reply for error statuses too, so they become exceptions only here.
    if (reply.status < 200 || reply.status > 299) {
        CloudError error = CloudHttp::errorFromReply(reply, redact);
        qDebug().noquote()
            << QStringLiteral("[Firestore] HTTP %1 %2: %3").arg(reply.status).arg(error.status(), error.message());
        throw error;
    }
    co_return reply.body;
}

QCoro::Task<std::optional<FirestoreDocument>> FirestoreClient::getDocument(QString documentPath)
{
    // The name is the root prefix followed by documentPath unchanged, so cutting off the path's
    // length leaves the prefix: for "users/u1" the last 8 characters go.
    const QString name = documentName(documentPath);
    // batchGet says "missing" outright, where a plain get answers 404 for a missing document and for a
    // missing database alike.
    const Json request { { "documents", Json::array({ toStdString(name) }) } };
    // Nothing of this client is touched after the wait: it may be gone by then.
    const QString prefix = name.left(name.size() - documentPath.size());
    auto sending
        = send("POST", QStringLiteral(":batchGet"), QByteArray::fromStdString(dumpJson(request)), kDocumentReplyBytes);
    const QByteArray body = co_await std::move(sending);
    auto parse = [body, prefix]() -> std::optional<FirestoreDocument> {
        const Json reply = parseReply(body);
        if (!reply.is_array())
            throw CloudError(CloudError::Kind::BadReply, QStringLiteral("The database's reply is not readable."));
        // One document was asked for, so the first entry with "found" or "missing" decides;
        // entries with neither are passed over.
        for (const Json &entry : reply) {
            if (!entry.is_object())
                continue;
            if (const auto found = entry.find("found"); found != entry.end())
                return documentFrom(*found, prefix);
            if (entry.contains("missing"))
                return std::nullopt;
        }
        // Kept apart from the empty answer: nullopt means that the server said the document is
        // missing, not that the reply was unclear.
        throw CloudError(CloudError::Kind::BadReply, QStringLiteral("The database's reply names no document."));
    };
    auto parsing = runOffThread(std::move(parse));
    co_return co_await std::move(parsing);
}

QCoro::Task<> FirestoreClient::setDocument(QString documentPath, QVariantMap fields)
{
    FirestoreWriteBatch batch;
    batch.set(documentPath, fields);
    auto committing = commit(std::move(batch));
    co_await std::move(committing);
}

QCoro::Task<> FirestoreClient::mergeDocument(QString documentPath, QVariantMap fields)
{
    FirestoreWriteBatch batch;
    batch.merge(documentPath, fields);
    auto committing = commit(std::move(batch));
    co_await std::move(committing);
}

QCoro::Task<> FirestoreClient::commit(FirestoreWriteBatch batch)
{
    // An empty batch succeeds without any request.
    if (batch.isEmpty())
        co_return;
    Json writes = Json::array();
    // All writes are converted before the one request goes out, so a bad path in the last write
    // stops the whole batch with nothing sent. On the server a commit applies all its writes or
    // none.
    for (const FirestoreWriteBatch::Write &write : batch.m_writes) {
        FirestoreCodec::SplitFields split = FirestoreCodec::splitForWrite(write.fields);
        Json entry { { "update",
            Json { { "name", toStdString(documentName(write.path)) }, { "fields", split.fields } } } };
        // The mask decides between merging and replacing. Firestore changes only the listed paths,
        // and deletes a listed path that has no value in "fields".
        if (write.merge) {
            Json paths = Json::array();
            for (const QString &path : std::as_const(split.maskPaths))
                paths.push_back(toStdString(path));
            entry["updateMask"] = Json { { "fieldPaths", std::move(paths) } };
        }
        // Firestore applies these after the update, as part of the same write.
        if (!split.transforms.empty())
            entry["updateTransforms"] = std::move(split.transforms);
        writes.push_back(std::move(entry));
    }
    const Json request { { "writes", std::move(writes) } };
    auto sending
        = send("POST", QStringLiteral(":commit"), QByteArray::fromStdString(dumpJson(request)), kCommitReplyBytes);
    // A 2xx status is all the success needed; send() throws for anything else.
    co_await std::move(sending);
}

QCoro::Task<QList<FirestoreDocument>> FirestoreClient::runQuery(FirestoreQuery query)
{
    // Stays empty for a top-level collection, giving "/documents:runQuery"; the parent "users/u1"
    // gives "/documents/users/u1:runQuery".
    QString parent;
    if (!query.parentPath.isEmpty()) {
        const QStringList segments = checkedSegments(query.parentPath);
        if (segments.size() % 2 != 0)
            throw invalid(QStringLiteral("\"%1\" names a collection, not a document.").arg(query.parentPath));
        // Encoded, unlike the name in documentName(), because this one becomes part of the URL.
        parent = QLatin1Char('/') + encodedPath(segments);
    }
    if (query.collectionId.isEmpty() || query.collectionId.contains(QLatin1Char('/')))
        throw invalid(QStringLiteral("\"%1\" is not a collection id.").arg(query.collectionId));
    // The start value is sent as a filter on the orderBy field, so without that field there is
    // nothing to compare it with.
    if (query.after && query.orderBy.isEmpty())
        throw invalid(QStringLiteral("A start value needs a field to order by."));

    // Without "allDescendants" the server searches only the collection directly under the parent,
    // not those of the same id deeper down.
    Json structured { { "from", Json::array({ Json { { "collectionId", toStdString(query.collectionId) } } }) } };
    if (!query.orderBy.isEmpty()) {
        const Json field { { "fieldPath", toStdString(query.orderBy) } };
        // Compares values, not documents. With after = 5 and stored values 5, 5, 7, the strict
        // form returns only 7 and the inclusive one all three, so a caller using it to continue
        // may see known documents again.
        if (query.after) {
            structured["where"] = Json { { "fieldFilter",
                Json { { "field", field }, { "op", query.afterInclusive ? "GREATER_THAN_OR_EQUAL" : "GREATER_THAN" },
                    { "value", FirestoreCodec::encodeValue(*query.after) } } } };
        }
        // Firestore leaves out documents that lack the field they are ordered by.
        structured["orderBy"] = Json::array(
            { Json { { "field", field }, { "direction", query.descending ? "DESCENDING" : "ASCENDING" } } });
    }
    // Zero or a negative limit is not sent, leaving only the reply's size cap.
    if (query.limit > 0)
        structured["limit"] = query.limit;
    const Json request { { "structuredQuery", std::move(structured) } };
    // Built before the wait, since it reads m_config, and left unencoded to match the names in the
    // reply.
    const QString prefix
        = QStringLiteral("projects/%1/databases/%2/documents/").arg(m_config.projectId, m_config.databaseId);

    auto sending = send(
        "POST", parent + QStringLiteral(":runQuery"), QByteArray::fromStdString(dumpJson(request)), kQueryReplyBytes);
    const QByteArray body = co_await std::move(sending);
    auto parse = [body, prefix]() -> QList<FirestoreDocument> {
        const Json reply = parseReply(body);
        if (!reply.is_array())
            throw CloudError(CloudError::Kind::BadReply, QStringLiteral("The database's reply is not readable."));
        QList<FirestoreDocument> documents;
        documents.reserve(static_cast<qsizetype>(reply.size()));
        // Firestore can send entries without a "document", such as the lone read time of a query
        // that matched nothing. Skipping them makes that an empty list, not an error.
        for (const Json &entry : reply) {
            if (!entry.is_object())
                continue;
            if (const auto document = entry.find("document"); document != entry.end())
                documents.append(documentFrom(*document, prefix));
        }
        return documents;
    };
    auto parsing = runOffThread(std::move(parse));
    co_return co_await std::move(parsing);
}
