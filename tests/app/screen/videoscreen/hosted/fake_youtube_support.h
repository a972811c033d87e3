#pragma once

#include <QByteArray>

namespace FakeYoutube {

// The YouTube player API: the player is ready shortly after it is made; its position and length are
// what a test sets on window.fakeYt; seeks are reported as requests to /event?name=seek-N.
QByteArray playerApi();

} // namespace FakeYoutube
