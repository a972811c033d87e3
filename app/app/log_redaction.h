#pragma once

#include <QString>

// Every line the app or Qt logs passes through one handler that hides what may be a secret: the query
// and fragment of any address (signed links, meeting passwords, tokens), secret-looking key=value
// pairs and Authorization or Bearer values. Qt's network errors, for one, print the whole address.
namespace LogRedaction {

// The line with those parts replaced by "[redacted]".
QString redact(const QString &line);

// Installs the handler in front of the one in place (once; later calls do nothing).
void install();

} // namespace LogRedaction
