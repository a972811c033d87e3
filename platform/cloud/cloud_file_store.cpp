/*
 * Uploads bytes to Firebase Storage over REST and answers a download URL built from the token in
 * the server's reply. upload() checks the path locally, sends one POST through CloudHttp::send,
 * and asks for the object's metadata only when that reply has no token. The app's store sits in
 * one owning pointer that install() replaces, so a reference from require() lasts only until the
 * next install().
 */
#include "platform/cloud/cloud_file_store.h"

#include "platform/cloud/cloud_http.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

namespace {

constexpr qsizetype kMetadataReplyBytes = 1024 * 1024;

std::unique_ptr<CloudFileStore> g_instance;

// Serves as the redact step: these requests carry no API key, so error texts need nothing cut out.
QString identity(QString text)
{
    return text;
}

// The first download token of an object's metadata (they are listed comma-separated).
QString downloadTokenOf(const QByteArray &body)
{
    // A body that is not a JSON object counts as having no token, so upload() goes on to the
    // metadata request instead of failing here.
    const auto parsed = parseJson(body);
    if (!parsed || !parsed->is_object())
        return {};
    const auto tokens = JsonRecord::getString(*parsed, "downloadTokens");
    return tokens ? tokens->section(QLatin1Char(','), 0, 0).trimmed() : QString();
}

} // namespace

CloudFileStore::~CloudFileStore() = default;

CloudFileStore *CloudFileStore::instance()
{
    return g_instance.get();
}

CloudFileStore &CloudFileStore::require()
{
    if (!g_instance)
        throw CloudError(CloudError::Kind::NotSetUp, QStringLiteral("The cloud file store is not set up."));
    return *g_instance;
}

void CloudFileStore::install(std::unique_ptr<CloudFileStore> store)
{
    // Destroys the previous store and its network manager; an upload still waiting then ends with
    // a Network error.
    g_instance = std::move(store);
}

QString FirebaseStorageConfig::emulatorHostFromEnvironment()
{
    return CloudHttp::loopbackHostFromEnvironment("KESTOVAR_STORAGE_EMULATOR_HOST", "CloudFileStore");
}

FirebaseStorageClient::FirebaseStorageClient(FirebaseStorageConfig config)
    : m_config(std::move(config))
    , m_network(std::make_unique<QNetworkAccessManager>())
{ }

FirebaseStorageClient::~FirebaseStorageClient() = default;

QString FirebaseStorageClient::baseUrl() const
{
    return m_config.emulatorHost.isEmpty() ? QStringLiteral("https://firebasestorage.googleapis.com")
                                           : QStringLiteral("http://") + m_config.emulatorHost;
}

QCoro::Task<QString> FirebaseStorageClient::upload(QString objectPath, QByteArray bytes, QString contentType)
{
    if (m_config.bucket.isEmpty())
        throw CloudError(CloudError::Kind::NotSetUp, QStringLiteral("The cloud file store is not set in this build."));
    // Only whole ".." segments are refused: "a/../b" fails, "a..b/c" passes.
    if (objectPath.isEmpty() || objectPath.startsWith(QLatin1Char('/')) || objectPath.contains(QLatin1String("//"))
        || objectPath.split(QLatin1Char('/')).contains(QLatin1String("..")))
        throw CloudError(
            CloudError::Kind::InvalidArgument, QStringLiteral("\"%1\" is not a valid object path.").arg(objectPath));

    // The object's address: the whole path is one segment, its "/" encoded.
    const QString objectsUrl = baseUrl() + QStringLiteral("/v0/b/")
        + QString::fromLatin1(QUrl::toPercentEncoding(m_config.bucket)) + QStringLiteral("/o");
    // "chat/a.png" becomes "chat%2Fa.png"; a bare "/" would split the name into several URL
    // segments.
    const QString objectUrl = objectsUrl + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(objectPath));

    const QUrl uploadUrl(objectsUrl + QStringLiteral("?uploadType=media&name=")
            + QString::fromLatin1(QUrl::toPercentEncoding(objectPath)),
        QUrl::StrictMode);
    QNetworkRequest request(uploadUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType.toUtf8());
    // Copied before the wait because the metadata request needs it afterwards, when m_config must
    // not be read.
    const auto limit = m_config.timeout;
    auto sending = CloudHttp::send(*m_network, request, "POST", bytes, limit, kMetadataReplyBytes, identity);
    // Nothing of this object is touched after a wait except through the network manager it keeps: a store
    // replaced meanwhile cancels its requests.
    QNetworkAccessManager *network = m_network.get();
    // send() throws when the manager was deleted during the wait, so getting past this line means
    // that *network still exists.
    CloudHttp::Reply reply = co_await std::move(sending);
    if (reply.status < 200 || reply.status > 299) {
        CloudError error = CloudHttp::errorFromReply(reply, identity);
        qDebug().noquote()
            << QStringLiteral("[CloudFileStore] upload failed: HTTP %1 %2").arg(reply.status).arg(error.message());
        throw error;
    }
    QString token = downloadTokenOf(reply.body);
    if (token.isEmpty()) {
        // Some set-ups leave the token out of the upload's reply; the object's metadata carries it.
        auto metadata = CloudHttp::send(*network, QNetworkRequest(QUrl(objectUrl, QUrl::StrictMode)), "GET", {}, limit,
            kMetadataReplyBytes, identity);
        const CloudHttp::Reply metadataReply = co_await std::move(metadata);
        // An error status here is not reported by itself: the token stays empty and the BadReply
        // below is thrown, although the object is already stored.
        if (metadataReply.status >= 200 && metadataReply.status <= 299)
            token = downloadTokenOf(metadataReply.body);
    }
    if (token.isEmpty())
        throw CloudError(CloudError::Kind::BadReply, QStringLiteral("The file store gave no download address."));
    co_return objectUrl + QStringLiteral("?alt=media&token=") + QString::fromLatin1(QUrl::toPercentEncoding(token));
}
