// Opening and scrolling a 300-page PDF in the desktop viewer beside a bare QPdfView program.
//
//   bench_pdf                      generates the PDF, runs every mode 5 times as its own process and
//                                  prints medians, the ratio to the bare program and the worst stall
//   bench_pdf <mode> <file.pdf>    one run: bare | local | remote; prints "first-page-ms N stall-ms N"
//
// Time to the first page: from before the window is built to the first paint of the viewer after page
// 1 was rendered. Stall: the longest gap of a 1 ms GUI-thread timer from the first page until the
// last page was reached (continuous modes scroll 240 px every 8 ms; the one-page mode turns a page
// every 16 ms, or every BENCH_PDF_PAGE_MS).

#include "app/desktop/desktop_pdf_viewer.h"
#include "platform/media/media_module.h"
#include "platform/media/pdf_pages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfPageRenderer>
#include <QPdfView>
#include <QPdfWriter>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kPages = 300;
constexpr int kRuns = 5;

void writePdf(const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    const QString line = QStringLiteral("Constitutional bodies, their powers and the cases that shaped them. ");
    for (int page = 1; page <= kPages; ++page) {
        if (page > 1)
            writer.newPage();
        painter.setFont(QFont(QStringLiteral("Sans"), 22, QFont::Bold));
        painter.drawText(QRect(0, 0, writer.width(), 600), Qt::AlignCenter, QStringLiteral("Chapter %1").arg(page));
        painter.setFont(QFont(QStringLiteral("Sans"), 10));
        for (int row = 0; row < 40; ++row)
            painter.drawText(QRect(0, 700 + row * 220, writer.width(), 220), Qt::AlignLeft, line + line);
        painter.drawEllipse(QRect(writer.width() - 1400, writer.height() - 1400, 1200, 1200));
    }
}

// Serves one file to every GET on loopback.
class FileServer : public QTcpServer
{
public:
    explicit FileServer(QByteArray body)
        : m_body(std::move(body))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: "
                        + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n");
                    socket->write(m_body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost);
    }

private:
    QByteArray m_body;
};

// Watches the viewer: the first paint after page 1 was rendered, then the stalls while it scrolls.
class Probe : public QObject
{
public:
    std::function<QPdfView *()> view;
    QElapsedTimer clock;
    qint64 firstPageMs = -1;
    qint64 longestGapMs = 0;
    bool scrolling = false;
    bool done = false;

    Probe()
    {
        clock.start();
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        connect(&m_tick, &QTimer::timeout, this, [this] { tick(); });
        m_tick.start();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_rendered && firstPageMs < 0) {
            firstPageMs = clock.elapsed();
            QTimer::singleShot(0, this, [this] { startScrolling(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void tick()
    {
        const qint64 now = clock.elapsed();
        if (scrolling)
            longestGapMs = std::max(longestGapMs, now - m_last);
        m_last = now;
        QPdfView *pdfView = view();
        if (pdfView && !m_watched) {
            m_watched = true;
            pdfView->viewport()->installEventFilter(this);
            if (auto *renderer = pdfView->findChild<QPdfPageRenderer *>())
                connect(renderer, &QPdfPageRenderer::pageRendered, this, [this](int page) {
                    if (page == 0)
                        m_rendered = true;
                });
        }
    }

    void startScrolling()
    {
        QPdfView *pdfView = view();
        scrolling = true;
        m_last = clock.elapsed();
        const bool onePage = pdfView->pageMode() == QPdfView::PageMode::SinglePage;
        auto *step = new QTimer(this);
        const int pageMs = qEnvironmentVariableIntValue("BENCH_PDF_PAGE_MS");
        step->setInterval(onePage ? (pageMs > 0 ? pageMs : 16) : 8);
        connect(step, &QTimer::timeout, this, [this, pdfView, onePage, step] {
            QScrollBar *bar = pdfView->verticalScrollBar();
            const bool atEnd
                = onePage ? pdfView->pageNavigator()->currentPage() == kPages - 1 : bar->value() >= bar->maximum();
            if (atEnd) {
                step->stop();
                // Let the last pages render, then finish.
                QTimer::singleShot(400, this, [this] {
                    scrolling = false;
                    done = true;
                });
                return;
            }
            if (onePage) {
                bar->setValue(bar->maximum());
                QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
                QApplication::sendEvent(pdfView, &key);
            } else {
                bar->setValue(bar->value() + 240);
            }
        });
        step->start();
    }

    QTimer m_tick;
    qint64 m_last = 0;
    bool m_watched = false;
    bool m_rendered = false;
};

int runOnce(const QString &mode, const QString &file)
{
    Probe probe;
    QWidget window;
    window.resize(1280, 720);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    QPdfDocument document;
    QPdfView *bare = nullptr;
    QPointer<DesktopPdfViewerScreen> screen;
    std::unique_ptr<FileServer> server;
    if (mode == QLatin1String("bare")) {
        bare = new QPdfView;
        bare->setPageMode(QPdfView::PageMode::MultiPage);
        bare->setDocument(&document);
        layout->addWidget(bare);
        window.show();
        document.load(file);
        probe.view = [bare] { return bare; };
    } else {
        QString url;
        std::optional<QString> local;
        if (mode == QLatin1String("local")) {
            local = file;
        } else {
            QFile source(file);
            source.open(QIODevice::ReadOnly);
            server = std::make_unique<FileServer>(source.readAll());
            url = QStringLiteral("http://127.0.0.1:%1/book.pdf").arg(server->serverPort());
        }
        screen = new DesktopPdfViewerScreen(QStringLiteral("Indian Polity"), url, QStringLiteral("Polity"),
            std::nullopt, QStringLiteral("General"), local);
        layout->addWidget(screen);
        window.show();
        probe.view = [screen] {
            return screen && screen->pages() ? qobject_cast<QPdfView *>(screen->pages()->view()) : nullptr;
        };
    }
    QElapsedTimer limit;
    limit.start();
    while (!probe.done && limit.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("first-page-ms %lld stall-ms %lld\n", static_cast<long long>(probe.firstPageMs),
        static_cast<long long>(probe.longestGapMs));
    return probe.done ? 0 : 1;
}

struct Figures {
    qint64 firstPageMs = 0;
    qint64 stallMs = 0;
};

Figures runMode(const QString &program, const QString &mode, const QString &file)
{
    QList<qint64> firsts;
    qint64 worstStall = 0;
    for (int run = 0; run < kRuns; ++run) {
        QProcess process;
        process.start(program, { mode, file });
        process.waitForFinished(180000);
        const QList<QByteArray> words = process.readAllStandardOutput().trimmed().split(' ');
        if (words.size() < 4) {
            std::printf("%s: no figures (%s)\n", qPrintable(mode), process.readAllStandardError().constData());
            continue;
        }
        firsts << words[1].toLongLong();
        worstStall = std::max(worstStall, words[3].toLongLong());
    }
    std::sort(firsts.begin(), firsts.end());
    return { firsts.isEmpty() ? -1 : firsts[firsts.size() / 2], worstStall };
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication application(argc, argv);
    MediaModule::setModulePath(QStringLiteral(KESTOVAR_BENCH_MEDIA_MODULE));
    const QStringList arguments = application.arguments();
    if (arguments.size() == 3)
        return runOnce(arguments[1], arguments[2]);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("book.pdf"));
    QElapsedTimer made;
    made.start();
    writePdf(file);
    std::printf("generated %d pages, %lld KB in %lld ms\n", kPages, QFileInfo(file).size() / 1024,
        static_cast<long long>(made.elapsed()));
    const QString program = application.applicationFilePath();
    const Figures bare = runMode(program, QStringLiteral("bare"), file);
    std::printf("bare QPdfView          first page %4lld ms (median of %d)   longest stall scrolling %3lld ms\n",
        static_cast<long long>(bare.firstPageMs), kRuns, static_cast<long long>(bare.stallMs));
    for (const QString &mode : { QStringLiteral("local"), QStringLiteral("remote") }) {
        const Figures viewer = runMode(program, mode, file);
        std::printf("viewer, %-6s file    first page %4lld ms (median of %d)   longest stall %s %3lld ms   "
                    "first page / bare %.2f (target <= 1.5), stall target <= 50 ms\n",
            qPrintable(mode), static_cast<long long>(viewer.firstPageMs), kRuns,
            mode == QLatin1String("local") ? "paging   " : "scrolling", static_cast<long long>(viewer.stallMs),
            bare.firstPageMs > 0 ? double(viewer.firstPageMs) / double(bare.firstPageMs) : 0.0);
    }
    return 0;
}
