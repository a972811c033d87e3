#include "app/restapi/body_checks.h"

#include <QIODevice>
#include <QSet>
#include <QtEndian>

#include <algorithm>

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

bool isoMediaBoxesWhole(QIODevice &body)
{
    const qint64 size = body.size();
    qint64 offset = 0;
    bool movie = false;
    bool media = false;
    for (int boxes = 0; offset < size; ++boxes) {
        if (boxes == kMaxTopLevelBoxes)
            return false;
        char header[16];
        if (!readAt(body, offset, header, 8))
            return false;
        quint64 boxSize = qFromBigEndian<quint32>(header);
        const QByteArray type(header + 4, 4);
        qint64 headerSize = 8;
        if (boxSize == 1) {
            if (!readAt(body, offset + 8, header + 8, 8))
                return false;
            boxSize = qFromBigEndian<quint64>(header + 8);
            headerSize = 16;
        }
        // Size 0 means "to the end of the file": it says nothing about where the file should end.
        if (boxSize < quint64(headerSize) || boxSize > quint64(size - offset))
            return false;
        movie = movie || type == "moov";
        media = media || type == "mdat";
        offset += qint64(boxSize);
    }
    return offset == size && movie && media;
}

bool pdfEndMarkerPresent(QIODevice &body)
{
    const qint64 size = body.size();
    const qint64 from = std::max<qint64>(0, size - kPdfEndWindow);
    if (!body.seek(from))
        return false;
    return body.read(size - from).contains("%%EOF");
}

bool provenWhole(const BodyEnd &end, QIODevice &body)
{
    if (end.announced >= 0)
        return end.received == end.announced && body.size() == end.received;
    if (end.received <= 0 || body.size() != end.received)
        return false;
    if (end.rangeEndConfirmed)
        return true;
    if (!body.seek(0))
        return false;
    const QByteArray head = body.read(kPdfMarkerWindow + 4);
    if (head.left(kPdfMarkerWindow + 4).contains("%PDF-") && pdfEndMarkerPresent(body))
        return true;
    return opensIsoMedia(head) && isoMediaBoxesWhole(body);
}

} // namespace BodyChecks
