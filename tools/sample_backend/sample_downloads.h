#pragma once

// Addresses for trying downloads by hand: a PDF with and without a Content-Length, a PDF address
// that answers 403, one that answers a web page with 200, and the intro video sent slowly (about
// 20 s) so a running download shows. All public, like the backend's storage:
//   /storage/samples/notes.pdf, /storage/samples/notes_streamed.pdf, /storage/samples/expired.pdf,
//   /storage/samples/sign_in.pdf, /storage/samples/slow_intro.mp4

#include "route_server.h"

#include <functional>

class SampleDownloads
{
public:
    static constexpr int slowChunks = 40;
    static constexpr int slowChunkDelayMs = 500;

    // pdf: the bytes of a sample PDF; video: reads the intro video (empty when there is none).
    static void addRoutes(RouteServer &server, const QByteArray &pdf, std::function<QByteArray()> video);
};
