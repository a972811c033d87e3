/*
 * Shows one Vimeo video in an embedded web view with a spinner and a back button laid over it. The
 * constructor loads a page built around the id cut from the link and, for a tracked lesson, starts
 * the progress timer and the resume fetch. Speed and resume position reach the player as scripts
 * that wait for its ready promise. Layout goes through _refresh, which does nothing until the
 * overlays exist.
 */
#include "app/screen/videoscreen/vimeo_player.h"

#include "app/widget/hosted_player_pages.h"
#include "app/widget/kit/spinner.h"
#include "platform/navigation/navigator.h"
#include "platform/display/system_chrome.h"

#include <QRegularExpression>

QString VimeoVideoScreen::vimeoId(const QString &link)
{
    // "player.vimeo.com/video/123?h=9" gives "123": the lazy group skips "video/" and the capture
    // stops at the first non-digit.
    static const QRegularExpression digits(QStringLiteral("vimeo\\.com/(?:[^0-9]*?)(\\d+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = digits.match(link);
    // A bare id such as "123" has no host to match and passes through unchanged.
    return match.hasMatch() ? match.captured(1) : link;
}

QString VimeoVideoScreen::playerHtml(const QString &link)
{
    // The page always embeds Vimeo's own https player; the id only names the video there.
    return HostedPlayerPages::_buildVimeoHtml(QStringLiteral("https://") + QLatin1String(HostedPlayerPages::vimeoPlayerHost)
        + QStringLiteral("/video/") + QString::fromLatin1(QUrl::toPercentEncoding(vimeoId(link))));
}

VimeoVideoScreen::VimeoVideoScreen(HostedVideoArguments args, QWidget *parent)
    : HostedVideoScreen(std::move(args), QStringLiteral("VimeoVideoScreen"), parent)
{
    _dress(QStringLiteral("VimeoVideoScreen"), Qt::black);

    _readSpeed();
    _createWebView(this, playerHtml(arguments.link));
    if (isTracked()) {
        _startProgressTimer();
        _fetchResume();
    }
    SystemChrome::setPreferredOrientations(SystemChrome::landscape);

    m_spinner = new Spinner(Qt::white, 4, 40, this);
    m_spinner->setObjectName(QStringLiteral("vimeoSpinner"));
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *back = new HostedIconButton(IconName::arrowBack, QStringLiteral("Back"), 44, this);
    back->setObjectName(QStringLiteral("vimeoBack"));
    connect(back, &QAbstractButton::clicked, this, [this] { _leave(); });
    // Set after m_spinner: _refresh takes a non-null m_back as the sign that both overlays exist
    // and uses the spinner unchecked.
    m_back = back;
    _refresh();
}

VimeoVideoScreen::~VimeoVideoScreen()
{
    _stopProgressTimer();
    _blankPage();
    SystemChrome::setPreferredOrientations(SystemChrome::portrait);
}

void VimeoVideoScreen::resizeEvent(QResizeEvent *event)
{
    HostedVideoScreen::resizeEvent(event);
    _refresh();
}

void VimeoVideoScreen::_refresh()
{
    if (!m_back)
        return;
    if (m_viewWidget)
        m_viewWidget->setGeometry(rect());
    // Centred: a 40 px spinner on an 800 px wide screen starts at x = 380.
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    m_spinner->setVisible(m_loading);
    m_spinner->raise();
    m_back->setVisible(!isFailed()); // the failure page brings its own
    m_back->move(8, 8);
    // Raised last, so the button stays above both the player and the spinner.
    m_back->raise();
}

void VimeoVideoScreen::_leave()
{
    if (Navigator *navigator = Navigator::instance())
        navigator->back();
}

void VimeoVideoScreen::_pageBecameReady()
{
    HostedVideoScreen::_pageBecameReady();
    if (m_speed != 1.0) {
        // A speed of 1.5 is sent as setPlaybackRate(1.5). The typeof test covers a page without a
        // player object, and the catch swallows a refused rate.
        _runScript(QStringLiteral("if (typeof player !== 'undefined' && player) {"
                                  " player.ready().then(function () { return player.setPlaybackRate(%1); })"
                                  ".catch(function () {}); }")
                       .arg(m_speed));
    }
}

QString VimeoVideoScreen::_resumeScript(qint64 seconds) const
{
    return QStringLiteral("if (typeof player !== 'undefined' && player) {"
                          " player.ready().then(function () { return player.setCurrentTime(%1); })"
                          ".catch(function () {}); }")
        .arg(seconds);
}
