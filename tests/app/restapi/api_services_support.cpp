/*
 * Cuts a recorded multipart/form-data body into its parts by searching for the boundary named in
 * the content-type header.
 */
#include "api_services_support.h"

#include <QRegularExpression>

QList<FormPart> formParts(const RecordedRequest &request)
{
    QList<FormPart> parts;
    // The quotes are optional, so boundary=abc and boundary="abc" both capture abc.
    static const QRegularExpression boundaryPattern(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const auto match = boundaryPattern.match(QString::fromLatin1(request.header("content-type")));
    if (!request.header("content-type").startsWith("multipart/form-data") || !match.hasMatch())
        return parts;
    const QByteArray delimiter = "--" + match.captured(1).toLatin1();
    qsizetype pos = request.body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        // Two dashes right after a delimiter mark the closing one, so --abc-- ends the loop.
        if (request.body.mid(pos, 2) == "--")
            break;
        pos += 2; // CRLF after the delimiter
        // The CRLF before a delimiter belongs to the delimiter, so it is searched for together
        // with it and kept out of the part's body.
        const qsizetype next = request.body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            break;
        const QByteArray part = request.body.mid(pos, next - pos);
        const qsizetype split = part.indexOf("\r\n\r\n");
        FormPart formPart;
        for (const QByteArray &line : part.left(split).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const qsizetype colon = trimmed.indexOf(':');
            const QByteArray name = trimmed.left(colon).trimmed().toLower();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            if (name == "content-disposition")
                formPart.disposition = value;
            else if (name == "content-type")
                formPart.contentType = value;
        }
        formPart.body = part.mid(split + 4);
        parts.append(formPart);
        // Skips that CRLF only, leaving pos on the delimiter, as the loop start expects.
        pos = next + 2;
    }
    return parts;
}
