#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class QFile;

// How a streamed GET into a file ended.
struct FileFetchResult {
    int status = 0; // HTTP status; 0 when no reply came
    QByteArray head; // the first bytes of the body, enough for pdfResponseError
    qint64 received = 0;
    // The transfer ended early: a transport error, a stall, a body shorter than announced, or a 2xx
    // body sent without a length that cannot be shown to be whole (BodyChecks::provenWhole).
    bool brokeOff = false;
    bool stalled = false; // nothing arrived for the inactivity limit
    QString writeError; // the file did not take the body
};

// GETs an http or https address into file (open for writing) as the body arrives, with no bearer
// token and no extra header, reporting (received, announced length or 0) after each chunk. Redirects
// are followed only where they are no less safe; one that is not followed ends with its 3xx status.
// Runs to its end when the screen that started it has gone. Every streamed file save uses it.
// A transfer that receives nothing for fileFetchInactivityMs (on Clock::instance()) is aborted.
using FileFetchProgress = std::function<void(qint64 received, qint64 expected)>;
QCoro::Task<FileFetchResult> fetchFileInto(QString url, std::shared_ptr<QFile> file, FileFetchProgress progress = {});

inline constexpr int fileFetchInactivityMs = 60000;

// Whether an address is one the app fetches: http or https with a host.
bool isFetchableAddress(const QString &url);
