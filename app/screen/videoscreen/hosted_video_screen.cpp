/*
 * Runs a player page inside a web view and turns what happens there into loading, ready and failed
 * states that a concrete screen draws. _createWebView wires the callbacks before it loads the
 * page; they lead either to _pageBecameReady, which applies the resume position, or to _fail,
 * which covers the screen until _retry resets the flags and loads the same page again. Script
 * messages feed m_watched and m_knownDuration, and the save timer hands these two to
 * _saveProgress. The derived screen calls _createWebView and decides when the resume lookup and
 * the timer start.
 */
#include "app/screen/videoscreen/hosted_video_screen.h"

#include "app/screen/videoscreen/hosted_video_rules.h"
#include "app/services/video_progress_service.h"
#include "app/theme/app_color.h"
#include "app/widget/hosted_player_pages.h"
#include "app/widget/load_failed_state.h"
#include "platform/async/clock.h"
#include "platform/display/plain_tool_tip.h"
#include "platform/storage/preferences.h"
#include "platform/web/web_module.h"
#include "platform/web/web_view.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

// The button has no text, so the name serves both screen readers and the tooltip.
HostedIconButton::HostedIconButton(IconName icon, const QString &name, int side, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
{
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(name);
    setPlainToolTip(this, name);
}

void HostedIconButton::setInk(const QColor &ink)
{
    m_ink = ink;
    update();
}

void HostedIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // The icon takes 0.6 of the shorter side: a 44-pixel button gets a 26.4-pixel icon, and the
    // margin around it still takes clicks.
    KitIcon(m_icon, true).paint(painter, box, std::min(box.width(), box.height()) * 0.6, m_ink);
}

// args is moved into arguments, the first member, so the later initializers read the member and
// not the moved-from parameter. durationSeconds serves as the length until the player reports one.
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
    // Area and page are stored before anything can fail, so that _retry can call this method again
    // when the web module did not load.
    m_area = area;
    m_html = html;
    QString error;
    if (!WebModule::load(&error)) {
        qDebug().noquote() << m_log + QStringLiteral("web module unavailable: ") + error;
        // This can run inside a derived constructor, and _fail calls the virtual _refresh.
        // Whatever that override touches must exist before _createWebView is called.
        _fail();
        return false;
    }
    m_view = WebModule::createView(area);
    m_viewWidget = m_view->widget();
    m_viewWidget->setObjectName(QStringLiteral("hostedPlayerView"));
    // The callbacks belong to the view and hold only a guarded pointer: once the screen is
    // destroyed it reads as null and they return without touching a member.
    QPointer<HostedVideoScreen> self(this);
    m_view->addScriptMessageHandler(QStringLiteral("DesktopProgress"), [self](const QString &argument) {
        if (self)
            self->_onProgress(argument);
    });
    m_view->addScriptMessageHandler(QStringLiteral("DesktopDebug"), [self](const QString &argument) {
        if (!self)
            return;
        // Reachability reports are taken out here, before the virtual _onDebugMessage, so an
        // override does not get to see them.
        if (HostedPlayerPages::isUnreachableReport(argument)) {
            qDebug().noquote() << self->m_log + argument;
            self->m_unreachable = true;
            self->_fail();
            return;
        }
        self->_onDebugMessage(argument);
    });
    m_view->onLoadStop = [self](const QUrl &url) {
        // The blank page a closing screen loads is no player.
        if (!self || url.scheme() == QLatin1String("about"))
            return;
        if (self->m_unreachable) {
            self->_fail();
            return;
        }
        // Once m_pageReady is set, further load stops are ignored until _retry clears it;
        // otherwise the resume seek would be repeated in the middle of playback.
        if (!self->m_pageReady)
            self->_pageBecameReady();
    };
    m_view->onLoadError = [self](const WebView::LoadError &loadError) {
        if (!self)
            return;
        // An error that does not say which frame it concerns counts as one of the main frame. A
        // failing subframe is only logged and leaves the player in place.
        const bool mainFrame = loadError.mainFrame.value_or(true);
        qDebug().noquote() << self->m_log + QStringLiteral("web error main=")
                + (mainFrame ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" type=")
                + loadError.type + QStringLiteral(" desc=") + loadError.description;
        if (mainFrame)
            self->_fail();
    };
    // Loading comes last, with all handlers in place, so that an early message or error is not
    // missed.
    m_view->loadHtml(HostedPlayerPages::withReachCheck(m_html), HostedPlayerPages::pageBaseUrl());
    return true;
}

void HostedVideoScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_failure)
        m_failure->setGeometry(rect());
}

// The flags change before _refresh and stateChanged, because overrides and listeners read them,
// for example through isFailed().
void HostedVideoScreen::_fail()
{
    m_loading = false;
    m_failed = true;
    _showFailure();
    _refresh();
    emit stateChanged();
}

void HostedVideoScreen::_showFailure()
{
    if (!m_failure) {
        // The screen's failure as a page of the phone's own: its ground, a back arrow and the failure
        // with Retry; the player under it is hidden, so Tab and a reader meet only these.
        m_failure = new QWidget(this);
        m_failure->setObjectName(QStringLiteral("hostedPlayerFailure"));
        m_failure->setAutoFillBackground(true);
        auto *column = new QVBoxLayout(m_failure);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(0);
        auto *top = new QHBoxLayout;
        auto *back = new HostedIconButton(IconName::arrowBack, QStringLiteral("Back"), 44, m_failure);
        back->setObjectName(QStringLiteral("hostedFailureBack"));
        connect(back, &QAbstractButton::clicked, this, [this] { _leave(); });
        top->addWidget(back);
        top->addStretch(1);
        column->addLayout(top);
        column->addStretch(1);
        auto *state = new LoadFailedState(QStringLiteral("Unable to load this video"),
            QStringLiteral("Please check your internet connection and try again."),
            afterClick(this, [this] { _retry(); }), m_failure);
        state->setMaximumWidth(460);
        column->addWidget(state, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    // The theme may have changed since the last failure.
    QPalette palette;
    palette.setColor(QPalette::Window, AppColor::screenBackground(this));
    m_failure->setPalette(palette);
    if (auto *back = m_failure->findChild<HostedIconButton *>())
        back->setInk(AppColor::textPrimaryColor(this));
    if (m_viewWidget)
        m_viewWidget->hide();
    m_failure->setGeometry(rect());
    m_failure->show();
    m_failure->raise();
}

// The flags return to their starting values before the load, since the view's callbacks test them.
// An existing view gets the kept page again; without one, as after a missing web module, creation
// is tried anew in the stored area. m_resume and m_watched are kept, so the new page can seek to a
// position looked up earlier.
void HostedVideoScreen::_retry()
{
    m_failed = false;
    m_unreachable = false;
    m_loading = true;
    m_pageReady = false;
    if (m_failure)
        m_failure->hide();
    if (m_view) {
        m_viewWidget->show();
        m_view->loadHtml(HostedPlayerPages::withReachCheck(m_html), HostedPlayerPages::pageBaseUrl());
    } else if (m_area) {
        _createWebView(m_area, m_html);
    }
    _refresh();
    emit stateChanged();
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
    // A report without a position keeps the last one, and a negative position becomes 0. A length
    // below 1 does not replace the known one: watched 5 with total 0 gives m_watched 5 and leaves
    // a known 600 as it is.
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
    // The screen may have been destroyed during the co_await, so self is tested before m_resume is
    // written.
    if (!self || !HostedVideoRules::resumes(position))
        co_return;
    m_resume = position;
    // Lookup and page can finish in either order. If the page was first, the seek happens here; if
    // not, _pageBecameReady finds m_resume already set and does it.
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

// Not a coroutine itself: it returns the service's task, or one that ends at once when there is
// nothing to save, so a caller can treat both alike. The isTracked test also has to come before
// contentId and packageId are dereferenced.
QCoro::Task<> HostedVideoScreen::_saveProgress()
{
    // Everything is read before the call, so a save started while the screen closes completes.
    if (!isTracked() || m_watched <= 0)
        return []() -> QCoro::Task<> { co_return; }();
    const qint64 total = m_knownDuration >= 1 ? m_knownDuration : arguments.durationSeconds;
    return VideoProgressService::save(*arguments.contentId, *arguments.packageId, arguments.subTopicId,
        arguments.title.isEmpty() ? std::nullopt : std::optional<QString>(arguments.title), total, m_watched);
}
