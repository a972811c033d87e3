/*
 * Shows a YouTube video in a 16:9 area with a title bar over it and a footer below, on top of the
 * base screen's loading, failure and resume handling. playerHtml fills in the page, whose script
 * reports "player-ready" and then its position once a second. That message, not the end of the
 * page load, makes the screen ready and, for a tracked lesson, begins the resume lookup and the
 * periodic save. Leaving restores portrait orientation, and the destructor makes a last save.
 */
#include "app/screen/videoscreen/videoscreen.h"

#include "app/screen/common/home_style.h"
#include "app/screen/videoscreen/hosted_video_rules.h"
#include "app/widget/hosted_player_pages.h"
#include "app/widget/kit/label.h"
#include "platform/navigation/navigator.h"
#include "platform/display/system_chrome.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// %1 becomes the video id and %2 the script's host through QString::arg, so a percent sign
// directly before a digit is a place marker here, while "100%;" is left alone. The callback
// onYouTubeIframeAPIReady is defined before the API script that calls it. The last script runs
// after that one has loaded or failed, so a missing YT there means the player could not be
// fetched. Positions and lengths are sent as whole seconds, such as "65,600".
const char kYoutubePage[] = R"HTML(<!DOCTYPE html>
<html>
<head>
<meta name="viewport" content="width=device-width, initial-scale=1.0">
<style>
* { margin: 0; padding: 0; }
html, body { width: 100%; height: 100%; background: #000; overflow: hidden; }
#phone-player, iframe { width: 100%; height: 100%; border: none; display: block; }
</style>
</head>
<body>
<div id="phone-player"></div>
<script>
var player = null;
function report() {
  if (!player || typeof player.getCurrentTime !== 'function') return;
  var position = Math.floor(Number(player.getCurrentTime()) || 0);
  var length = Math.floor(Number(player.getDuration()) || 0);
  window.desktopBridge.callHandler('DesktopProgress', position + ',' + length);
}
window.desktopSeek = function (seconds) {
  if (player && typeof player.seekTo === 'function') player.seekTo(Number(seconds) || 0, true);
};
function onYouTubeIframeAPIReady() {
  player = new YT.Player('phone-player', {
    width: '100%', height: '100%', videoId: '%1',
    playerVars: { autoplay: 1, playsinline: 1, rel: 0, modestbranding: 1, controls: 1, fs: 1 },
    events: { onReady: function () {
      window.desktopBridge.callHandler('DesktopDebug', 'player-ready');
      report();
      setInterval(report, 1000);
    } }
  });
}
</script>
<script src="https://%2/iframe_api"></script>
<script>
if (typeof YT === 'undefined') {
  try { window.desktopBridge.callHandler('DesktopDebug', 'unreachable:no player script'); } catch (e) {}
}
</script>
</body>
</html>
)HTML";

const QColor kFooter = QColor::fromRgb(0x11, 0x18, 0x27);

// The round play badge at the start of the footer.
class PlayBadge : public QWidget
{
public:
    explicit PlayBadge(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 28));
        painter.drawEllipse(rect());
        KitIcon(IconName::playCircle, true).paint(painter, QRectF(rect()), 24, Qt::white);
    }
};

class FooterIcon : public QWidget
{
public:
    explicit FooterIcon(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 20-pixel icon leaves one pixel free on each side of the 22-pixel widget, and alpha
        // 150 keeps it fainter than the title.
        KitIcon(IconName::lock, false).paint(painter, QRectF(rect()), 20, QColor(255, 255, 255, 150));
    }
};

} // namespace

QString YoutubeVideoScreen::playerHtml(const QString &id)
{
    // The id is 11 letters, digits, "_" or "-" (or empty): safe inside the script's quotes.
    return QString::fromUtf8(kYoutubePage).arg(id, QLatin1String(HostedPlayerPages::youtubeEmbedHost));
}

// The base class has taken over args by the time videoId is set, so the link is read from the
// arguments member. The top bar is built before _createWebView, because a failure there calls
// _refresh at once and that uses m_topBar.
YoutubeVideoScreen::YoutubeVideoScreen(HostedVideoArguments args, QWidget *parent)
    : HostedVideoScreen(std::move(args), QStringLiteral("YoutubeVideoScreen"), parent)
    , videoId(HostedVideoRules::youtubeId(arguments.link))
{
    _dress(QStringLiteral("YoutubeVideoScreen"), Qt::black);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_playerArea = new QWidget(this);
    m_playerArea->setObjectName(QStringLiteral("youtubePlayerArea"));
    column->addWidget(m_playerArea);

    // The bar is a child of the player area, beside the web view, and is placed by _layoutPlayer
    // so that it overlaps the video instead of taking room above it.
    m_topBar = new QWidget(m_playerArea);
    m_topBar->setObjectName(QStringLiteral("youtubeTopBar"));
    auto *bar = new QHBoxLayout(m_topBar);
    bar->setContentsMargins(4, 4, 12, 4);
    bar->setSpacing(4);
    auto *back = new HostedIconButton(IconName::arrowBack, QStringLiteral("Back"), 40, m_topBar);
    back->setObjectName(QStringLiteral("youtubeBack"));
    connect(back, &QAbstractButton::clicked, this, [this] { _back(); });
    bar->addWidget(back);
    auto *barTitle = new KitLabel(arguments.title, homeFont(600, Qt::white, 15), m_topBar);
    barTitle->setMaxLines(1);
    barTitle->setElideMode(Qt::ElideRight);
    bar->addWidget(barTitle, 1);

    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("youtubeFooter"));
    footer->setAutoFillBackground(true);
    QPalette footerPalette = footer->palette();
    footerPalette.setColor(QPalette::Window, kFooter);
    footer->setPalette(footerPalette);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    row->addWidget(new PlayBadge(footer), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = new KitLabel(arguments.title, homeFont(700, Qt::white, 15), footer);
    title->setObjectName(QStringLiteral("youtubeTitle"));
    title->setMaxLines(2);
    texts->addWidget(title);
    auto *note = new KitLabel(isTracked() ? QStringLiteral("Progress is saved automatically")
                                          : QStringLiteral("Recorded video class"),
        homeFont(500, QColor(255, 255, 255, 170), 12), footer);
    note->setObjectName(QStringLiteral("youtubeNote"));
    texts->addWidget(note);
    row->addLayout(texts, 1);
    row->addWidget(new FooterIcon(footer), 0, Qt::AlignVCenter);
    column->addWidget(footer);
    column->addStretch(1);

    // The view is created after the bar and would therefore lie over it; lower() puts it beneath.
    // When creation fails there is no view to move.
    if (_createWebView(m_playerArea, playerHtml(videoId)))
        m_viewWidget->lower();
    _layoutPlayer();
}

// The timer stops first so that it cannot add another save to the final one. A destructor cannot
// await, so the returned task is not waited for; _saveProgress has read the fields it needs before
// they are destroyed. The orientation is reset here as well as in _back, for a screen that is
// closed in another way.
YoutubeVideoScreen::~YoutubeVideoScreen()
{
    _stopProgressTimer();
    _saveProgress();
    SystemChrome::setPreferredOrientations(SystemChrome::portrait);
}

void YoutubeVideoScreen::resizeEvent(QResizeEvent *event)
{
    HostedVideoScreen::resizeEvent(event);
    _layoutPlayer();
}

void YoutubeVideoScreen::_layoutPlayer()
{
    // Multiplying before dividing keeps the integer result useful: a width of 390 gives 3510 / 16
    // = 219, whereas 9 / 16 alone would be 0.
    const int height = width() * 9 / 16;
    m_playerArea->setFixedHeight(height);
    if (m_viewWidget)
        m_viewWidget->setGeometry(0, 0, width(), height);
    // The height of 48 is the 40-pixel back button plus the bar's margins of 4 above and below.
    m_topBar->setGeometry(0, 0, width(), 48);
    m_topBar->raise();
}

void YoutubeVideoScreen::_refresh()
{
    // The failure page brings its own back arrow; the bar under it stays out of Tab's way.
    m_topBar->setVisible(!isFailed());
}

void YoutubeVideoScreen::_pageBecameReady()
{
    // The main page has loaded; readiness is the player's own message.
}

void YoutubeVideoScreen::_onDebugMessage(const QString &text)
{
    HostedVideoScreen::_onDebugMessage(text);
    // A repeated message is ignored while the page is ready. _retry clears m_pageReady, so the
    // message of a reloaded page passes again.
    if (text != QLatin1String("player-ready") || m_pageReady)
        return;
    // The base version is named explicitly, since this class's own override does nothing. It sets
    // m_pageReady before the lookup starts, so _fetchResume can seek as soon as it has a position.
    HostedVideoScreen::_pageBecameReady();
    if (isTracked()) {
        _fetchResume();
        _startProgressTimer();
    }
}

QString YoutubeVideoScreen::_resumeScript(qint64 seconds) const
{
    // The typeof test makes the call harmless on a page without the seek function. For 95 seconds
    // the script ends in window.desktopSeek(95).
    return QStringLiteral("if (typeof window.desktopSeek === 'function') window.desktopSeek(%1);").arg(seconds);
}

void YoutubeVideoScreen::_leave()
{
    _back();
}

void YoutubeVideoScreen::_back()
{
    // Portrait is requested before navigating, so the page being returned to does not have to wait
    // for this screen's destructor to do it.
    SystemChrome::setPreferredOrientations(SystemChrome::portrait);
    if (Navigator *navigator = Navigator::instance())
        navigator->back();
}
