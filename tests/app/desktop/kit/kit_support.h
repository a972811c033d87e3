#pragma once

#include <QImage>
#include <QNetworkAccessManager>
#include <QStringList>
#include <QWidget>

// Loads the app's fonts from the build's asset folder once per process.
void loadKitFonts();

// A network manager that records every request and answers from memory: addresses on host
// "images.test" get a generated picture, everything else fails as a refused connection.
class RecordingImageNetwork : public QNetworkAccessManager
{
    Q_OBJECT
public:
    using QNetworkAccessManager::QNetworkAccessManager;

    QStringList requested;
    // The picture served for images.test (its colour depends on the path).
    static QImage pictureFor(const QString &path);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoing) override;
};

// Shows a widget offscreen at a size, lets layouts and pending replies settle, and grabs it.
QImage settleAndGrab(QWidget *widget, const QSize &size, int settleMs = 150);
// Writes an image into the gallery folder of the build.
QString saveGallery(const QImage &image, const QString &name);
// Whether two colours are within `tolerance` per channel.
bool near(const QColor &actual, const QColor &expected, int tolerance = 6);
