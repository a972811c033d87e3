#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

class QIODevice;

// What a downloaded body is, judged by the body itself: both layouts' saves (the streamed file fetch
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

// What the server said to a ranged request for the bytes past those received (rangePastEnd).
enum class RangeAnswer {
    notAsked,
    nothingPast, // 416: nothing past what arrived
    morePast, // 206: the file goes on past what arrived
    unusable, // no answer: an error, a time-out, or a reply that ignored the range
};

// How a transfer that reported no error ended.
struct BodyEnd {
    qint64 announced = -1; // Content-Length of a body sent as it is (not compressed); -1 when none
    qint64 received = 0;
    // The server said it takes byte ranges (Accept-Ranges: bytes).
    bool acceptsRanges = false;
    RangeAnswer rangeAnswer = RangeAnswer::notAsked;
};

// The length a body is measured against: the Content-Length (a QVariant as the transport reads the
// header; invalid when absent) unless the body was sent compressed, whose length counts the
// compressed bytes. -1 when there is none to measure against.
qint64 announcedLength(const QVariant &contentLength, const QByteArray &contentEncoding);

// What a saver does with a body it received.
enum class Verdict {
    whole, // keep it
    shortOfLength, // fewer bytes than announced, or than the server holds: the connection closed early
    pastLength, // more bytes than announced
    askServer, // the server takes ranges: ask for the range past the end (rangePastEnd), then judge again
    unproven, // no proof of its end: treat it as cut short
};

// Judges the body as saved in `body` (open for reading). With a length, the length decides. Without
// one the transport cannot tell a finished body from one whose connection closed early. A server that
// takes ranges is asked first (askServer, then judge again with its answer), as a body's structure can
// end whole at a cut (a PDF revision's %%EOF, an MP4 top-level box): 416 proves the end, 206 refuses
// the body whatever its structure says. Without a usable answer, or from a server that takes no
// ranges, only the file's own structure (below) proves the end. Anything else is treated as cut short.
Verdict judge(const BodyEnd &end, QIODevice &body);
// judge() answering whole.
bool provenWhole(const BodyEnd &end, QIODevice &body);

// The Range header of the question "is there anything past the bytes received?".
QByteArray rangePastEnd(qint64 received);
// What the status of the reply to that question says (0 when no reply came).
RangeAnswer rangeAnswerOf(int status);

// The content proofs on their own.
// An MP4 whose top-level boxes add up exactly to its size with one moov and one mdat, and whose
// tracks' chunk offsets all point into that mdat. A fragmented file (mvex in moov, or moof boxes) or
// one with several mdat boxes proves nothing: cut at a box boundary it still adds up; so does one
// whose media was written as two mdat boxes and cut between them, which the chunk offsets give away.
bool isoMediaBoxesWhole(QIODevice &body);
// A PDF whose body ends with %%EOF, followed at most by white space or NUL padding. An earlier
// marker proves nothing: every revision of an incrementally saved PDF ends with one.
bool pdfEndsWithMarker(QIODevice &body);

} // namespace BodyChecks
