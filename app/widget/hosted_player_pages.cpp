/*
 * Turns a video address into a complete page as text and reads back what the page's script
 * reports. A builder first gets the provider's id or player address out of the input, encodes it
 * for a URL path where it is a single piece, escapes it for an HTML attribute and fills a template
 * with it. YouTube shares the generic page, which has no reporting script, while the Vimeo and
 * Bunny pages carry scripts that call the bridge. withScript and withReachCheck extend a finished
 * page, so they come after a builder. Nothing is kept between calls, and only the Bunny page
 * differs from one call to the next, by the clock.
 */
#include "app/widget/hosted_player_pages.h"

#include "platform/async/clock.h"
#include "platform/json/json.h"

#include <QStringList>

#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>
#include <optional>

#ifndef KESTOVAR_BACKEND_HOST
// A build may define its own value. It must be a string literal holding a bare host, because
// pageBaseUrl puts the scheme before it and a slash after it.
#define KESTOVAR_BACKEND_HOST "api.kestovar.example"
#endif

namespace {

// Encodes everything but letters, digits, "-", ".", "_" and "~", so the text stays one piece of a
// path: "a/b?c" becomes "a%2Fb%3Fc" and cannot start a new piece or a query.
QString percentEncoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The path split at "/", without the empty piece before a leading slash.
QStringList pathSegments(const QUrl &url)
{
    // Decoded before the split, so the pieces are plain text and have to be encoded again when
    // they go into a new address.
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    // Splitting an empty string would give one empty piece, so "" and "/" return an empty list
    // here and callers can test isEmpty(). A trailing slash still leaves an empty last piece:
    // "/embed/" gives "embed" and "".
    if (path.isEmpty())
        return {};
    return path.split(QLatin1Char('/'));
}

// A decimal number as the page writes it; "NaN" and "Infinity" parse (to values that are not finite).
std::optional<double> parseDecimal(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Kept apart from "no number": parseProgress drops the whole message for a value that is not
    // finite, but only the one field for text that does not parse.
    if (trimmed == QLatin1String("NaN"))
        return std::nan("");
    if (trimmed == QLatin1String("Infinity") || trimmed == QLatin1String("+Infinity"))
        return HUGE_VAL;
    if (trimmed == QLatin1String("-Infinity"))
        return -HUGE_VAL;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Rounds to the nearest second, halves away from zero: 12.5 gives 13. The value must not be NaN,
// which clamp lets through; parseProgress rules that out first.
qint64 wholeSeconds(double value)
{
    // The clamp comes before the cast because converting a double outside the range of qint64 is
    // undefined behaviour.
    return static_cast<qint64>(std::round(std::clamp(value, -1e12, 1e12)));
}

// None for an address that strict parsing refuses, the empty one included. Each caller picks its
// own fallback: no id for YouTube, the address itself for Vimeo and Bunny.
std::optional<QUrl> parsed(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// The one place marker takes an address already escaped for a double-quoted attribute.
// QString::arg reads a percent sign followed by a digit as a marker, so the "100%;" in the styles
// stays as it is, but a percent sign before a digit must not be added to any of these templates.
const char kGenericPage[] = R"HTML(<!DOCTYPE html>
<html>
<head>
<meta name="viewport" content="width=device-width, initial-scale=1.0">
<style>
html, body { margin:0; padding:0; width:100%; height:100%; overflow:hidden; background:#000; }
iframe, video { position:fixed; inset:0; width:100%; height:100%; border:0; background:#000; }
</style>
</head>
<body>
<iframe src="%1" allow="autoplay; encrypted-media; fullscreen; picture-in-picture" allowfullscreen></iframe>
</body>
</html>
)HTML";

// Reads the frame's address from the page when none is given; a fetch that cannot be made at all
// rejects, an answer of any kind (opaque in no-cors) resolves.
const char kReachScript[] = R"JS(
(function () {
  var address = %1;
  if (!address) {
    var frame = document.getElementById('desktop-player') || document.querySelector('iframe');
    address = frame ? frame.src : '';
  }
  if (!address || typeof fetch !== 'function') return;
  // A page being left (a reload, Retry) cancels the fetch: that is no word about the network.
  var leaving = false;
  window.addEventListener('beforeunload', function () { leaving = true; });
  window.addEventListener('pagehide', function () { leaving = true; });
  fetch(address, { method: 'HEAD', mode: 'no-cors', cache: 'no-store', credentials: 'omit' })
    .catch(function (error) {
      if (leaving) return;
      try { window.desktopBridge.callHandler('DesktopDebug',
        'unreachable:' + (error && error.message ? error.message : error)); } catch (e) {}
    });
})();
)JS";

// Goes in whole, style element included, as the first marker of the Vimeo and Bunny pages.
const char kFrameStyle[] = R"CSS(<style>
* { margin: 0; padding: 0; box-sizing: border-box; }
html, body { width: 100%; height: 100%; background: #000; overflow: hidden; }
iframe { width: 100%; height: 100%; border: none; display: block; }
</style>)CSS";

// Markers: the shared style, the player host (used for the frame and for the script), the id. The
// check for a missing player script has a script element of its own ahead of the main one: without
// the library the main script throws at its first line, and the report has gone out by then. At
// the end the duration is asked for first, so a video of 125.7 seconds sends "125,125" before
// "DesktopEnded"; if that question fails, the end is still reported.
const char kVimeoPage[] = R"HTML(<!DOCTYPE html>
<html>
<head>
%1
</head>
<body>
<iframe id="desktop-player" src="https://%2/video/%3?autoplay=1&muted=0&title=0&byline=0&portrait=0&dnt=1" allow="autoplay; fullscreen; picture-in-picture" allowfullscreen></iframe>
<script src="https://%2/api/player.js"></script>
<script>
if (typeof Vimeo === 'undefined') {
  try { window.desktopBridge.callHandler('DesktopDebug', 'unreachable:no player script'); } catch (e) {}
}
</script>
<script>
var player = new Vimeo.Player(document.getElementById('desktop-player'));
window.desktopSeek = function (seconds) {
  var position = Number(seconds);
  if (isNaN(position)) position = 0;
  player.ready().then(function () {
    return player.setCurrentTime(position);
  }).catch(function () {});
};
window.desktopStart = function () {
  player.ready().then(function () {
    return player.setMuted(false).then(function () { return player.play(); });
  }).catch(function () {});
};
player.ready().then(function () {
  player.setMuted(false).catch(function () {});
  player.setVolume(1).catch(function () {});
  player.play().catch(function (error) {
    window.desktopBridge.callHandler('DesktopDebug', 'play-blocked:' + (error && error.message ? error.message : error));
  });
});
player.on('timeupdate', function (data) {
  window.desktopBridge.callHandler('DesktopProgress', Math.floor(data.seconds) + ',' + Math.floor(data.duration));
});
player.on('ended', function () {
  player.getDuration().then(function (duration) {
    var whole = Math.floor(duration);
    window.desktopBridge.callHandler('DesktopProgress', whole + ',' + whole);
    window.desktopBridge.callHandler('DesktopEnded', 'ended');
  }, function () {
    window.desktopBridge.callHandler('DesktopEnded', 'ended');
  });
});
</script>
</body>
</html>
)HTML";

// Talks to the frame two ways: through the playerjs library and by raw messages, registered at
// once, after 1 and after 3 seconds and polled every 3. Both can report the same moment, so
// endedSent lets the end through once per page load. The last second counts as the end: with a
// duration of 100, position 99 sends "99,100", then "100,100" and "DesktopEnded". Waiting for the
// library takes up to 60 retries of 250 ms, about 15 seconds. A seek made before the player is
// ready is repeated later only when it is beyond 10 seconds.
const char kBunnyPage[] = R"HTML(<!DOCTYPE html>
<html>
<head>
<meta name="viewport" content="width=device-width, initial-scale=1.0">
%1
<script src="https://%2/playerjs/playerjs-latest.min.js"></script>
<script>
var desktopPlayer = null;
var desktopReady = false;
var pendingSeek = 0;
var lastDuration = 0;
var endedSent = false;
var playerHeard = false;

function debugBridge(message) {
  try { window.desktopBridge.callHandler('DesktopDebug', String(message)); } catch (e) {}
}

function numberOrZero(value) {
  var number = Number(value);
  return isFinite(number) ? number : 0;
}

function normalize(value) {
  if (typeof value === 'string') {
    try { return JSON.parse(value); } catch (e) { return {}; }
  }
  return value || {};
}

function postProgress(seconds, duration) {
  var position = Math.floor(numberOrZero(seconds));
  var length = Math.floor(numberOrZero(duration));
  if (length > 0) lastDuration = length;
  window.desktopBridge.callHandler('DesktopProgress', position + ',' + length);
  if (lastDuration > 0 && position >= lastDuration - 1) postEnded(lastDuration);
}

function postEnded(duration) {
  if (endedSent) return;
  endedSent = true;
  var length = Math.floor(numberOrZero(duration));
  if (length > 0) window.desktopBridge.callHandler('DesktopProgress', length + ',' + length);
  window.desktopBridge.callHandler('DesktopEnded', 'ended');
}

window.desktopSeek = function (seconds) {
  pendingSeek = numberOrZero(seconds);
  try {
    if (desktopReady && desktopPlayer && typeof desktopPlayer.setCurrentTime === 'function') {
      desktopPlayer.setCurrentTime(pendingSeek);
    } else {
      sendPlayerMessage('setCurrentTime', pendingSeek);
    }
  } catch (e) {}
};

window.desktopStart = function () {
  if (desktopPlayer && typeof desktopPlayer.play === 'function') {
    try { desktopPlayer.play(); return; } catch (e) {}
  }
  try { sendPlayerMessage('play'); } catch (e) {}
};

function sendPlayerMessage(method, value, listener) {
  var frame = document.getElementById('desktop-player');
  if (!frame || !frame.contentWindow) return;
  var message = { context: 'player.js', version: '0.0.11', method: method };
  if (value !== undefined) message.value = value;
  if (listener) message.listener = listener;
  var text = JSON.stringify(message);
  // Only to the player we embedded: a frame that navigated elsewhere gets nothing.
  var origin = null;
  try { origin = new URL(frame.src).origin; } catch (e) { origin = null; }
  if (!origin || origin === 'null') return;
  frame.contentWindow.postMessage(text, origin);
}

function registerRawListeners() {
  sendPlayerMessage('addEventListener', 'timeupdate', 'desktop-timeupdate');
  sendPlayerMessage('addEventListener', 'ended', 'desktop-ended');
  sendPlayerMessage('getDuration', undefined, 'desktop-duration');
  if (pendingSeek > 10) sendPlayerMessage('setCurrentTime', pendingSeek);
}

function pollRawPlayer() {
  sendPlayerMessage('getCurrentTime', undefined, 'desktop-current-time');
  sendPlayerMessage('getDuration', undefined, 'desktop-duration');
}

function attachPlayer(retry) {
  var frame = document.getElementById('desktop-player');
  if (!frame || typeof playerjs === 'undefined') {
    if (retry < 60) setTimeout(function () { attachPlayer(retry + 1); }, 250);
    // No player script and not a word from the frame: something else answered in the player's place.
    else if (!playerHeard) debugBridge('unreachable:no player');
    return;
  }
  registerRawListeners();
  setTimeout(registerRawListeners, 1000);
  setTimeout(registerRawListeners, 3000);
  setInterval(pollRawPlayer, 3000);
  desktopPlayer = new playerjs.Player(frame);
  desktopPlayer.on('ready', function () {
    desktopReady = true;
    debugBridge('player-ready');
    if (typeof desktopPlayer.getDuration === 'function') {
      desktopPlayer.getDuration(function (duration) {
        if (numberOrZero(duration) > 0) postProgress(0, duration);
      });
    }
    if (pendingSeek > 10 && typeof desktopPlayer.setCurrentTime === 'function') {
      desktopPlayer.setCurrentTime(pendingSeek);
    }
    try {
      desktopPlayer.play();
    } catch (error) {
      window.desktopBridge.callHandler('DesktopDebug', 'play-blocked:' + (error && error.message ? error.message : error));
    }
    desktopPlayer.on('timeupdate', function (data) {
      data = normalize(data);
      postProgress(data.seconds || data.currentTime || data.time, data.duration || lastDuration);
    });
    desktopPlayer.on('ended', function (data) {
      data = normalize(data);
      postEnded(data.duration || lastDuration);
    });
  });
}

window.addEventListener('message', function (event) {
  var frame = document.getElementById('desktop-player');
  if (!frame || event.source !== frame.contentWindow) return;
  var expected = null;
  try { expected = new URL(frame.src).origin; } catch (e) { expected = null; }
  if (!expected || event.origin !== expected) return;
  playerHeard = true;
  var message = event.data;
  if (typeof message === 'string') {
    try { message = JSON.parse(message); } catch (e) {}
  }
  if (!message || typeof message !== 'object') return;
  var payload = message.value !== undefined ? message.value
    : (message.data && typeof message.data === 'object' ? message.data : message);
  payload = normalize(payload);
  var eventName = message.event || message.method || message.name || message.type || payload.event;
  var listener = message.listener || '';
  if (listener === 'desktop-duration') {
    lastDuration = numberOrZero(payload);
    return;
  }
  if (listener === 'desktop-current-time') {
    postProgress(payload, lastDuration);
    return;
  }
  if (listener === 'desktop-timeupdate' || eventName === 'timeupdate') {
    postProgress(payload.seconds || payload.currentTime || payload.time, payload.duration || lastDuration);
    return;
  }
  if (listener === 'desktop-ended' || eventName === 'ended' || eventName === 'stop') {
    postEnded(payload.duration || lastDuration);
  }
});

window.addEventListener('load', function () { attachPlayer(0); });
</script>
</head>
<body>
<iframe id="desktop-player" src="%3" allow="autoplay; fullscreen; encrypted-media" allowfullscreen frameborder="0"></iframe>
</body>
</html>
)HTML";

} // namespace

// Only the host is lowercased, so the domain must be passed in lower case and without a leading
// dot.
bool HostedPlayerPages::hostIsOrUnder(const QString &host, const QString &domain)
{
    const QString lower = host.toLower();
    return lower == domain || lower.endsWith(QLatin1Char('.') + domain);
}

QString HostedPlayerPages::_htmlAttr(const QString &text)
{
    QString escaped = text;
    // The ampersand must go first. Done later, it would escape the ampersands the other
    // replacements bring in, and a quote would end up as "&amp;quot;".
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    escaped.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return escaped;
}

// The browser undoes the escaping when it reads the attribute, so the frame asks for exactly the
// address given here.
QString HostedPlayerPages::_buildGenericHtml(const QString &address)
{
    return QString::fromUtf8(kGenericPage).arg(_htmlAttr(address));
}

// Tries three forms in turn: the first path piece on the short host, the "v" parameter, the piece
// after "embed". So "/watch?v=abc" and "/embed/abc" both give "abc", and "v" wins where both are
// present. An empty result means no id was found.
QString HostedPlayerPages::_extractYoutubeId(const QString &address)
{
    const auto url = parsed(address);
    if (!url)
        return {};
    const QStringList segments = pathSegments(*url);
    if (hostIsOrUnder(url->host(), QLatin1String(youtubeShortHost)))
        return segments.isEmpty() ? QString() : segments.first();
    const QString v = QUrlQuery(*url).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
    if (!v.isEmpty())
        return v;
    const qsizetype embed = segments.indexOf(QStringLiteral("embed"));
    // Guards an address ending in "/embed", which has no piece after it.
    if (embed >= 0 && embed + 1 < segments.size())
        return segments.at(embed + 1);
    return {};
}

// With an id the address is rebuilt from that alone, so other parameters of the original, such as
// a start time, are not carried over. Without one the address is embedded as it stands.
QString HostedPlayerPages::_buildYoutubeHtml(const QString &address)
{
    const QString id = _extractYoutubeId(address);
    QString embedded = address;
    if (!id.isEmpty()) {
        embedded = QStringLiteral("https://") + QLatin1String(youtubeEmbedHost) + QStringLiteral("/embed/")
            + percentEncoded(id) + QStringLiteral("?autoplay=1&rel=0&modestbranding=1&enablejsapi=1&playsinline=1");
    }
    return _buildGenericHtml(embedded);
}

// Takes the piece after "video", else the last piece made of digits only, else returns the whole
// input. "/video/123" and "/channels/name/123" both give "123", and so does "/123/abcdef", as its
// last piece is not a number.
QString HostedPlayerPages::_extractVimeoId(const QString &address)
{
    const auto url = parsed(address);
    if (!url)
        return address;
    QStringList segments;
    // Blank pieces are dropped first, so a doubled slash, as in "/video//123", does not put an
    // empty piece where the id is expected.
    for (const QString &segment : pathSegments(*url)) {
        if (!segment.trimmed().isEmpty())
            segments.append(segment);
    }
    const qsizetype video = segments.indexOf(QStringLiteral("video"));
    if (video >= 0 && video + 1 < segments.size())
        return segments.at(video + 1);
    // Searched from the end, so a number nearer the end of the path wins over an earlier one.
    for (qsizetype i = segments.size() - 1; i >= 0; --i) {
        const QString &segment = segments.at(i);
        // Compares with '0' to '9' because QChar::isDigit would also accept the digits of other
        // scripts.
        if (!segment.isEmpty()
            && std::all_of(segment.begin(), segment.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return segment;
    }
    return address;
}

QString HostedPlayerPages::_buildVimeoHtml(const QString &address)
{
    const QString id = _htmlAttr(percentEncoded(_extractVimeoId(address)));
    // Giving all the values to one arg call fills the markers in a single pass. In chained calls a
    // "%2F" inside the id could be taken for marker 2.
    return QString::fromUtf8(kVimeoPage).arg(QString::fromUtf8(kFrameStyle), QLatin1String(vimeoPlayerHost), id);
}

// Rewrites a "/play/library/video" address of the player host to the embed host: "/play/12/ab"
// becomes "/embed/12/ab" with a fixed set of parameters, and the original query is left out. Any
// other address comes back unchanged, with its own parameters. The rewritten one has autoplay off;
// the page's script calls play() once the player is ready.
QString HostedPlayerPages::_bunnyPlayerUrl(const QString &address)
{
    const auto url = parsed(address);
    if (!url || url->host().toLower() != QLatin1String(bunnyPlayerHost))
        return address;
    const QStringList segments = pathSegments(*url);
    // The size is tested first, which makes first(), at(1) and at(2) valid below. Pieces after the
    // third are ignored.
    if (segments.size() < 3 || segments.first().toLower() != QLatin1String("play"))
        return address;
    return QStringLiteral("https://") + QLatin1String(bunnyEmbedHost) + QStringLiteral("/embed/")
        + percentEncoded(segments.at(1)) + QLatin1Char('/') + percentEncoded(segments.at(2))
        + QStringLiteral("?autoplay=false&loop=false&muted=false&preload=true&responsive=true&playsinline=true");
}

QString HostedPlayerPages::_cacheSafeBunnyUrl(const QString &address)
{
    const QString url = _bunnyPlayerUrl(address);
    // A rewritten address already has a query and gets "&"; one passed through without a query
    // gets "?".
    return url + (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?'))
        + QStringLiteral("desktop_session=") + QString::number(Clock::instance().nowMs());
}

// The address carries the current time, so two calls for the same video give different pages:
// compare addresses, not HTML, to tell whether the video changed.
QString HostedPlayerPages::_buildBunnyHtml(const QString &address)
{
    return QString::fromUtf8(kBunnyPage)
        .arg(QString::fromUtf8(kFrameStyle), QLatin1String(bunnyAssetHost), _htmlAttr(_cacheSafeBunnyUrl(address)));
}

QUrl HostedPlayerPages::pageBaseUrl()
{
    return QUrl(QStringLiteral("https://") + QStringLiteral(KESTOVAR_BACKEND_HOST) + QLatin1Char('/'));
}

// Each script goes right before the closing body tag, so scripts added one after another run in
// that order, after the page's own elements exist. The text goes in unescaped and must not contain
// a closing script tag.
QString HostedPlayerPages::withScript(const QString &html, const QString &script)
{
    QString page = html;
    const QString tag = QStringLiteral("<script>\n") + script + QStringLiteral("\n</script>\n");
    // The last match is used, since the same text could also occur earlier, inside a script. A
    // page without the tag gets the script appended.
    const qsizetype end = page.lastIndexOf(QLatin1String("</body>"));
    if (end < 0)
        return page + tag;
    return page.insert(end, tag);
}

// With no address given the literal is an empty string, which the script takes as the sign to look
// up the player frame. That lookup works because withScript places the script after the frame in
// the body.
QString HostedPlayerPages::withReachCheck(const QString &html, const QString &frameAddress)
{
    // The address as a script string literal that cannot end the script element it stands in.
    QString literal = QString::fromStdString(Json(frameAddress.toStdString()).dump());
    // JavaScript reads the escape back as "<", so the address that is fetched is unchanged.
    literal.replace(QLatin1Char('<'), QStringLiteral("\\u003c"));
    return withScript(html, QString::fromUtf8(kReachScript).arg(literal));
}

// Matches the start only, as the rest varies: "unreachable:no player" counts, "play-blocked:" and
// "player-ready" do not. The word is written out in the reach check and in the Vimeo and Bunny
// pages, and has to stay the same in all of them.
bool HostedPlayerPages::isUnreachableReport(const QString &debugText)
{
    return debugText.startsWith(QLatin1String("unreachable"));
}

// "12.5,300" gives 13 and 300, "x,300" gives no position and 300, "5," gives 5 and 0, while
// "NaN,300" and "1,2,3" give none.
std::optional<HostedPlayerPages::Progress> HostedPlayerPages::parseProgress(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    const std::optional<double> first = parseDecimal(parts.at(0));
    const std::optional<double> second = parseDecimal(parts.at(1));
    // A field that did not parse passes this test and is handled below; only a parsed value that
    // is not finite ends here. It also keeps NaN and infinity away from wholeSeconds.
    if ((first && !std::isfinite(*first)) || (second && !std::isfinite(*second)))
        return std::nullopt;
    Progress progress;
    if (first)
        progress.watched = wholeSeconds(*first);
    progress.total = second ? wholeSeconds(*second) : 0;
    return progress;
}
