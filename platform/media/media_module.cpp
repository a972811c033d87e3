/*
 * Hands out players and PDF views made by functions looked up in one shared module object, which
 * is built on first use. Both create calls load the module first and look up an entry only once
 * that has succeeded. After a failed load the caller gets a silent player that reports the reason,
 * or a null PDF view.
 */
#include "platform/media/media_module.h"

#include "platform/async/off_thread.h"
#include "platform/media/media_playback.h"
#include "platform/media/pdf_pages.h"
#include "platform/modules/loaded_module.h"

#include <QTimer>

#include <mutex>

namespace {

LoadedModule &module()
{
    static LoadedModule instance(
        QStringLiteral("media.so"), {QByteArray(kMediaPlaybackCreateEntry), QByteArray(kPdfPagesCreateEntry)});
    return instance;
}

// Stands in for a player when the module is missing: it plays nothing and says why.
class UnavailablePlayback : public MediaPlayback
{
public:
    UnavailablePlayback(QString reason, QObject *parent)
        : MediaPlayback(parent)
        , m_reason(std::move(reason))
    { }

    QUrl source() const override { return m_source; }
    void setSource(const QUrl &source) override
    {
        m_source = source;
        // Sent from the event loop, so a caller that connects just after setSource still hears it.
        // Clearing the source reports nothing.
        if (!source.isEmpty())
            QTimer::singleShot(0, this, [this] { emit errorOccurred(m_reason); });
    }
    void play() override { }
    void pause() override { }
    void stop() override { }
    State playbackState() const override { return State::Stopped; }
    qint64 position() const override { return 0; }
    void setPosition(qint64) override { }
    qreal playbackRate() const override { return m_rate; }
    void setPlaybackRate(qreal rate) override { m_rate = rate; }
    QImage currentFrame() const override { return {}; }
    qint64 currentFrameTime() const override { return -1; }

private:
    QString m_reason;
    QUrl m_source;
    qreal m_rate = 1.0;
};

} // namespace

bool MediaModule::load(QString *error)
{
    return module().load(error);
}

void MediaModule::preload()
{
    static std::once_flag once;
    // The worker drops any error; a later create call gets it from its own load.
    std::call_once(once, [] { startOffThread(OffThreadPool::work(), [] { load(); }); });
}

void MediaModule::chooseBackend()
{
    // Only presence is tested, so even an empty value set beforehand is kept.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

MediaPlayback *MediaModule::createPlayback(QObject *parent)
{
    QString error;
    if (!load(&error))
        return new UnavailablePlayback(error, parent);
    // The compiler cannot check this cast: the type must match the function exported under that
    // name.
    return reinterpret_cast<MediaPlaybackCreateFunction>(module().entry(kMediaPlaybackCreateEntry))(parent);
}

PdfPages *MediaModule::createPdfPages(QWidget *parentWidget, QString *error)
{
    if (!load(error))
        return nullptr;
    return reinterpret_cast<PdfPagesCreateFunction>(module().entry(kPdfPagesCreateEntry))(parentWidget);
}

QString MediaModule::modulePath()
{
    return module().path();
}

void MediaModule::setModulePath(const QString &path)
{
    module().setPath(path);
}
