#pragma once

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <optional>

#include "app/screen/common/phone_routes.h"
#include "app/widget/kit/kit_icon.h"

class ClockTimer;
class WebView;

// A white icon without a ground, for the players' back arrow.
class HostedIconButton : public QAbstractButton
{
public:
    HostedIconButton(IconName icon, const QString &name, int side, QWidget *parent = nullptr);

    // White by default, over the player.
    void setInk(const QColor &ink);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    IconName m_icon;
    QColor m_ink = Qt::white;
};

// What the three hosted-video screens share: the web view playing a generated player page that
// reports its position through the bridge, the 10 s save on the app clock, the resume lookup
// applied once the page is ready, and the stored playback speed. Progress is kept only for a real
// lesson (both ids 1 or more) and never without a position the player reported. A page that cannot
// load its player (no connection, no name, a web page in the player's place) shows the failure with
// Retry over the whole screen, with a back arrow of its own; Retry loads the page again.
class HostedVideoScreen : public QWidget
{
    Q_OBJECT
public:
    const HostedVideoArguments arguments;

    bool isTracked() const;
    bool isPageReady() const { return m_pageReady; }
    bool isLoading() const { return m_loading; }
    bool isFailed() const { return m_failed; }
    bool hasWebView() const { return m_view != nullptr; }
    bool isTimerActive() const;
    qint64 watchedSeconds() const { return m_watched; }
    qint64 knownDuration() const { return m_knownDuration; }
    qint64 resumePosition() const { return m_resume; }
    double speed() const { return m_speed; }
    WebView *webView() const { return m_view; }

    // Saves the reported position (nothing when untracked or still 0).
    QCoro::Task<> _saveProgress();

signals:
    // Loading, readiness or the reported position changed.
    void stateChanged();

protected:
    HostedVideoScreen(HostedVideoArguments arguments, const QString &logName, QWidget *parent);

    // Creates the web view in area and loads the page, with the reach check, under the backend's
    // origin; false (nothing loaded, the failure shown) when the web module is missing.
    bool _createWebView(QWidget *area, const QString &html);
    void _startProgressTimer();
    void _stopProgressTimer();
    QCoro::Task<> _fetchResume();
    void _applyResume();
    void _blankPage();
    void _readSpeed();
    // The screen's own ground, with the title as its accessible name.
    void _dress(const QString &objectName, const QColor &ground);
    void _runScript(const QString &script);

    // The page finished loading (Vimeo, Bunny) or its player said it is ready (YouTube).
    virtual void _pageBecameReady();
    virtual QString _resumeScript(qint64 seconds) const = 0;
    virtual void _refresh() { }
    virtual void _onDebugMessage(const QString &text);
    // The failure's back arrow: leaves as the screen's own back does.
    virtual void _leave() = 0;

    void resizeEvent(QResizeEvent *event) override;
    // The page failed to load its player: loading ends and the failure shows.
    void _fail();
    // Retry: loading again, the page loaded anew (its readiness, resume and speed run again).
    void _retry();

    const QString m_log;
    WebView *m_view = nullptr;
    QPointer<QWidget> m_viewWidget;
    ClockTimer *m_progressTimer = nullptr;
    bool m_loading = true;
    bool m_pageReady = false;
    bool m_failed = false;
    qint64 m_watched = 0;
    qint64 m_knownDuration = 0;
    qint64 m_resume = 0;
    double m_speed = 1.0;

private:
    void _onProgress(const QString &text);
    void _showFailure();

    QPointer<QWidget> m_area;
    QString m_html;
    // The reach check answered during this load: the end of the load does not clear the failure.
    bool m_unreachable = false;
    QWidget *m_failure = nullptr;
};
