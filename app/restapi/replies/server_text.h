#pragma once

#include <QString>

// Text the backend sends as one line for a student to read that may carry HTML: both layouts read it
// through this one rule, so a notice reads the same on the phone and on the desktop.
namespace ServerText {

// Entities decoded first (an encoded tag is a tag too; "&amp;" before the others, so a doubly
// encoded tag goes as well), then tags dropped (a tag that breaks a line leaves a space), then
// trimmed. A no-break space reads as a space.
QString removeHtmlTags(const QString &text);

} // namespace ServerText
