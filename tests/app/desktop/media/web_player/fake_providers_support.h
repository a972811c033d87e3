#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class FakeBackend;

// Stand-ins of the hosted players, served at their real paths by the test server. They report what
// the page asks of them as requests to /event?name=... and let a test fire player events.
namespace FakeProviders {

// Vimeo's player script: window.fakeVimeo.emit(name, data) fires a player event; play() is refused
// when blocked; getDuration() answers 120.7.
QByteArray vimeoPlayerScript(bool blockAutoplay);

// The Vimeo player frame: a dark picture with a caption, like a paused video.
QByteArray vimeoFrame();

// A Bunny Stream frame that echoes every message it is sent to /got, then (after a foreign frame
// posted an "ended" of its own) posts two time updates: 119 of 120 and 120.5 of 120.
QByteArray bunnyFrame();

// The names a stand-in reported to path (/event?name=...), in order.
QStringList events(const FakeBackend &server, const QString &path = QStringLiteral("/event"));

// Routes both on the server (the Bunny control script is left unrouted: it never loads).
void install(FakeBackend &server, bool blockAutoplay = false);

} // namespace FakeProviders
