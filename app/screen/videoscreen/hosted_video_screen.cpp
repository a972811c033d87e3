#include "app/screen/videoscreen/hosted_video_screen.h"

#include "app/screen/videoscreen/hosted_video_rules.h"
#include "app/services/video_progress_service.h"
#include "app/theme/app_color.h"
#include "app/widget/deferred_retry.h"
#include "app/widget/hosted_player_pages.h"
#include "app/widget/load_failed_state.h"
#include "platform/async/clock.h"
#include "platform/display/plain_tool_tip.h"
#include "platform/storage/preferences.h"
#include "platform/web/web_module.h"
#include "platform/web/web_view.h"

#include <QDebug>
#include <QPainter>

#include <algorithm>

HostedIconButton::HostedIconButton(IconName icon, const QString &name, int side, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
{
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(name);
    setPlainToolTip(this, name);
}

void HostedIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    KitIcon(m_icon, true).paint(painter, box, std::min(box.width(), box.height()) * 0.6, Qt::white);
}

HostedVideoScreen::HostedVideoScreen(HostedVideoArguments args, const QString &logName, QWidget *parent)
    : QWidget(parent)
    , arguments(std::move(args))
    , m_log(QLatin1Char('[') + logName + QStringLiteral("] "))
    , m_knownDuration(arguments.durationSeconds)
{
    m_progressTimer = Clock::instance().createTimer(this);
    connect(m_progressTimer, &ClockTimer::timeout, this, [this] { _saveProgress(); });
}

bool HostedVideoScreen::isTracked() const
{
    return HostedVideoRules::isTracked(arguments.contentId, arguments.packageId);
}

bool HostedVideoScreen::isTimerActive() const
{
    return m_progressTimer->isActive();
}

void HostedVideoScreen::_dress(const QString &objectName, const QColor &ground)
{
    setObjectName(objectName);
    setAccessibleName(arguments.title.isEmpty() ? QStringLiteral("Video") : arguments.title);
    setAutoFillBackground(true);
    QPalette palette; // only the roles set here; the rest follow the theme
    palette.setColor(QPalette::Window, ground);
    setPalette(palette);
}

void HostedVideoScreen::_readSpeed()
{
    m_speed = HostedVideoRules::storedSpeed(Preferences::instance().getDouble(QLatin1String(HostedVideoRules::speedKey)));
}

bool HostedVideoScreen::_createWebView(QWidget *area, const QString &html)
{
    QString error;
    if (!WebModule::load(&error)) {
        qDebug().noquote() << m_log + QStringLiteral("web module unavailable: ") + error;
        m_loading = false;
        _refresh();
        return false;
    }
    m_view = WebModule::createView(area);
    m_viewWidget = m_view->widget();
    m_viewWidget->setObjectName(QStringLiteral("hostedPlayerView"));
    QPointer<HostedVideoScreen> self(this);
    m_view->addScriptMessageHandler(QStringLiteral("DesktopProgress"), [self](const QString &argument) {
        if (self)
            self->_onProgress(argument);
    });
    m_view->addScriptMessageHandler(QStringLiteral("DesktopDebug"), [self](const QString &argument) {
        if (!self)
            return;
        if (argument.startsWith(QLatin1String("unreachable")))
            self->_loadFailed();
        self->_onDebugMessage(argument);
    });
    m_view->onLoadStop = [self](const QUrl &url) {
        // The blank page a closing screen loads is no player.
        if (self && url.scheme() != QLatin1String("about") && !self->m_pageReady && !self->m_failed)
            self->_pageBecameReady();
    };
    m_view->onLoadError = [self](const WebView::LoadError &loadError) {
        if (!self)
            return;
        qDebug().noquote() << self->m_log + QStringLiteral("web error type=") + loadError.type
                + QStringLiteral(" desc=") + loadError.description;
        // The page itself failing is said with Retry; a frame inside it failing ends the wait only.
        if (loadError.mainFrame.value_or(true)) {
            self->_loadFailed();
            return;
        }
        self->m_loading = false;
        self->_refresh();
        emit self->stateChanged();
    };
    m_html = arguments.link.trimmed().isEmpty() ? html : HostedPlayerPages::withReachCheck(html, arguments.link.trimmed());
    m_view->loadHtml(m_html, HostedPlayerPages::pageBaseUrl());
    return true;
}

void HostedVideoScreen::_loadFailed()
{
    if (m_failed)
        return;
    m_loading = false;
    m_failed = true;
    if (!m_failure) {
        // On the screen's own ground, below its top bar so Back stays at hand.
        m_failure = LoadFailedState::asBody(QStringLiteral("Unable to load this video"),
            QStringLiteral("Please check your internet connection and try again."),
            afterClick(this, [this] { _retryLoad(); }));
        m_failure->setParent(this);
        m_failure->setObjectName(QStringLiteral("hostedPlayerFailed"));
        m_failure->setAutoFillBackground(true);
        QPalette palette; // only the role set here; the rest follow the theme
        palette.setColor(QPalette::Window, AppColor::screenBackground(this));
        m_failure->setPalette(palette);
    }
    m_failure->setGeometry(_failureArea());
    m_failure->raise();
    m_failure->show();
    if (m_viewWidget)
        m_viewWidget->hide();
    _refresh();
    emit stateChanged();
}

void HostedVideoScreen::_retryLoad()
{
    if (!m_view)
        return;
    m_failed = false;
    if (m_failure)
        m_failure->hide();
    if (m_viewWidget)
        m_viewWidget->show();
    m_loading = true;
    m_pageReady = false;
    m_view->loadHtml(m_html, HostedPlayerPages::pageBaseUrl());
    _refresh();
    emit stateChanged();
}

QRect HostedVideoScreen::_failureArea() const
{
    return rect().adjusted(0, std::min(kFailureTopInset, height() / 4), 0, 0);
}

void HostedVideoScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_failure)
        m_failure->setGeometry(_failureArea());
}

void HostedVideoScreen::_pageBecameReady()
{
    m_loading = false;
    m_pageReady = true;
    _applyResume();
    _refresh();
    emit stateChanged();
}

void HostedVideoScreen::_onDebugMessage(const QString &text)
{
    qDebug().noquote() << m_log + text;
}

void HostedVideoScreen::_onProgress(const QString &text)
{
    const std::optional<HostedPlayerPages::Progress> progress = HostedPlayerPages::parseProgress(text);
    if (!progress)
        return;
    m_watched = std::max<qint64>(0, progress->watched.value_or(m_watched));
    if (progress->total >= 1)
        m_knownDuration = progress->total;
    emit stateChanged();
}

void HostedVideoScreen::_startProgressTimer()
{
    m_progressTimer->start(std::chrono::seconds(HostedVideoRules::saveIntervalSeconds), true);
}

void HostedVideoScreen::_stopProgressTimer()
{
    m_progressTimer->stop();
}

QCoro::Task<> HostedVideoScreen::_fetchResume()
{
    if (!isTracked())
        co_return;
    QPointer<HostedVideoScreen> self(this);
    qint64 position = 0;
    try {
        auto getResumePositionTask
            = VideoProgressService::getResumePosition(*arguments.packageId, *arguments.contentId);
        position = co_await std::move(getResumePositionTask);
    } catch (const std::exception &e) {
        // A stored record that cannot be read: start from the beginning.
        qDebug().noquote() << m_log + QStringLiteral("resume lookup failed: ") + QString::fromUtf8(e.what());
        co_return;
    }
    if (!self || !HostedVideoRules::resumes(position))
        co_return;
    m_resume = position;
    if (m_pageReady)
        _applyResume();
}

void HostedVideoScreen::_applyResume()
{
    if (!HostedVideoRules::resumes(m_resume) || !m_view)
        return;
    m_view->runJavaScript(_resumeScript(m_resume));
}

void HostedVideoScreen::_runScript(const QString &script)
{
    if (m_view)
        m_view->runJavaScript(script);
}

void HostedVideoScreen::_blankPage()
{
    if (m_view)
        m_view->loadUrl(QUrl(QStringLiteral("about:blank")));
}

QCoro::Task<> HostedVideoScreen::_saveProgress()
{
    // Everything is read before the call, so a save started while the screen closes completes.
    if (!isTracked() || m_watched <= 0)
        return []() -> QCoro::Task<> { co_return; }();
    const qint64 total = m_knownDuration >= 1 ? m_knownDuration : arguments.durationSeconds;
    return VideoProgressService::save(*arguments.contentId, *arguments.packageId, arguments.subTopicId,
        arguments.title.isEmpty() ? std::nullopt : std::optional<QString>(arguments.title), total, m_watched);
}
