#pragma once

#include <QList>
#include <QString>

#include <stdexcept>

class QHttpMultiPart;
class QObject;

// A file given to an upload that cannot be read. Its message names the file.
class UploadFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The parts of a multipart/form-data body, in order. Text fields travel as UTF-8; a file part carries
// the base name of its path and the type application/octet-stream.
class MultipartForm
{
public:
    void addText(const QString &name, const QString &value);
    void addFile(const QString &name, const QString &path);

    // Opens every file (throws UploadFileError for one that cannot be read, before anything is sent)
    // and builds the body. The files are read while the request streams.
    QHttpMultiPart *build(QObject *parent = nullptr) const;

    // A field or file name as a quoted-string of the part header: '"', CR and LF percent-encoded,
    // so a name can never end the header early. Other characters pass as UTF-8.
    static QByteArray escapeName(const QString &name);

private:
    struct Field {
        QString name;
        QString value; // the text, or the path of a file part
        bool isFile = false;
    };
    QList<Field> m_fields;
};
