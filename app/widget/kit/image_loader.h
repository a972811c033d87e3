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
// cache folder, decoding and scaling on the pictures pool (a grid of covers never stalls the window),
// and the decoded pixmaps kept in memory by address and size. Every waiter for one address and pixel
// size shares one download and one decode; decodes wait in a queue of their own, those of pictures in
// view first, and a queued decode whose waiters are all gone is dropped.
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
    // pixmap, or a null pixmap on failure. Nothing is called when context is gone by then. While
    // context (or the widget it belongs to) is out of view, its picture waits behind those in view.
    void load(const QString &address, const QSize &pixelSize, QObject *context, std::function<void(QPixmap)> done);
    // A pixmap already in memory for that address and size, else null.
    QPixmap cached(const QString &address, const QSize &pixelSize) const;
    // Pictures asked for whose answer has not been handed out yet (on the network or decoding).
    int pendingLoads() const;
    // Decodes queued or running.
    int pendingDecodes() const { return int(m_decodes.size()); }
    // Decodes started since the start of the run (for tests).
    int decodesStarted() const { return m_decodesStarted; }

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
    // One picture at one size, with everyone waiting for it.
    struct Decode {
        QString address;
        QSize pixelSize;
        QByteArray bytes;
        std::vector<Waiter> waiters;
        quint64 order = 0; // when it was first asked for: among equals, the earlier goes first
        bool running = false;
    };

    void _finished(const QString &address, QNetworkReply *reply);
    void _startDecodes();
    void _decode(const QString &key, Decode &decode);
    void _decoded(const QString &key, const QImage &image);
    static int _nearness(const std::vector<Waiter> &waiters);
    static QString _key(const QString &address, const QSize &pixelSize);

    QNetworkAccessManager *m_shared = nullptr;
    QPointer<QNetworkAccessManager> m_override;
    QHash<QString, std::vector<Waiter>> m_inFlight;
    QHash<QString, Decode> m_decodes;
    QCache<QString, QPixmap> m_pixmaps;
    int m_running = 0;
    int m_decodesStarted = 0;
    quint64 m_nextOrder = 0;
};
