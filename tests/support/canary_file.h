#pragma once

#include <QString>
#include <QTemporaryDir>

class QWidget;

// A picture and a style sheet on disk whose every opening is counted (inotify IN_OPEN on the files
// themselves), for checking that a view of server HTML never reads a file of this machine.
class CanaryFiles
{
public:
    CanaryFiles();
    ~CanaryFiles();
    CanaryFiles(const CanaryFiles &) = delete;
    CanaryFiles &operator=(const CanaryFiles &) = delete;

    bool isReady() const { return m_watch >= 0; }
    // Openings of either file since the watch began.
    int opens();

    // Columns "html" (with {picture}, {pictureUrl} and {sheet} to fill) for a data-driven test: a
    // picture, a background attribute, a background-image style, a linked and an imported sheet,
    // by bare path and by file address.
    static void addHtmlRows();
    QString fill(QString html) const;

    // Lays the widget out at a readable size, shows it and paints it (twice, after a turn of events).
    static void showAndPaint(QWidget *widget);

private:
    QTemporaryDir m_dir;
    QString m_picture;
    QString m_sheet;
    int m_watch = -1;
    int m_opens = 0;
};
