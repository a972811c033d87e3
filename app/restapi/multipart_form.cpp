/*
 * Collects form fields in call order and turns them into a Qt multipart body on demand. The add
 * methods only record names, texts and paths, so an unreadable file shows up in build(), not when
 * it is added. build() leaves the list unchanged and opens the files anew on each call.
 */
#include "app/restapi/multipart_form.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>

#include <memory>

void MultipartForm::addText(const QString &name, const QString &value)
{
    m_fields.append({ name, value, false });
}

void MultipartForm::addFile(const QString &name, const QString &path)
{
    m_fields.append({ name, path, true });
}

QByteArray MultipartForm::escapeName(const QString &name)
{
    QByteArray escaped;
    const QByteArray utf8 = name.toUtf8();
    escaped.reserve(utf8.size());
    // Going byte by byte is enough: UTF-8 never uses these three values inside a longer character.
    // A name such as a"b becomes a%22b.
    for (const char c : utf8) {
        switch (c) {
        case '"':
            escaped += "%22";
            break;
        case '\r':
            escaped += "%0D";
            break;
        case '\n':
            escaped += "%0A";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QHttpMultiPart *MultipartForm::build(QObject *parent) const
{
    // Owned here until the end, so a throw for a later file also frees the parts and open files
    // gathered so far.
    auto multiPart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const Field &field : m_fields) {
        QHttpPart part;
        QByteArray disposition = "form-data; name=\"" + escapeName(field.name) + '"';
        if (!field.isFile) {
            part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
            part.setBody(field.value.toUtf8());
            multiPart->append(part);
            continue;
        }
        auto file = std::make_unique<QFile>(field.value);
        if (!QFileInfo(field.value).isFile() || !file->open(QIODevice::ReadOnly)) {
            throw UploadFileError(
                QStringLiteral("The file %1 could not be read.").arg(QFileInfo(field.value).fileName()).toStdString());
        }
        disposition += "; filename=\"" + escapeName(QFileInfo(field.value).fileName()) + '"';
        part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
        part.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
        part.setBodyDevice(file.get());
        // The part only points at its device, so the file must live as long as the body; as a
        // child it is deleted with it.
        file.release()->setParent(multiPart.get());
        multiPart->append(part);
    }
    multiPart->setParent(parent);
    return multiPart.release();
}
