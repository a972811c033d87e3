#include "app/restapi/body_checks.h"

#include <QIODevice>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <optional>

namespace BodyChecks {

namespace {

bool startsWithAny(const QByteArray &head, std::initializer_list<const char *> magics)
{
    for (const char *magic : magics) {
        if (head.startsWith(magic))
            return true;
    }
    return false;
}

bool isIsoMediaExtension(const QString &extension)
{
    static const QSet<QString> isoMedia { QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("m4a"),
        QStringLiteral("mov"), QStringLiteral("3gp") };
    return isoMedia.contains(extension);
}

// A box type that may open an ISO media file.
bool opensIsoMedia(const QByteArray &head)
{
    static const QSet<QByteArray> firstBoxes { "ftyp", "moov", "mdat", "free", "wide", "skip" };
    return firstBoxes.contains(head.mid(4, 4));
}

// Where the PDF marker may start, as the reply check looks for it.
constexpr qsizetype kPdfMarkerWindow = 1024;
constexpr qint64 kPdfEndWindow = 1024;
// Far more boxes than any real file has at its top level; a body of tiny boxes is not a video.
constexpr int kMaxTopLevelBoxes = 100000;

bool readAt(QIODevice &body, qint64 offset, char *out, qint64 length)
{
    return body.seek(offset) && body.read(out, length) == length;
}

} // namespace

bool looksLikeWebPage(const QByteArray &head)
{
    const QByteArray start = head.left(256).trimmed().toLower();
    return start.startsWith("<!doctype html") || start.startsWith("<html") || start.startsWith("<head")
        || start.startsWith("<body") || start.startsWith("<?xml") || start.startsWith("<!--");
}

bool headMatches(const QString &extension, const QByteArray &head)
{
    static const QSet<QString> zipped { QStringLiteral("zip"), QStringLiteral("epub"), QStringLiteral("docx"),
        QStringLiteral("xlsx"), QStringLiteral("pptx") };
    if (isIsoMediaExtension(extension))
        return opensIsoMedia(head);
    if (zipped.contains(extension))
        return head.startsWith("PK\x03\x04");
    if (extension == QLatin1String("png"))
        return head.startsWith("\x89PNG");
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return head.startsWith("\xFF\xD8\xFF");
    if (extension == QLatin1String("mp3"))
        return startsWithAny(head, { "ID3", "\xFF\xFB", "\xFF\xF3", "\xFF\xF2" });
    return true;
}

QString extensionOf(const QString &fileName)
{
    const qsizetype slash = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash + 1)
        return {};
    return fileName.mid(dot + 1).toLower();
}

namespace {

struct Box {
    QByteArray type;
    qint64 headerSize = 8;
    qint64 size = 0; // header included
};

// The box at `offset` that must end by `limit`; none when its header is unreadable, its size runs
// past the limit, or it runs "to the end of the file" (size 0), which says nothing about that end.
std::optional<Box> boxAt(QIODevice &body, qint64 offset, qint64 limit)
{
    char header[16];
    if (limit - offset < 8 || !readAt(body, offset, header, 8))
        return std::nullopt;
    Box box;
    quint64 size = qFromBigEndian<quint32>(header);
    box.type = QByteArray(header + 4, 4);
    if (size == 1) {
        if (limit - offset < 16 || !readAt(body, offset + 8, header + 8, 8))
            return std::nullopt;
        size = qFromBigEndian<quint64>(header + 8);
        box.headerSize = 16;
    }
    if (size < quint64(box.headerSize) || size > quint64(limit - offset))
        return std::nullopt;
    box.size = qint64(size);
    return box;
}

// Whether the movie box starting at `offset` holds movie extends (mvex): the file is fragmented.
// The children are read up to the first that does not parse; a player cannot read past it either.
bool movieIsFragmented(QIODevice &body, qint64 offset, const Box &movie)
{
    const qint64 end = offset + movie.size;
    qint64 child = offset + movie.headerSize;
    for (int boxes = 0; child < end && boxes < kMaxTopLevelBoxes; ++boxes) {
        const std::optional<Box> box = boxAt(body, child, end);
        if (!box)
            return false;
        if (box->type == "mvex")
            return true;
        child += box->size;
    }
    return false;
}

// Where a movie's chunks may lie: the payload of its one media box.
struct MediaSpan {
    qint64 begin = 0;
    qint64 end = 0;
};

// Chunk offset tables bigger than this are not read; a real file's are far smaller.
constexpr qint64 kMaxChunkTableBytes = 64 * 1024 * 1024;

// Whether every chunk offset of the chunk offset table (stco, or co64 when `wide`) at `offset` lies in
// `media`.
bool chunkTableWithin(QIODevice &body, qint64 offset, const Box &table, bool wide, const MediaSpan &media)
{
    const qint64 payload = table.size - table.headerSize;
    char head[8];
    if (payload < 8 || !readAt(body, offset + table.headerSize, head, 8))
        return false;
    const qint64 count = qFromBigEndian<quint32>(head + 4);
    const qint64 entrySize = wide ? 8 : 4;
    if (count * entrySize > payload - 8 || count * entrySize > kMaxChunkTableBytes)
        return false;
    QByteArray entries(count * entrySize, Qt::Uninitialized);
    if (count > 0 && !readAt(body, offset + table.headerSize + 8, entries.data(), entries.size()))
        return false;
    for (qint64 i = 0; i < count; ++i) {
        const char *entry = entries.constData() + i * entrySize;
        const quint64 chunk = wide ? qFromBigEndian<quint64>(entry) : qFromBigEndian<quint32>(entry);
        if (chunk < quint64(media.begin) || chunk >= quint64(media.end))
            return false;
    }
    return true;
}

// Whether the chunks that the sample tables below the box at `offset` point to all lie in `media`. A
// movie whose media was split over two media boxes
// and cut between them still adds up at the top level; its chunk offsets then point past the end.
bool chunksWithin(QIODevice &body, qint64 offset, const Box &parent, const MediaSpan &media, int depth = 0)
{
    static const QSet<QByteArray> holders { "moov", "trak", "mdia", "minf", "stbl" };
    const qint64 end = offset + parent.size;
    qint64 child = offset + parent.headerSize;
    for (int boxes = 0; child < end && boxes < kMaxTopLevelBoxes; ++boxes) {
        const std::optional<Box> box = boxAt(body, child, end);
        if (!box)
            return true; // as far as a player can read
        if (box->type == "stco" || box->type == "co64") {
            if (!chunkTableWithin(body, child, *box, box->type == "co64", media))
                return false;
        } else if (depth < 8 && holders.contains(box->type) && !chunksWithin(body, child, *box, media, depth + 1)) {
            return false;
        }
        child += box->size;
    }
    return true;
}

bool isPdfPadding(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' || byte == '\f' || byte == '\0';
}

} // namespace

bool isoMediaBoxesWhole(QIODevice &body)
{
    const qint64 size = body.size();
    qint64 offset = 0;
    int movies = 0;
    int media = 0;
    qint64 movieAt = 0;
    Box movie;
    MediaSpan span;
    for (int boxes = 0; offset < size; ++boxes) {
        if (boxes == kMaxTopLevelBoxes)
            return false;
        const std::optional<Box> box = boxAt(body, offset, size);
        if (!box)
            return false;
        // A fragment, or a second media box: a file cut after it still adds up.
        if (box->type == "moof" || (box->type == "mdat" && ++media > 1))
            return false;
        if (box->type == "moov" && (++movies > 1 || movieIsFragmented(body, offset, *box)))
            return false;
        if (box->type == "moov") {
            movieAt = offset;
            movie = *box;
        } else if (box->type == "mdat") {
            span = { offset + box->headerSize, offset + box->size };
        }
        offset += box->size;
    }
    if (offset != size || movies != 1 || media != 1)
        return false;
    return chunksWithin(body, movieAt, movie, span);
}

bool pdfEndsWithMarker(QIODevice &body)
{
    const qint64 size = body.size();
    const qint64 from = std::max<qint64>(0, size - kPdfEndWindow);
    if (!body.seek(from))
        return false;
    QByteArray tail = body.read(size - from);
    qsizetype end = tail.size();
    while (end > 0 && isPdfPadding(tail.at(end - 1)))
        --end;
    tail.truncate(end);
    return tail.endsWith("%%EOF");
}

qint64 announcedLength(const QVariant &contentLength, const QByteArray &contentEncoding)
{
    const QByteArray encoding = contentEncoding.trimmed().toLower();
    if (!contentLength.isValid() || !(encoding.isEmpty() || encoding == "identity"))
        return -1;
    bool ok = false;
    const qint64 length = contentLength.toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

Verdict judge(const BodyEnd &end, QIODevice &body)
{
    if (end.announced >= 0) {
        if (end.received > end.announced)
            return Verdict::pastLength;
        if (end.received < end.announced || body.size() != end.received)
            return Verdict::shortOfLength;
        return Verdict::whole;
    }
    if (end.received <= 0 || body.size() != end.received)
        return Verdict::unproven;
    // The server's word comes before the structure's: a cut at a boundary still looks whole.
    switch (end.rangeAnswer) {
    case RangeAnswer::nothingPast:
        return Verdict::whole;
    case RangeAnswer::morePast:
        return Verdict::shortOfLength;
    case RangeAnswer::notAsked:
        if (end.acceptsRanges)
            return Verdict::askServer;
        break;
    case RangeAnswer::unusable:
        break;
    }
    if (body.seek(0)) {
        const QByteArray head = body.read(kPdfMarkerWindow + 4);
        if (head.contains("%PDF-") && pdfEndsWithMarker(body))
            return Verdict::whole;
        if (opensIsoMedia(head) && isoMediaBoxesWhole(body))
            return Verdict::whole;
    }
    return Verdict::unproven;
}

bool provenWhole(const BodyEnd &end, QIODevice &body)
{
    return judge(end, body) == Verdict::whole;
}

QByteArray rangePastEnd(qint64 received)
{
    return "bytes=" + QByteArray::number(received) + '-';
}

RangeAnswer rangeAnswerOf(int status)
{
    if (status == 416)
        return RangeAnswer::nothingPast;
    if (status == 206)
        return RangeAnswer::morePast;
    return RangeAnswer::unusable;
}

} // namespace BodyChecks
