#pragma once

#include <QString>

// The safety core under every rule that turns outside text (titles, names from the backend) into
// file and folder names, and the containment check for paths built from such names or read back
// from user-writable files. Each caller keeps its own name rule (which characters it replaces, its
// fallback name) and passes the result through here.
namespace SafePath {

// A segment plus its suffixes (".part", "_720p.mp4.meta.json", "-<ms>.pdf.part") must stay under
// the 255 bytes most file systems allow for one name.
inline constexpr int kMaxSegmentBytes = 200;

// Cuts text to at most maxBytes of UTF-8, at a character boundary (never inside a surrogate pair).
QString capUtf8(const QString &text, int maxBytes);

// One path segment: control characters dropped, "." and ".." (any dot-only name) become "_", then
// capped at kMaxSegmentBytes; when the cut falls on a name with a short extension (".pdf", ".mp4"),
// the stem is shortened and the extension kept. A name left empty becomes the fallback.
QString segment(const QString &name, const QString &fallback = QStringLiteral("_"));

// The path with every symbolic link of its existing part resolved and the rest normalised; empty
// when the path is empty.
QString resolved(const QString &path);

// Whether path lies strictly below root, compared by path components after resolving symbolic
// links on both sides, so neither ".." nor a linked folder can lead out of the root.
bool isInside(const QString &root, const QString &path);

} // namespace SafePath
