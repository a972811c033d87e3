#pragma once

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

// Network pictures of both layouts: one shared network manager with a disk cache in the app's
// cache folder, decoding and scaling on a worker thread (a grid of covers never stalls the window),
// and the decoded pixmaps kept in memory by address and size.
class KitImageLoader : public QObject
{
    Q_OBJECT
public:
    static KitImageLoader &instance();

    // No picture to load: absent, empty, blank, or the text "null" (after trimming).
    static bool isBlankAddress(const QString &address);
    // The size to decode at so the picture covers `box` without upscaling beyond its own size.
    static QSize coverDecodeSize(const QSize &original, const QSize &box);

    // Loads `address` to cover `pixelSize` device pixels and calls `done` on the UI thread with the
    // pixmap, or a null pixmap on failure. Nothing is called when context is gone by then.
    void load(const QString &address, const QSize &pixelSize, QObject *context, std::function<void(QPixmap)> done);
    // A pixmap already in memory for that address and size, else null.
    QPixmap cached(const QString &address, const QSize &pixelSize) const;
    // Pictures asked for whose answer has not been handed out yet (on the network or decoding).
    int pendingLoads() const;

    QNetworkAccessManager *networkAccessManager();
    // For tests: another manager (not owned); nullptr goes back to the shared one. Clears the memory cache.
    void setNetworkAccessManager(QNetworkAccessManager *manager);

private:
    explicit KitImageLoader(QObject *parent = nullptr);

    struct Waiter {
        QSize pixelSize;
        QPointer<QObject> context;
        std::function<void(QPixmap)> done;
    };

    void _finished(const QString &address, QNetworkReply *reply);
    void _decode(const QString &address, const QByteArray &bytes, const Waiter &waiter);
    static QString _key(const QString &address, const QSize &pixelSize);

    QNetworkAccessManager *m_shared = nullptr;
    QPointer<QNetworkAccessManager> m_override;
    QHash<QString, std::vector<Waiter>> m_inFlight;
    QCache<QString, QPixmap> m_pixmaps;
    int m_decoding = 0;
};
