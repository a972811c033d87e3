// Opening, paging and zooming a 200-page PDF in the desktop viewer beside a bare QPdfView program.
//
//   bench_pdf                      generates the PDF, runs every mode 5 times as its own process and
//                                  prints medians, the ratio to the bare program and the worst stalls
//   bench_pdf <mode> <file.pdf>    one run: idle | bare | local | remote; prints
//                                  "first-page-ms N open-gap-ms N paging-gap-ms N zoom-gap-ms N"
//
// Each run shows a window with a page of the app first and lets it settle, as the student's window is
// when a document is opened (the app's fonts in use, the media module loaded since the shell showed, the
// network used before).
// Time to the first page: from the start of building the viewer in that window to its first paint after
// page 1 was rendered. Gaps: the longest gap of a 1 ms GUI-thread timer while opening (from the start of
// that build, so the first gap counts the build, up to the first page), while paging from the first
// page to the last (continuous modes scroll 240 px every 8 ms; the one-page mode turns a page every
// 16 ms, or every BENCH_PDF_PAGE_MS), and while the viewer zooms in steps from 0.75 to 3.0 and back,
// one step every 16 ms (not in the bare program). BENCH_PDF_TRACE=1 prints every gap over 5 ms, and
// the CLOCK_MONOTONIC time of the open to match against `perf record -k CLOCK_MONOTONIC`.

#include "app/desktop/media/desktop_pdf_viewer.h"
#include "app/desktop/kit/desktop_bars.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/widget/kit/label.h"
#include "platform/media/media_module.h"
#include "platform/media/pdf_pages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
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
#include <ctime>
#include <cstdio>
#include <functional>

namespace {

constexpr int kPages = 200;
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

// Watches the viewer: the first paint after page 1 was rendered, then the stalls while it pages and zooms.
class Probe : public QObject
{
public:
    std::function<QAbstractScrollArea *()> view;
    std::function<int()> currentPage;
    std::function<void(qreal)> zoom; // empty for the bare program
    bool onePage = false; // turns pages instead of scrolling
    QElapsedTimer clock;
    qint64 firstPageMs = -1;
    qint64 openGapMs = 0;
    qint64 pagingGapMs = 0;
    qint64 zoomGapMs = 0;
    bool done = false;

    Probe()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        connect(&m_tick, &QTimer::timeout, this, [this] { tick(); });
    }

    // The student asks for the document now: the clock starts, and the first tick measures the
    // building of the viewer too.
    void start()
    {
        clock.start();
        m_tick.start();
    }

    // Page 1 was rendered: its next paint shows it.
    void pageRendered(int page)
    {
        if (page == 0)
            m_rendered = true;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_rendered && firstPageMs < 0) {
            firstPageMs = clock.elapsed();
            QTimer::singleShot(0, this, [this] { startPaging(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    enum class Phase { opening, paging, zooming, finished };

    void tick()
    {
        const qint64 now = clock.elapsed();
        const qint64 gap = now - m_last;
        if (gap > 5 && qEnvironmentVariableIsSet("BENCH_PDF_TRACE"))
            std::fprintf(stderr, "gap %lld ms ending at %lld (phase %d)\n", static_cast<long long>(gap),
                static_cast<long long>(now), int(m_phase));
        m_last = now;
        if (m_phase == Phase::opening)
            openGapMs = std::max(openGapMs, gap);
        else if (m_phase == Phase::paging)
            pagingGapMs = std::max(pagingGapMs, gap);
        else if (m_phase == Phase::zooming)
            zoomGapMs = std::max(zoomGapMs, gap);
        QAbstractScrollArea *area = view();
        if (area && !m_watched) {
            m_watched = true;
            area->viewport()->installEventFilter(this);
        }
    }

    void startPaging()
    {
        QAbstractScrollArea *area = view();
        m_phase = Phase::paging;
        auto *step = new QTimer(this);
        const int pageMs = qEnvironmentVariableIntValue("BENCH_PDF_PAGE_MS");
        step->setInterval(onePage ? (pageMs > 0 ? pageMs : 16) : 8);
        connect(step, &QTimer::timeout, this, [this, area, step] {
            QScrollBar *bar = area->verticalScrollBar();
            const bool atEnd = onePage ? currentPage() == kPages - 1 : bar->value() >= bar->maximum();
            if (atEnd) {
                step->stop();
                step->deleteLater();
                // Let the last pages render, then zoom.
                QTimer::singleShot(400, this, [this] { startZooming(); });
                return;
            }
            if (onePage) {
                bar->setValue(bar->maximum());
                QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
                QApplication::sendEvent(area, &key);
            } else {
                bar->setValue(bar->value() + 240);
            }
        });
        step->start();
    }

    void startZooming()
    {
        if (!zoom) {
            finish();
            return;
        }
        m_phase = Phase::zooming;
        // 0.75 up to 3.0 and back down to 1.0, a step every 16 ms.
        QList<qreal> steps;
        for (qreal z = 0.75; z <= 3.0; z += 0.25)
            steps << z;
        for (qreal z = 2.75; z >= 1.0; z -= 0.25)
            steps << z;
        auto *step = new QTimer(this);
        step->setInterval(16);
        connect(step, &QTimer::timeout, this, [this, step, steps, next = 0]() mutable {
            if (next >= steps.size()) {
                step->stop();
                step->deleteLater();
                QTimer::singleShot(400, this, [this] { finish(); });
                return;
            }
            zoom(steps[next++]);
        });
        step->start();
    }

    void finish()
    {
        m_phase = Phase::finished;
        done = true;
    }

    QTimer m_tick;
    qint64 m_last = 0;
    Phase m_phase = Phase::opening;
    bool m_watched = false;
    bool m_rendered = false;
};

// The same 1 ms timer on an idle window for 3 s: on a busy machine the scheduler alone makes gaps.
int runIdle()
{
    QWidget window;
    window.resize(1280, 720);
    window.show();
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    while (clock.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("first-page-ms 0 open-gap-ms %lld paging-gap-ms 0 zoom-gap-ms 0\n", static_cast<long long>(longest));
    return 0;
}

int runOnce(const QString &mode, const QString &file)
{
    if (mode == QLatin1String("idle"))
        return runIdle();
    Probe probe;
    std::unique_ptr<QPdfDocument> document; // the bare program's, made when it opens; outlives its view
    QWidget window;
    window.resize(1280, 720);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window is up before the student opens the document, showing a page of the app (so the app's
    // fonts are in use, as they are by then), and the media module has been loading on a worker since
    // the shell showed.
    MediaModule::preload();
    auto *before = new QWidget;
    auto *beforeColumn = new QVBoxLayout(before);
    beforeColumn->addWidget(new DesktopPageBar(QStringLiteral("Polity"), QStringLiteral("Study material")));
    beforeColumn->addWidget(new KitLabel(QStringLiteral("Chapter 1 · Indian Polity"), DesktopText::body()));
    beforeColumn->addStretch();
    layout->addWidget(before);
    window.show();
    // The remote document's server is up, and the process has used the network before, as the app
    // has since sign-in (its REST client): one request through a manager of its own.
    std::unique_ptr<FileServer> server;
    QNetworkAccessManager network;
    if (mode == QLatin1String("remote")) {
        QFile source(file);
        source.open(QIODevice::ReadOnly);
        server = std::make_unique<FileServer>(source.readAll());
        QNetworkReply *reply
            = network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server->serverPort()))));
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    }
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    delete before;

    if (qEnvironmentVariableIsSet("BENCH_PDF_TRACE")) {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::fprintf(stderr, "open at monotonic %ld.%09ld\n", long(now.tv_sec), long(now.tv_nsec));
    }
    probe.start();
    QPdfView *bare = nullptr;
    QPointer<DesktopPdfViewerScreen> screen;
    if (mode == QLatin1String("bare")) {
        bare = new QPdfView;
        document = std::make_unique<QPdfDocument>();
        bare->setPageMode(QPdfView::PageMode::MultiPage);
        bare->setDocument(document.get());
        layout->addWidget(bare);
        document->load(file);
        probe.view = [bare] { return bare; };
        probe.currentPage = [bare] { return bare->pageNavigator()->currentPage(); };
        if (auto *renderer = bare->findChild<QPdfPageRenderer *>())
            QObject::connect(renderer, &QPdfPageRenderer::pageRendered, &probe, &Probe::pageRendered);
    } else {
        QString url;
        std::optional<QString> local;
        if (mode == QLatin1String("local")) {
            local = file;
        } else {
            url = QStringLiteral("http://127.0.0.1:%1/book.pdf").arg(server->serverPort());
        }
        screen = new DesktopPdfViewerScreen(QStringLiteral("Indian Polity"), url, QStringLiteral("Polity"),
            std::nullopt, QStringLiteral("General"), local);
        layout->addWidget(screen);
        probe.view = [screen] { return screen && screen->pages() ? screen->pages()->view() : nullptr; };
        probe.currentPage = [screen] { return screen->pages()->currentPage(); };
        probe.zoom = [screen](qreal z) { screen->_setZoom(z); };
        probe.onePage = screen->pages() && screen->pages()->pageMode() == PdfPages::PageMode::SinglePage;
        if (screen->pages())
            QObject::connect(screen->pages(), &PdfPages::pageRendered, &probe, &Probe::pageRendered);
    }
    if (qEnvironmentVariableIsSet("BENCH_PDF_TRACE"))
        std::fprintf(stderr, "viewer built in %lld ms\n", static_cast<long long>(probe.clock.elapsed()));
    QElapsedTimer limit;
    limit.start();
    while (!probe.done && limit.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("first-page-ms %lld open-gap-ms %lld paging-gap-ms %lld zoom-gap-ms %lld\n",
        static_cast<long long>(probe.firstPageMs), static_cast<long long>(probe.openGapMs),
        static_cast<long long>(probe.pagingGapMs), static_cast<long long>(probe.zoomGapMs));
    return probe.done ? 0 : 1;
}

struct Figures {
    qint64 firstPageMs = 0;
    qint64 openGapMs = 0; // the worst of the runs
    qint64 pagingGapMs = 0;
    qint64 zoomGapMs = 0;
};

Figures runMode(const QString &program, const QString &mode, const QString &file)
{
    QList<qint64> firsts;
    Figures worst;
    for (int run = 0; run < kRuns; ++run) {
        QProcess process;
        process.start(program, { mode, file });
        process.waitForFinished(180000);
        const QList<QByteArray> words = process.readAllStandardOutput().trimmed().split(' ');
        if (words.size() < 8) {
            std::printf("%s: no figures (%s)\n", qPrintable(mode), process.readAllStandardError().constData());
            continue;
        }
        firsts << words[1].toLongLong();
        worst.openGapMs = std::max(worst.openGapMs, words[3].toLongLong());
        worst.pagingGapMs = std::max(worst.pagingGapMs, words[5].toLongLong());
        worst.zoomGapMs = std::max(worst.zoomGapMs, words[7].toLongLong());
    }
    std::sort(firsts.begin(), firsts.end());
    worst.firstPageMs = firsts.isEmpty() ? -1 : firsts[firsts.size() / 2];
    return worst;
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
    const Figures idle = runMode(program, QStringLiteral("idle"), file);
    std::printf("idle window, 3 s        longest gap of the same timer %3lld ms (what the machine's load alone costs)\n",
        static_cast<long long>(idle.openGapMs));
    const Figures bare = runMode(program, QStringLiteral("bare"), file);
    std::printf("bare QPdfView          first page %4lld ms (median of %d)   longest gap: opening %3lld ms, "
                "scrolling %3lld ms\n",
        static_cast<long long>(bare.firstPageMs), kRuns, static_cast<long long>(bare.openGapMs),
        static_cast<long long>(bare.pagingGapMs));
    for (const QString &mode : { QStringLiteral("local"), QStringLiteral("remote") }) {
        const Figures viewer = runMode(program, mode, file);
        std::printf("viewer, %-6s file    first page %4lld ms (median of %d, %.2f x bare)   longest gap: opening "
                    "%3lld ms, %s %3lld ms, zooming %3lld ms (gap target <= 16 ms)\n",
            qPrintable(mode), static_cast<long long>(viewer.firstPageMs), kRuns,
            bare.firstPageMs > 0 ? double(viewer.firstPageMs) / double(bare.firstPageMs) : 0.0,
            static_cast<long long>(viewer.openGapMs), mode == QLatin1String("local") ? "paging" : "scrolling",
            static_cast<long long>(viewer.pagingGapMs), static_cast<long long>(viewer.zoomGapMs));
    }
    return 0;
}
