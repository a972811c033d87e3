/*
 * Puts a picture and a style sheet into a temporary folder and counts through inotify how often
 * either is opened. A test fills their paths into the HTML samples, shows the result in a widget
 * and then asks for the count. The sheet itself refers to the picture, so a view that loads the
 * sheet may open both.
 */
#include "canary_file.h"

#include <QFile>
#include <QImage>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <sys/inotify.h>
#include <unistd.h>

CanaryFiles::CanaryFiles()
{
    m_picture = m_dir.filePath(QStringLiteral("canary.png"));
    m_sheet = m_dir.filePath(QStringLiteral("canary.css"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QFile sheet(m_sheet);
    if (!picture.save(m_picture) || !sheet.open(QIODevice::WriteOnly)
        || sheet.write("body { background-image: url(canary.png); }") < 0)
        return;
    sheet.close();
    // The watch starts after both files are written, so the openings made here are not counted.
    // Any failure leaves m_watch at -1, which isReady() reports. Non-blocking mode lets opens()
    // stop once the queue is empty.
    m_watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watch < 0)
        return;
    if (inotify_add_watch(m_watch, QFile::encodeName(m_picture).constData(), IN_OPEN) < 0
        || inotify_add_watch(m_watch, QFile::encodeName(m_sheet).constData(), IN_OPEN) < 0) {
        ::close(m_watch);
        m_watch = -1;
    }
}

CanaryFiles::~CanaryFiles()
{
    if (m_watch >= 0)
        ::close(m_watch);
}

// Reading removes events from the queue, so the total is kept in m_opens and grows across calls;
// compare two calls to count one step.
int CanaryFiles::opens()
{
    alignas(inotify_event) char buffer[4096];
    ssize_t length = 0;
    while (m_watch >= 0 && (length = ::read(m_watch, buffer, sizeof buffer)) > 0) {
        for (char *at = buffer; at < buffer + length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            if (event->mask & IN_OPEN)
                ++m_opens;
            // Events vary in size: a fixed header followed by len bytes of name.
            at += sizeof(inotify_event) + event->len;
        }
    }
    return m_opens;
}

void CanaryFiles::addHtmlRows()
{
    QTest::addColumn<QString>("html");
    QTest::newRow("img by path") << QStringLiteral("<p>Notes</p><img src=\"{picture}\">");
    QTest::newRow("img by file address") << QStringLiteral("<p>Notes</p><img src=\"{pictureUrl}\" width=\"40\">");
    QTest::newRow("background attribute")
        << QStringLiteral("<table background=\"{picture}\"><tr><td background=\"{pictureUrl}\">Cell</td></tr></table>"
                          "<p>After</p>");
    QTest::newRow("body background") << QStringLiteral("<body background=\"{picture}\"><p>Body</p></body>");
    QTest::newRow("background-image style")
        << QStringLiteral("<p style=\"background-image:url({picture})\">Styled</p>"
                          "<span style=\"background-image: url('{pictureUrl}')\">Span</span>");
    QTest::newRow("link")
        << QStringLiteral("<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"{sheet}\"></head>"
                          "<body><p>Linked</p></body></html>");
    QTest::newRow("css in style")
        << QStringLiteral("<style>@import url({sheet}); p { background-image: url({picture}); }</style><p>Sheet</p>");
}

QString CanaryFiles::fill(QString html) const
{
    html.replace(QStringLiteral("{pictureUrl}"), QUrl::fromLocalFile(m_picture).toString());
    html.replace(QStringLiteral("{picture}"), m_picture);
    html.replace(QStringLiteral("{sheet}"), m_sheet);
    return html;
}

// The waits run the event loop, so loading that a view postpones can happen before the second
// paint and before the caller counts openings.
void CanaryFiles::showAndPaint(QWidget *widget)
{
    widget->resize(360, 240);
    widget->show();
    widget->grab();
    QTest::qWait(30);
    widget->adjustSize();
    widget->repaint();
    widget->grab();
    QTest::qWait(10);
}
