#pragma once

#include <QString>

// The folder in the user's Downloads where public copies of files go (outside the offline
// library): <Downloads>/KestovarZudevucoaching. Tests move it with StandardFolders::setRoot (it is
// then "downloads/KestovarZudevucoaching" under that root) or point it anywhere with setFolder.
namespace PublicDownloads {

inline constexpr const char *kFolderName = "KestovarZudevucoaching";

// The folder, created with its parents when missing; empty when it cannot be created.
QString folder();
// The same path without creating anything.
QString path();

// Uses folder as the public folder (tests); an empty text goes back to the default.
void setFolder(const QString &folder);

// Whether path names a file directly inside the public folder (after resolving symbolic links).
bool holds(const QString &path);

} // namespace PublicDownloads
