#pragma once

#include <QIODevice>
#include <QSet>
#include <QString>

class QFile;

// Temporary and partial files (".part", ".tmp") live beside files the app keeps, in folders a
// student or another program can write to. Their names are never followed: a link planted at one
// (dangling or not) would send a download or a draft outside its folder.
namespace TemporaryFile {

// Opens `file` (its name set) as a new, empty regular file with `mode` (write access added): any
// entry at the name (a leftover, a link) is removed first, never followed, and the file is created
// exclusively, so an entry appearing in between makes the call fail rather than write through it.
// On failure answers false and, when asked, a readable reason.
bool createExclusive(QFile &file, QIODevice::OpenMode mode = QIODevice::WriteOnly, QString *error = nullptr);

// Opens a partial file to resume it (read and write, at its start): a regular file at the name is
// kept as it is and opened without following links; a link or any other kind of entry there is
// removed and a new empty file created as createExclusive does.
bool openResumable(QFile &file, QString *error = nullptr);

// Removes the partial files in `folder` whose names match `pattern` (a wildcard such as "*.part")
// that no writer is filling: names in `running` stay; any other goes when it is a link, or when it
// has been untouched for `quietSeconds` (a writer that was killed left it).
void removeStaleParts(const QString &folder, const QString &pattern, const QSet<QString> &running, qint64 quietSeconds);

} // namespace TemporaryFile
