#pragma once

#include <QString>

// How community posts from the backend read as plain text; apart from the screens so the reader
// builds and is checked on its own.
namespace CommunityText {

// Tags dropped (each as one blank), runs of white space made one blank, both ends trimmed.
QString _stripHtml(const QString &html);

} // namespace CommunityText
