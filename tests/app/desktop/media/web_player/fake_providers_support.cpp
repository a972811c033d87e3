/*
 * Plays the part of hosted video providers for the web player's tests. install() registers a
 * scripted player library and two embed pages on a FakeBackend. Code running in those pages
 * reports what happens to it by loading an image whose query carries the details, and events()
 * reads the names back from the requests the server recorded.
 */
#include "fake_providers_support.h"

#include "fake_backend.h"

#include <QUrlQuery>

namespace FakeProviders {

QByteArray vimeoPlayerScript(bool blockAutoplay)
{
    // The flag precedes the library, and play() reads it at each call: when it is true the
    // returned promise is rejected, as a browser refusing autoplay would cause.
    QByteArray script = blockAutoplay ? "window.fakeVimeoBlocked = true;\n" : "window.fakeVimeoBlocked = false;\n";
    // Handlers are kept one per event name, so a second on() for a name replaces the first.
    // fakeVimeo.emit() lets a test fire an event by hand. The duration of 120.7 is deliberately
    // not a whole number of seconds.
    script += R"JS(
(function () {
  function report(name) { var probe = new Image(); probe.src = 'https://probe.test/event?name=' + encodeURIComponent(name); }
  window.Vimeo = { Player: function (element) {
    var handlers = {};
    window.fakeVimeo = { emit: function (name, data) { if (handlers[name]) handlers[name](data); } };
    report('created-' + (element ? element.id : 'none'));
    this.ready = function () { return Promise.resolve(); };
    this.setMuted = function (muted) { report('muted-' + muted); return Promise.resolve(); };
    this.setVolume = function () { return Promise.resolve(); };
    this.play = function () {
      report('play');
      return window.fakeVimeoBlocked ? Promise.reject(new Error('autoplay refused')) : Promise.resolve();
    };
    this.setCurrentTime = function (seconds) { report('seek-' + seconds); return Promise.resolve(seconds); };
    this.getDuration = function () { return Promise.resolve(120.7); };
    this.on = function (name, handler) { handlers[name] = handler; };
  } };
})();
)JS";
    return script;
}

QByteArray vimeoFrame()
{
    return "<html><body style=\"margin:0;height:100vh;background:linear-gradient(135deg,#1e3a5f,#0b1320);"
           "color:#cbd5e1;font:600 28px sans-serif;display:flex;align-items:center;justify-content:center\">"
           "Hosted lesson video</body></html>";
}

QByteArray bunnyFrame()
{
    return R"HTML(<!DOCTYPE html><html><body><script>
var received = 0;
window.addEventListener('message', function (event) {
  var probe = new Image();
  received += 1;
  probe.src = 'https://probe.test/got?n=' + received + '&data=' + encodeURIComponent(String(event.data));
});
var foreign = document.createElement('iframe');
foreign.srcdoc = '<script>parent.parent.postMessage(JSON.stringify({ event: "ended", value: { duration: 999 } }), "*");<\/script>';
document.body.appendChild(foreign);
setTimeout(function () {
  parent.postMessage(JSON.stringify({ context: 'player.js', event: 'timeupdate', value: { seconds: 119, duration: 120 } }), '*');
  parent.postMessage(JSON.stringify({ context: 'player.js', event: 'timeupdate', value: { seconds: 120.5, duration: 120 } }), '*');
}, 500);
</script></body></html>)HTML";
}

QStringList events(const FakeBackend &server, const QString &path)
{
    QStringList names;
    // Names keep the order in which the server lists the requests; a request without a name adds
    // an empty string.
    for (const RecordedRequest &request : server.requestsTo(path))
        names.append(QUrlQuery(request.query).queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded));
    return names;
}

void install(FakeBackend &server, bool blockAutoplay)
{
    server.on("GET", QStringLiteral("/api/player.js"),
        FakeResponse::text(vimeoPlayerScript(blockAutoplay), 200, "application/javascript"));
    server.onHandler("GET", QStringLiteral("/video/987"), [](const RecordedRequest &) {
        return FakeResponse::text("<html><body>vimeo</body></html>", 200, "text/html");
    });
    server.on("GET", QStringLiteral("/embed/55/abc-def"), FakeResponse::text(bunnyFrame(), 200, "text/html"));
}

} // namespace FakeProviders
