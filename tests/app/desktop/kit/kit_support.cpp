/*
 * Helpers the kit tests share: fonts, a network that answers from memory, a grab of a settled
 * widget, image files and a tolerant colour comparison. A request goes through createRequest,
 * which records the address and, for the served host, draws a picture and encodes it as PNG. The
 * bytes go into a reply that ends a few milliseconds later, so callers need a running event loop
 * to see a result.
 */
#include "kit_support.h"

#include <QBuffer>
#include <QDir>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QNetworkReply>
#include <QPainter>
#include <QTest>
#include <QTimer>

void loadKitFonts()
{
    static bool loaded = false;
    if (loaded)
        return;
    // Set before the folder is read, so an empty folder warns once and is not read again.
    loaded = true;
    const QDir dir(QStringLiteral(KESTOVAR_TEST_FONT_DIR));
    const QStringList files = dir.entryList({ QStringLiteral("*.ttf") }, QDir::Files);
    for (const QString &file : files)
        QFontDatabase::addApplicationFont(dir.filePath(file));
    if (files.isEmpty())
        qWarning("No fonts in %s", KESTOVAR_TEST_FONT_DIR);
}

namespace {

class MemoryReply : public QNetworkReply
{
public:
    MemoryReply(QObject *parent, const QNetworkRequest &request, const QByteArray &body, bool fail)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        // The reply needs its own open mode besides the buffer's, or QIODevice would refuse read()
        // before reaching readData.
        open(QIODevice::ReadOnly);
        m_buffer.setData(body);
        m_buffer.open(QIODevice::ReadOnly);
        // The delay lets the caller connect its signals first; with this as context, a reply
        // destroyed earlier drops the callback.
        QTimer::singleShot(5, this, [this, fail] {
            if (fail) {
                setError(QNetworkReply::ConnectionRefusedError, QStringLiteral("refused"));
                emit errorOccurred(QNetworkReply::ConnectionRefusedError);
            } else {
                setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
                setHeader(QNetworkRequest::ContentLengthHeader, m_buffer.size());
                emit metaDataChanged();
                emit readyRead();
            }
            // Marked finished before the signal, so a slot that asks isFinished() gets true.
            setFinished(true);
            emit finished();
        });
    }
    void abort() override { }
    // The base part counts bytes QIODevice has already taken from readData into its own buffer but
    // not handed out.
    qint64 bytesAvailable() const override { return m_buffer.bytesAvailable() + QNetworkReply::bytesAvailable(); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override { return m_buffer.read(data, maxSize); }

private:
    QBuffer m_buffer;
};

} // namespace

QImage RecordingImageNetwork::pictureFor(const QString &path)
{
    // A landscape "photo": warm or cool gradient with a few shapes, so covers and blur read clearly.
    const bool warm = path.contains(QLatin1String("warm"));
    QImage image(960, 540, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 960, 540);
    sky.setColorAt(0, warm ? QColor(0xF2, 0x9B, 0x4B) : QColor(0x2B, 0x8C, 0xC4));
    sky.setColorAt(1, warm ? QColor(0xB8, 0x3B, 0x5E) : QColor(0x1E, 0x3A, 0x8A));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 70));
    painter.drawEllipse(QPointF(700, 160), 120, 120);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawRoundedRect(QRectF(80, 300, 420, 170), 24, 24);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawRoundedRect(QRectF(120, 340, 260, 26), 13, 13);
    painter.drawRoundedRect(QRectF(120, 390, 180, 26), 13, 13);
    painter.end();
    return image;
}

QNetworkReply *RecordingImageNetwork::createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoing)
{
    Q_UNUSED(op);
    Q_UNUSED(outgoing);
    // Recorded before the host is checked, so refused requests count too.
    requested << request.url().toString();
    QByteArray body;
    const bool serve = request.url().host() == QLatin1String("images.test");
    if (serve) {
        QBuffer buffer(&body);
        buffer.open(QIODevice::WriteOnly);
        pictureFor(request.url().path()).save(&buffer, "PNG");
    }
    // Parented to the manager, so a reply nobody deletes goes with it.
    return new MemoryReply(this, request, body, !serve);
}

QImage settleAndGrab(QWidget *widget, const QSize &size, int settleMs)
{
    widget->resize(size);
    widget->show();
    QTest::qWait(settleMs);
    return widget->grab().toImage();
}

QString saveGallery(const QImage &image, const QString &name)
{
    QDir().mkpath(QStringLiteral(KESTOVAR_GALLERY_DIR));
    const QString path = QDir(QStringLiteral(KESTOVAR_GALLERY_DIR)).filePath(name + QStringLiteral(".png"));
    image.save(path);
    return path;
}

// Alpha is not compared, and the tolerance is inclusive: for 255 and 10, 245 passes and 244 fails.
bool near(const QColor &actual, const QColor &expected, int tolerance)
{
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
        && qAbs(actual.blue() - expected.blue()) <= tolerance;
}
