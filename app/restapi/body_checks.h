#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// What a downloaded body is, judged by the body itself: both layouts' saves (the streamed PDF fetch
// and the desktop video transfer) ask these before they keep a file. No network and no widgets here,
// so the rules can be exercised alone.
namespace BodyChecks {

// Whether the first bytes are those of a web page (an error or sign-in page sent with a file's type).
bool looksLikeWebPage(const QByteArray &head);
// Whether the first bytes are those of a file of that extension (lower case, no dot); true for an
// extension this does not know (only a web page or an empty body is refused for those).
bool headMatches(const QString &extension, const QByteArray &head);
// The extension of a file name, lower case, without the dot ("lesson.MP4" gives "mp4").
QString extensionOf(const QString &fileName);

// How a transfer that reported no error ended.
struct BodyEnd {
    qint64 announced = -1; // Content-Length of a body sent as it is (not compressed); -1 when none
    qint64 received = 0;
    // The server takes byte ranges and answered 416 to a ranged request from `received`: it has
    // nothing past what arrived.
    bool rangeEndConfirmed = false;
};

// Whether the body, as saved in `body` (open for reading), is provably whole. The transport cannot
// tell a finished body sent without a length from one whose connection closed early, so without a
// length this needs the server's word (the ranged request) or the file's own structure: an MP4
// whose top-level boxes add up exactly to its size and include moov and mdat, or a PDF whose %%EOF
// marker lies within its last 1024 bytes. Anything else is treated as cut short.
bool provenWhole(const BodyEnd &end, QIODevice &body);

// The content proofs on their own.
bool isoMediaBoxesWhole(QIODevice &body);
bool pdfEndMarkerPresent(QIODevice &body);

} // namespace BodyChecks
