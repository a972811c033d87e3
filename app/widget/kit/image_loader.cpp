#include "image_loader.h"

#include "platform/async/off_thread.h"
#include "platform/storage/standard_folders.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWidget>

#include <cmath>

namespace {
constexpr int transferTimeoutMs = 30000;
constexpr qint64 diskCacheBytes = 200ll * 1024 * 1024;
constexpr int memoryCacheKiB = 96 * 1024;

// The format a picture's first bytes name, or empty. Told the format, the reader opens only the
// handler for it; left to guess, it loads every image format plugin installed, each with its
// libraries (1.2 MiB held for the rest of the run).
QByteArray formatOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("webp");
    return {};
}
} // namespace

KitImageLoader &KitImageLoader::instance()
{
    static QPointer<KitImageLoader> loader;
    if (!loader)
        loader = new KitImageLoader(QCoreApplication::instance());
    return *loader;
}

KitImageLoader::KitImageLoader(QObject *parent)
    : QObject(parent)
{
    m_pixmaps.setMaxCost(memoryCacheKiB);
}

bool KitImageLoader::isBlankAddress(const QString &address)
{
    const QString trimmed = address.trimmed();
    return trimmed.isEmpty() || trimmed == QLatin1String("null");
}

QSize KitImageLoader::coverDecodeSize(const QSize &original, const QSize &box)
{
    if (original.isEmpty() || box.isEmpty())
        return original;
    const qreal scale = qMax(qreal(box.width()) / original.width(), qreal(box.height()) / original.height());
    if (scale >= 1)
        return original;
    return QSize(qMax(1, int(std::ceil(original.width() * scale))), qMax(1, int(std::ceil(original.height() * scale))));
}

QNetworkAccessManager *KitImageLoader::networkAccessManager()
{
    if (m_override)
        return m_override;
    if (!m_shared) {
        m_shared = new QNetworkAccessManager(this);
        m_shared->setTransferTimeout(transferTimeoutMs);
        auto *cache = new QNetworkDiskCache(m_shared);
        cache->setCacheDirectory(QDir(StandardFolders::cache()).filePath(QStringLiteral("images")));
        cache->setMaximumCacheSize(diskCacheBytes);
        m_shared->setCache(cache);
    }
    return m_shared;
}

void KitImageLoader::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    m_override = manager;
    m_pixmaps.clear();
}

QString KitImageLoader::_key(const QString &address, const QSize &pixelSize)
{
    return QStringLiteral("%1x%2|").arg(pixelSize.width()).arg(pixelSize.height()) + address;
}

QPixmap KitImageLoader::cached(const QString &address, const QSize &pixelSize) const
{
    if (const QPixmap *pixmap = m_pixmaps.object(_key(address.trimmed(), pixelSize)))
        return *pixmap;
    return QPixmap();
}

int KitImageLoader::pendingLoads() const
{
    int pending = 0;
    for (const std::vector<Waiter> &waiters : m_inFlight)
        pending += int(waiters.size());
    for (const Decode &decode : m_decodes)
        pending += int(decode.waiters.size());
    return pending;
}

void KitImageLoader::load(
    const QString &address, const QSize &pixelSize, QObject *context, std::function<void(QPixmap)> done)
{
    const QString trimmed = address.trimmed();
    Waiter waiter { pixelSize, context, std::move(done) };
    if (!waiter.context || !waiter.done)
        return; // nobody to hand the picture to
    if (isBlankAddress(trimmed)) {
        // Nothing to ask the network for.
        waiter.done(QPixmap());
        return;
    }
    const QString key = _key(trimmed, pixelSize);
    if (const QPixmap *pixmap = m_pixmaps.object(key)) {
        waiter.done(*pixmap);
        return;
    }
    // Already downloaded and waiting for its decode, or on its way: one more waiter for it.
    const auto decoding = m_decodes.find(key);
    if (decoding != m_decodes.end()) {
        decoding->waiters.push_back(std::move(waiter));
        return;
    }
    auto found = m_inFlight.find(trimmed);
    if (found != m_inFlight.end()) {
        found->push_back(std::move(waiter));
        return;
    }
    m_inFlight[trimmed].push_back(std::move(waiter));
    QNetworkRequest request { QUrl(trimmed) };
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    QNetworkReply *reply = networkAccessManager()->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, trimmed, reply] { _finished(trimmed, reply); });
}

void KitImageLoader::_finished(const QString &address, QNetworkReply *reply)
{
    reply->deleteLater();
    std::vector<Waiter> waiters = m_inFlight.take(address);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || (status != 0 && status >= 400)) {
        qDebug() << "[DesktopImage] load failed error=" << reply->error() << "status=" << status;
        for (const Waiter &waiter : waiters) {
            if (waiter.context && waiter.done)
                waiter.done(QPixmap());
        }
        return;
    }
    const QByteArray bytes = reply->readAll();
    // One decode per size asked for, whoever asked.
    for (Waiter &waiter : waiters) {
        if (!waiter.context)
            continue;
        const QString key = _key(address, waiter.pixelSize);
        if (const QPixmap *pixmap = m_pixmaps.object(key)) {
            waiter.done(*pixmap);
            continue;
        }
        Decode &decode = m_decodes[key];
        if (decode.waiters.empty() && !decode.running) {
            decode.order = m_nextOrder++;
            decode.address = address;
            decode.pixelSize = waiter.pixelSize;
            decode.bytes = bytes;
        }
        decode.waiters.push_back(std::move(waiter));
    }
    _startDecodes();
}

int KitImageLoader::_nearness(const std::vector<Waiter> &waiters)
{
    // 0: a waiter is on screen; 1: shown but scrolled or clipped away, or of no widget; 2: hidden.
    int nearest = 2;
    for (const Waiter &waiter : waiters) {
        // A context that is no widget stands for the widget it belongs to.
        const QObject *owner = waiter.context.data();
        while (owner && !owner->isWidgetType())
            owner = owner->parent();
        const auto *widget = static_cast<const QWidget *>(owner);
        if (!widget) {
            if (waiter.context)
                nearest = qMin(nearest, 1);
            continue;
        }
        if (!widget->isVisible())
            continue;
        if (!widget->visibleRegion().isEmpty())
            return 0;
        nearest = 1;
    }
    return nearest;
}

void KitImageLoader::_startDecodes()
{
    // The pool takes no more than it can run at once: what waits stays here, where the next to go is
    // chosen by what is in view when a thread frees.
    const int most = OffThreadPool::pictures().maxThreads();
    while (m_running < most) {
        QString next;
        int nextNearness = 3;
        quint64 nextOrder = 0;
        for (auto it = m_decodes.begin(); it != m_decodes.end();) {
            if (it->running) {
                ++it;
                continue;
            }
            std::erase_if(it->waiters, [](const Waiter &waiter) { return !waiter.context; });
            if (it->waiters.empty()) {
                it = m_decodes.erase(it); // every waiter left: nobody will see it
                continue;
            }
            const int nearness = _nearness(it->waiters);
            if (nearness < nextNearness || (nearness == nextNearness && it->order < nextOrder)) {
                next = it.key();
                nextNearness = nearness;
                nextOrder = it->order;
            }
            ++it;
        }
        if (next.isEmpty())
            return;
        _decode(next, m_decodes[next]);
    }
}

void KitImageLoader::_decode(const QString &key, Decode &decode)
{
    decode.running = true;
    ++m_running;
    ++m_decodesStarted;
    const QSize box = decode.pixelSize;
    // The pool has its copy; the entry holds none while the decode runs.
    const QByteArray bytes = std::exchange(decode.bytes, QByteArray());
    // Decoding and scaling run on the pictures pool; only the finished image comes back to the UI thread.
    QFuture<QImage> future = startOffThread(OffThreadPool::pictures(), [bytes, box]() {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        // An unknown start is still guessed from the content.
        const QByteArray format = formatOf(bytes);
        QImageReader reader(&buffer, format);
        reader.setAutoDetectImageFormat(format.isEmpty());
        reader.setAutoTransform(true);
        const QSize original = reader.size();
        if (original.isValid() && box.isValid())
            reader.setScaledSize(coverDecodeSize(original, box));
        QImage image = reader.read();
        if (!image.isNull() && image.format() != QImage::Format_ARGB32_Premultiplied
            && image.format() != QImage::Format_RGB32)
            image = image.convertToFormat(
                image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        return image;
    });
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key] {
        watcher->deleteLater();
        _decoded(key, watcher->result());
    });
    watcher->setFuture(future);
}

void KitImageLoader::_decoded(const QString &key, const QImage &image)
{
    --m_running;
    Decode decode = m_decodes.take(key);
    QPixmap pixmap;
    if (!image.isNull()) {
        pixmap = QPixmap::fromImage(image);
        const int cost = qMax(1, int(qint64(image.sizeInBytes()) / 1024));
        m_pixmaps.insert(key, new QPixmap(pixmap), cost);
    } else {
        qDebug() << "[DesktopImage] undecodable picture";
    }
    for (const Waiter &waiter : decode.waiters) {
        if (waiter.context && waiter.done)
            waiter.done(pixmap);
    }
    _startDecodes();
}
