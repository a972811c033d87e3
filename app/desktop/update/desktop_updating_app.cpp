#include "desktop_updating_app.h"

#include "platform/async/timeout.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

DesktopUpdatingApp::DesktopUpdatingApp(DesktopPendingUpdate update, std::function<void()> continuation, QWidget *parent)
    : QWidget(parent)
    , m_update(std::move(update))
    , m_continuation(std::move(continuation))
{
    setObjectName(QStringLiteral("desktopUpdatingApp"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Installing update %1").arg(m_update.version), this);
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(label->text());
    layout->addWidget(label);
}

void DesktopUpdatingApp::start()
{
    if (m_started)
        return;
    m_started = true;
    _launch();
}

QCoro::Task<> DesktopUpdatingApp::_launch()
{
    QPointer<DesktopUpdatingApp> self(this);
    const DesktopPendingUpdate update = m_update;
    auto continuation = m_continuation;
    co_await delay(std::chrono::milliseconds(launchDelayMs));
    bool launched = false;
    try {
        launched = co_await DesktopUpdater::instance().launchInstaller(update);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[DesktopUpdater] installer launch failed:" << error.what();
    }
    if (launched) {
        auto &updater = DesktopUpdater::instance();
        if (updater.exitProcess)
            updater.exitProcess();
        else
            QCoreApplication::exit(0);
        co_return;
    }
    if (self)
        self->hide();
    if (continuation)
        continuation();
}
