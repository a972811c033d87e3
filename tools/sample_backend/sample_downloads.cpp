/*
 * Registers fixed sample addresses straight on the server, without any token check. The handlers
 * keep their own copies of the PDF bytes and the video callback, so neither argument has to
 * outlive the call.
 */
#include "sample_downloads.h"

void SampleDownloads::addRoutes(RouteServer &server, const QByteArray &pdf, std::function<QByteArray()> video)
{
    server.route("GET", QStringLiteral("/storage/samples/notes.pdf"),
        [pdf](const RouteRequest &) { return RouteResponse::bytes(pdf, "application/pdf"); });
    server.route("GET", QStringLiteral("/storage/samples/notes_streamed.pdf"), [pdf](const RouteRequest &) {
        RouteResponse response = RouteResponse::bytes(pdf, "application/pdf");
        response.withoutLength = true;
        return response;
    });
    server.route("GET", QStringLiteral("/storage/samples/expired.pdf"), [](const RouteRequest &) {
        return RouteResponse::bytes("<Error><Code>AccessDenied</Code></Error>", "application/xml", 403);
    });
    // No error status is set here, so only the content type or the bytes reveal that this is not a
    // PDF.
    server.route("GET", QStringLiteral("/storage/samples/sign_in.pdf"), [](const RouteRequest &) {
        return RouteResponse::bytes(
            "<!DOCTYPE html><html><body><h1>Please sign in</h1></body></html>", "text/html; charset=utf-8");
    });
    server.route("GET", QStringLiteral("/storage/samples/slow_intro.mp4"), [video](const RouteRequest &) {
        // The video is read anew on each request. An unset callback is not called, as that would
        // throw; it ends in the same 404 as an empty video.
        const QByteArray bytes = video ? video() : QByteArray();
        if (bytes.isEmpty())
            return RouteResponse::bytes("Not found", "text/plain", 404);
        RouteResponse response = RouteResponse::bytes(bytes, "video/mp4");
        // 40 chunks with 500 ms each make up the 20 seconds.
        response.chunks = slowChunks;
        response.chunkDelayMs = slowChunkDelayMs;
        return response;
    });
}
