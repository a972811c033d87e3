#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QFile;

// A failure of a PDF download whose text is what the student reads.
class DesktopPdfError : public std::runtime_error
{
public:
    explicit DesktopPdfError(const QString &text)
        : std::runtime_error(text.toStdString())
    { }
    QString text() const { return QString::fromUtf8(what()); }
};

// Where a PDF goes in the offline library and what the library records about it.
struct DesktopPdfDownloadPlan {
    QString root; // <documents>/pdf_courses
    QString folder; // root/course/topic/sub-topic
    QString savedPath; // folder/<safe title>-<ms>.pdf, with the platform separator
    QString fileName; // the last component of savedPath
    QString courseFolder;
    QString topicFolder;
    QString subTopicFolder;
    QString title; // the title, or "PDF" when empty
};

// What a download saves: from a local file (copied) or an address (fetched).
struct DesktopPdfDownloadRequest {
    DesktopPdfDownloadPlan plan;
    std::optional<QString> localPath;
    QString url;
};

// What a finished download hands to the offline library, in its record's order.
struct DesktopPdfRecord {
    QString fileName;
    QString filePath;
    QString course;
    QString sourceUrl;
    QString subTopic;
    QString title;
    QString topic;
};

// The offline library's side of a download: record the saved PDF, then refresh what lists it.
// Tests may replace it; an empty hook restores the app's own.
struct DesktopPdfLibraryHooks {
    std::function<QCoro::Task<>(DesktopPdfRecord)> record;
    std::function<QCoro::Task<>()> refresh;
};
void setDesktopPdfLibraryHooks(DesktopPdfLibraryHooks hooks);

// Saves the PDF into the plan's folder: the body goes to "<saved path>.part" and is renamed into
// place only once it is a whole PDF; the library records it and refreshes. Runs to its end when the
// screen that started it is closed. Fails with DesktopPdfError; a partial file is removed, folders stay.
QCoro::Task<QString> runDesktopPdfDownload(DesktopPdfDownloadRequest request);
