/*
 * Runs the desktop PDF viewer against a fake backend and checks how it opens, pages, zooms,
 * reports failures and saves a copy. Most tests build a ViewerFixture, give it a PDF either as a
 * served reply or as a file on disk, open a viewer and wait for loading to end before looking at
 * it. Downloads then run to their end as coroutines, and the tests read the library folder, the
 * sidecar and the notice to see the outcome. The PDFs are drawn at run time, so page counts and
 * colours are known. The picture test does its work only when a grab folder is given.
 */
#include "a11y_walk.h"
#include "desktop_grab_scope.h"
#include "layout_checks.h"
#include "shell_fixture.h"
#include "still_wall_clock.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/media/desktop_pdf_viewer.h"
#include "app/desktop/media/desktop_pdf_viewer_transfer.h"
#include "app/desktop/media/downloads/downloaded_courses_controller.h"
#include "app/desktop/media/downloads/downloads_ledger.h"
#include "app/desktop/shell/components/desktop_screen_parts.h"
#include "platform/async/fake_clock.h"
#include "platform/launcher/external_opener.h"
#include "platform/media/pdf_pages.h"
#include "platform/state/controller_registry.h"
#include "platform/storage/standard_folders.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QLabel>
#include <QLockFile>
#include <QTest>

namespace {

// A small three-page PDF.
QByteArray threePagePdf()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block matters: it destroys the painter first and the writer second, which
        // finishes the PDF. Reading the buffer before that would give a file without its closing
        // tables.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        // A painter begins on a first page that already exists, so newPage() is called from page 2
        // on. Calling it for page 1 too would put a blank page in front and make four.
        for (int page = 1; page <= 3; ++page) {
            if (page > 1)
                writer.newPage();
            painter.setFont(QFont(QStringLiteral("Sans"), 28));
            painter.drawText(QRect(0, 0, writer.width(), writer.height() / 3), Qt::AlignCenter,
                QStringLiteral("Chapter notes, page %1").arg(page));
            painter.drawRect(QRect(200, writer.height() / 2, writer.width() - 400, writer.height() / 4));
        }
    }
    return buffer.data();
}

// The colour that fills page n (from 0) of colouredPdf.
QColor pageColour(int page)
{
    // Steps the hue by 37 degrees a page and wraps at 360: page 0 has hue 0, page 7 has 259, page
    // 10 has 370 - 360 = 10. For the twelve pages used here no two colours come within the
    // tolerance of nearColour.
    return QColor::fromHsv((page * 37) % 360, 200, 220);
}

// A PDF of pages, each filled with its own colour.
QByteArray colouredPdf(int pages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        // Pages count from 0 here, unlike threePagePdf, so that the loop index is the argument of
        // pageColour. The fill covers the whole writable area, so a sample taken anywhere on it
        // tells which page is shown.
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            painter.fillRect(QRect(0, 0, writer.width(), writer.height()), pageColour(page));
        }
    }
    return buffer.data();
}

// Whether the widget shows anything dark: a rendered page's text, not the blank paper before it.
bool inkOn(QWidget *widget)
{
    // Grabs the widget afresh on each call, so a retrying check sees later paints. It stops at the
    // first pixel with a grey value below 80, and white paper has 255.
    const QImage shown = widget->grab().toImage();
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (qGray(shown.pixel(x, y)) < 80)
                return true;
        }
    }
    return false;
}

// Each channel may differ by at most 11, which absorbs small rounding in rendering while still
// telling the test pages apart.
bool nearColour(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) < 12 && qAbs(a.green() - b.green()) < 12 && qAbs(a.blue() - b.blue()) < 12;
}

// Built once and shared by the tests. QPdfWriter stamps a creation date into its output, so a
// second build could differ in bytes, and the tests compare saved files with this one byte by
// byte.
const QByteArray &fixture()
{
    static const QByteArray bytes = threePagePdf();
    return bytes;
}

// Every file below a folder, as paths relative to it.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    // Hidden files are included so that a leftover under a dotted name is counted too. A folder
    // that does not exist gives an empty list.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order; sorting lets callers compare against a literal list.
    files.sort();
    return files;
}

// The PDFs below a folder (sidecars left out).
QStringList pdfsBelow(const QString &folder)
{
    // The pattern is tied to the end of the name, so "a.pdf.meta.json" and "a.pdf.part" both drop
    // out.
    return filesBelow(folder).filter(QRegularExpression(QStringLiteral("\\.pdf$")));
}

// Reads the JSON kept beside a saved PDF, under the PDF's full name plus ".meta.json". A file that
// cannot be opened gives a null value, and text that is not JSON does not throw.
Json sidecarOf(const QString &pdf)
{
    QFile file(pdf + QStringLiteral(".meta.json"));
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    return Json::parse(file.readAll().toStdString(), nullptr, false);
}

// Whether the downloads ledger names the file.
bool ledgerNames(const QString &path)
{
    // A ledger that is absent or is not an object names nothing, so the answer is false.
    const std::optional<Json> ledger = runTask(DownloadsLedger::instance().readDownloadMetadata());
    if (!ledger || !ledger->is_object())
        return false;
    for (const auto &[id, entry] : ledger->items()) {
        // Compares the stored path as an exact string, so the caller must pass it with the
        // separators of the platform.
        if (entry.is_object() && entry.value("filePath", std::string()) == path.toStdString())
            return true;
    }
    return false;
}

// Shared setup for the viewer tests. While it lives, addresses handed to the external opener are
// collected in `opened` instead of reaching a real program, and the helpers serve, open, download
// and click.
struct ViewerFixture {
    ShellFixture f;
    QList<QUrl> opened;

    ViewerFixture()
    {
        // The launcher captures this fixture and returns true, so the code under test takes the
        // address as opened.
        ExternalOpener::setLauncher([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    // Takes the launcher away before the members are destroyed; otherwise a later open would write
    // into the list of a fixture that is gone.
    ~ViewerFixture() { ExternalOpener::setLauncher({}); }

    QString documents() const { return StandardFolders::documents(); }
    QString library() const { return documents() + QStringLiteral("/pdf_courses"); }

    // With the defaults this serves the shared three-page PDF. The failure tests vary the body,
    // status and content type separately, because a reply can claim to be a PDF without being one.
    void servePdf(const QString &path, const QByteArray &body = fixture(), int status = 200,
        const QByteArray &type = "application/pdf")
    {
        f.backend.on("GET", path, FakeResponse::text(body, status, type));
    }

    // Opens a viewer for the course "Polity" with no topic and the sub-topic "General", so its
    // downloads land in Polity/General/General. Callers showing a local file pass an empty url and
    // the path in `local`.
    DesktopPdfViewerScreen *open(const QString &url, const std::optional<QString> &local = std::nullopt,
        const QString &title = QStringLiteral("Polity notes"))
    {
        auto *viewer = new DesktopPdfViewerScreen(
            title, url, QStringLiteral("Polity"), std::nullopt, QStringLiteral("General"), local);
        f.show(viewer, QStringLiteral("/DesktopPdfViewerScreen"));
        return viewer;
    }

    // Polls with the event loop running, for up to five seconds. True means that loading has
    // ended, not that it succeeded: a viewer showing its failure panel passes too, so callers
    // check failed() themselves.
    static bool waitOpened(DesktopPdfViewerScreen *viewer)
    {
        QElapsedTimer timer;
        timer.start();
        while (viewer->isLoading() && timer.elapsed() < 5000)
            QTest::qWait(5);
        return !viewer->isLoading();
    }

    // Runs the download to its end. True means that the coroutine finished, which it also does
    // when the download fails and shows a notice, so the outcome has to be read from the notice or
    // the files.
    static bool download(DesktopPdfViewerScreen *viewer)
    {
        // The viewer is a parameter and not a capture: a coroutine keeps its parameters in its own
        // frame, while captures belong to the lambda object and die with it.
        auto run = [](DesktopPdfViewerScreen *viewer) -> QCoro::Task<bool> {
            auto downloadPdfTask = viewer->_downloadPdf();
            co_await std::move(downloadPdfTask);
            co_return true;
        };
        return runTask(run(viewer)).value_or(false);
    }

    // Looks the button up once and clicks it the given number of times. A missing button marks the
    // test as failed, but QVERIFY2 returns only from this helper, so the calling test carries on.
    static void click(DesktopPdfViewerScreen *viewer, const QString &label, int times = 1)
    {
        auto *button = qobject_cast<QAbstractButton *>(findByText(viewer, label));
        QVERIFY2(button, qPrintable(label));
        for (int i = 0; i < times; ++i)
            button->click();
    }
};

} // namespace

// The private slots are the tests. A slot ending in _data supplies the rows for the slot of the
// same name, which then runs once a row with a new fixture.
class PdfViewerTest : public QObject
{
    Q_OBJECT
private slots:
    // Walked as a screen reader walks it: every pressable named and acting, no picture a button.
    void readerFindsNoFaults()
    {
        ViewerFixture v;
        DesktopGrabScope dressed(v.f.root.get());
        const QString path = v.f.dir.filePath(QStringLiteral("notes.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fixture());
        // Closing flushes the bytes, so the viewer finds the whole document on disk.
        file.close();
        DesktopPdfViewerScreen *viewer = v.open(QString(), path);
        QVERIFY(ViewerFixture::waitOpened(viewer));
        // The walk reads the widgets as they stand, so the layout has to come to rest first.
        QVERIFY(LayoutChecks::settle(v.f.root.get()));
        const QStringList faults = a11yFaults(v.f.root.get());
        QVERIFY2(faults.isEmpty(), qPrintable(QLatin1Char('\n') + faults.join(QLatin1Char('\n'))));
    }

    void addressesOfTheBackend_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected"); // "@" stands for the backend origin
        // The first four rows end at the same address: "storage/" is added when missing and not
        // doubled when present, with or without a leading slash.
        QTest::newRow("storage path") << "storage/notes/a.pdf"
                                      << "@/storage/notes/a.pdf";
        QTest::newRow("bare path") << "notes/a.pdf"
                                   << "@/storage/notes/a.pdf";
        QTest::newRow("leading slash, storage") << "/storage/notes/a.pdf"
                                                << "@/storage/notes/a.pdf";
        QTest::newRow("leading slash") << "/notes/a.pdf"
                                       << "@/storage/notes/a.pdf";
        // The scheme is recognised whatever its case, and the address is passed on with its
        // capitals as written.
        QTest::newRow("absolute, capitals") << "HTTP://cdn.example/A.pdf"
                                            << "HTTP://cdn.example/A.pdf";
        // Blanks around an absolute address are dropped, while its query stays.
        QTest::newRow("absolute, trimmed") << "  https://cdn.example/a.pdf?sig=1 "
                                           << "https://cdn.example/a.pdf?sig=1";
    }
    void addressesOfTheBackend()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        ShellFixture f;
        // The base address ends in a slash and the expected texts have their own after the "@", so
        // one of the two is cut off here.
        const QString origin = f.backend.baseUrl().chopped(1);
        QCOMPARE(DesktopPdfViewerScreen::pdfUrlFor(url), expected.replace(QLatin1Char('@'), origin));
    }

    void localFileShowsOnePageAtATimeAndZoomsInSteps()
    {
        ViewerFixture v;
        const QString path = v.f.dir.filePath(QStringLiteral("notes.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fixture());
        file.close();

        DesktopPdfViewerScreen *viewer = v.open(QString(), path);
        QVERIFY(ViewerFixture::waitOpened(viewer));
        QVERIFY(!viewer->failed());
        QCOMPARE(viewer->pageCount(), 3);
        QVERIFY(findByText(viewer, QStringLiteral("Page 1 / 3")));
        // A local file is shown one page at a time;
        // remoteFileScrollsAndIsFetchedWithoutCredentials expects MultiPage for a fetched one.
        QCOMPARE(viewer->pages()->pageMode(), PdfPages::PageMode::SinglePage);
        QVERIFY(viewer->pages()->view()->isVisible());

        // Paging on past the end of a page turns it.
        viewer->pages()->view()->verticalScrollBar()->setValue(viewer->pages()->view()->verticalScrollBar()->maximum());
        QTest::keyClick(viewer->pages()->view(), Qt::Key_PageDown);
        QTRY_COMPARE(viewer->badgeText(), QStringLiteral("Page 2 / 3"));

        // Read before the first zoom click, because this is the view's own scale for a fitted
        // page. zoom() counts relative to it: a zoom of 3.0 has to give three times this factor,
        // and 0.75 three quarters of it.
        const qreal fitted = viewer->pages()->zoomFactor();
        ViewerFixture::click(viewer, QStringLiteral("Zoom in"), 12);
        QCOMPARE(viewer->zoom(), 3.0);
        QVERIFY(qAbs(viewer->pages()->zoomFactor() - 3 * fitted) < 1e-9);
        // Back to 1.0 first, so that the three clicks below start from the fitted page and not
        // from 3.0.
        ViewerFixture::click(viewer, QStringLiteral("Fit page"));
        QCOMPARE(viewer->zoom(), 1.0);
        ViewerFixture::click(viewer, QStringLiteral("Zoom out"), 3);
        QCOMPARE(viewer->zoom(), 0.75);
        QVERIFY(qAbs(viewer->pages()->zoomFactor() - 0.75 * fitted) < 1e-9);
    }

    // Pages render off the window's thread: after quick paging, what the view shows is the page last
    // asked for, not a render that was on its way for an earlier one.
    void quickPagingShowsThePageAskedFor()
    {
        ViewerFixture v;
        const QString path = v.f.dir.filePath(QStringLiteral("coloured.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(colouredPdf(12));
        file.close();
        DesktopPdfViewerScreen *viewer = v.open(QString(), path);
        QVERIFY(ViewerFixture::waitOpened(viewer));
        QAbstractScrollArea *view = viewer->pages()->view();
        // Samples one pixel in the middle of the width, 60 pixels down, from a new grab on each
        // call, so QTRY_VERIFY can watch the page change.
        const auto shown = [view] {
            return view->viewport()->grab().toImage().pixelColor(view->viewport()->width() / 2, 60);
        };
        QTRY_VERIFY(nearColour(shown(), pageColour(0)));
        // Page Down turns the page only from its lower end, hence the scroll to the maximum before
        // each key. There is no wait for a render between turns, so renders for earlier pages may
        // still be under way. Seven turns lead from page 1 to page 8, which is index 7 for
        // pageColour.
        for (int turn = 0; turn < 7; ++turn) {
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
            QTest::keyClick(view, Qt::Key_PageDown);
        }
        QCOMPARE(viewer->badgeText(), QStringLiteral("Page 8 / 12"));
        QTRY_VERIFY(nearColour(shown(), pageColour(7)));
        // Back and forth before anything renders ends on the page asked for too.
        QTest::keyClick(view, Qt::Key_PageUp);
        // From page 8, two keys up lead to page 6 and one down to page 7, index 6 for pageColour.
        QTest::keyClick(view, Qt::Key_PageUp);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        QTest::keyClick(view, Qt::Key_PageDown);
        QCOMPARE(viewer->badgeText(), QStringLiteral("Page 7 / 12"));
        QTRY_VERIFY(nearColour(shown(), pageColour(6)));
        // A late render for another page could still overwrite the right one after the check above
        // has passed, so the colour is looked at again after a pause.
        QTest::qWait(100);
        QVERIFY(nearColour(shown(), pageColour(6)));
    }

    void remoteFileScrollsAndIsFetchedWithoutCredentials()
    {
        ViewerFixture v;
        // A token is stored so that the check for empty headers below has something to catch:
        // without one, a request would carry no credentials anyway.
        v.f.storeToken(QStringLiteral("secret-token"));
        v.servePdf(QStringLiteral("/storage/notes/a.pdf"));
        // Built by hand and not through open(), to read the badge before the viewer is shown.
        // Until a page count is known it says "PDF".
        auto *viewer = new DesktopPdfViewerScreen(QStringLiteral("Notes"), QStringLiteral("notes/a.pdf"),
            QStringLiteral("Polity"), std::nullopt, QStringLiteral("General"));
        QCOMPARE(viewer->badgeText(), QStringLiteral("PDF"));
        v.f.show(viewer, QStringLiteral("/DesktopPdfViewerScreen"));
        QVERIFY(ViewerFixture::waitOpened(viewer));
        QVERIFY2(!viewer->failed(), qPrintable(viewer->failureText()));
        QCOMPARE(viewer->pageCount(), 3);
        QCOMPARE(viewer->badgeText(), QStringLiteral("Page 1 / 3"));
        QCOMPARE(viewer->pages()->pageMode(), PdfPages::PageMode::MultiPage);
        const QList<RecordedRequest> requests = v.f.backend.requestsTo(QStringLiteral("/storage/notes/a.pdf"));
        // One request in all: showing the document and counting its pages share a single fetch.
        QCOMPARE(requests.size(), 1);
        QVERIFY(requests[0].appHeaders().isEmpty());

        // Scrolling to the end reports the last page.
        viewer->pages()->view()->verticalScrollBar()->setValue(viewer->pages()->view()->verticalScrollBar()->maximum());
        QTRY_COMPARE(viewer->badgeText(), QStringLiteral("Page 3 / 3"));
    }

    void remoteRepliesThatAreNotAPdfShowTheFailurePanel_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // empty: the document opens
        const QByteArray html = "<html><body>Sign in again</body></html>";
        QTest::newRow("403") << 403 << html << "PDF access expired or was denied. Return to the course and try again.";
        QTest::newRow("404") << 404 << html << "This PDF is no longer available.";
        // A redirect counts as a failure and is reported by its number.
        QTest::newRow("302 not followed") << 302 << QByteArray() << "The PDF could not be loaded (HTTP 302).";
        // This reply has status 200 and is served as application/pdf, so only its content can give
        // it away.
        QTest::newRow("HTML with 200") << 200 << html << "The server did not return a valid PDF. Please try again.";
        // Three bytes stand before the PDF marker here, and the document must still open with its
        // three pages.
        QTest::newRow("marker after a BOM") << 200 << QByteArray("\xEF\xBB\xBF") + fixture() << "";
    }
    void remoteRepliesThatAreNotAPdfShowTheFailurePanel()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        ViewerFixture v;
        v.servePdf(QStringLiteral("/storage/a.pdf"), body, status, status == 200 ? "application/pdf" : "text/html");
        DesktopPdfViewerScreen *viewer = v.open(QStringLiteral("a.pdf"));
        QVERIFY(ViewerFixture::waitOpened(viewer));
        // An empty expectation marks the row that has to open; the other rows go on to the failure
        // panel.
        if (expected.isEmpty()) {
            QVERIFY2(!viewer->failed(), qPrintable(viewer->failureText()));
            QCOMPARE(viewer->pageCount(), 3);
            return;
        }
        QVERIFY(viewer->failed());
        QCOMPARE(viewer->failureText(), expected);
        QCOMPARE(viewer->badgeText(), QStringLiteral("PDF"));
        QVERIFY(findByText(viewer, QStringLiteral("Unable to open this PDF")));
        QVERIFY(findByText(viewer, expected));
        // The panel takes the place of the pages, so the page view must not be visible behind it.
        QVERIFY(!viewer->pages()->view()->isVisible());
    }

    void noConnectionAsksToCheckTheConnection()
    {
        ViewerFixture v;
        // Listening and closing again yields a port that was free a moment ago, so the connection
        // is refused and the test needs no network. The port number has to be read before close(),
        // which forgets it.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString address = QStringLiteral("http://127.0.0.1:%1/a.pdf").arg(closed.serverPort());
        closed.close();
        DesktopPdfViewerScreen *viewer = v.open(address);
        QVERIFY(ViewerFixture::waitOpened(viewer));
        QVERIFY(viewer->failed());
        QVERIFY(findByText(viewer, QStringLiteral("Please check your internet connection and try again.")));
    }

    void downloadPlansName_data()
    {
        QTest::addColumn<QString>("course");
        QTest::addColumn<QString>("topic"); // "-" for none
        QTest::addColumn<QString>("subTopic");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected"); // below pdf_courses
        // A forbidden character becomes an underscore, one for one: "Unit 1: Notes?" gives "Unit
        // 1_ Notes_". The number handed to the plan follows after a hyphen.
        QTest::newRow("title with colon and question mark") << "Polity"
                                                            << "-"
                                                            << "General"
                                                            << "Unit 1: Notes?"
                                                            << "Polity/General/General/Unit 1_ Notes_-1234.pdf";
        QTest::newRow("e-book: no topic") << "Economy"
                                          << "-"
                                          << "General"
                                          << "Budget"
                                          << "Economy/General/General/Budget-1234.pdf";
        // A blank course falls back to "PDF Downloads", and a topic loses the blanks around it.
        QTest::newRow("blank course, topic given") << "   "
                                                   << " Constitution "
                                                   << "Articles"
                                                   << "A"
                                                   << "PDF Downloads/Constitution/Articles/A-1234.pdf";
        // Three question marks are a name of three underscores, not an empty one. The blank topic
        // and sub-topic become "General", and the empty title becomes "PDF".
        QTest::newRow("forbidden characters only") << "???"
                                                   << " "
                                                   << ""
                                                   << ""
                                                   << "___/General/General/PDF-1234.pdf";
        // A name made of dots alone turns into a single underscore, so no part of the path can
        // mean "this folder" or "the one above".
        QTest::newRow("dots cannot step up") << ".."
                                             << "."
                                             << ".."
                                             << ".."
                                             << "_/_/_/_-1234.pdf";
        // Control characters vanish without an underscore, unlike forbidden ones: "a\nb" becomes
        // "ab".
        QTest::newRow("control characters dropped") << QString("Po\x01lity") << "-" << QString("Gen\teral")
                                                    << QString("a\nb") << "Polity/General/General/ab-1234.pdf";
        // Separators inside a name must not create further folders, so "a/b\c" stays one folder,
        // "a_b_c". The sub-topic "x" appears twice because it also stands in for the missing
        // topic.
        QTest::newRow("separators") << "a/b\\c"
                                    << "-"
                                    << "x"
                                    << "y|z"
                                    << "a_b_c/x/x/y_z-1234.pdf";
    }
    void downloadPlansName()
    {
        QFETCH(QString, course);
        QFETCH(QString, topic);
        QFETCH(QString, subTopic);
        QFETCH(QString, title);
        QFETCH(QString, expected);
        // No topic and a blank topic are different inputs, so "-" is turned into nullopt while " "
        // is passed on as it is.
        const std::optional<QString> topicName = topic == QLatin1String("-") ? std::nullopt : std::optional(topic);
        const DesktopPdfDownloadPlan plan
            = DesktopPdfViewerScreen::downloadPlan(QStringLiteral("/docs"), course, topicName, subTopic, title, 1234);
        // The saved path uses the platform's separators; it is brought back to forward slashes to
        // match the rows.
        QCOMPARE(QDir(QStringLiteral("/docs/pdf_courses")).relativeFilePath(QDir::fromNativeSeparators(plan.savedPath)),
            expected);
        QCOMPARE(plan.fileName, expected.section(QLatin1Char('/'), -1));
    }

    void longNamesStayUnderTheFileSystemLimit()
    {
        // This letter takes three bytes in UTF-8, so 300 of them make 900 bytes. The limits count
        // bytes, not characters.
        const QString tamil(300, QChar(0x0BA4));
        const DesktopPdfDownloadPlan plan = DesktopPdfViewerScreen::downloadPlan(
            QStringLiteral("/docs"), tamil, std::nullopt, tamil, tamil, 1734000000000);
        QVERIFY(plan.courseFolder.toUtf8().size() <= 200);
        // 60 letters are 180 bytes, so a name cut to 200 bytes has room for them. This makes sure
        // that the cut does not take far more than it must.
        QVERIFY(plan.courseFolder.startsWith(tamil.left(60)));
        // The temporary name is the longest one used on disk, so ".part" is counted against the
        // 255 bytes that common file systems allow for a name.
        QVERIFY((plan.fileName + QStringLiteral(".part")).toUtf8().size() <= 255);
        // The cut falls on the title, never on the stamp and extension, which tell downloads of
        // the same title apart.
        QVERIFY(plan.fileName.endsWith(QStringLiteral("-1734000000000.pdf")));
    }

    void downloadSavesTheSameBytesAndRecordsIt()
    {
        ViewerFixture v;
        v.servePdf(QStringLiteral("/storage/notes/a.pdf"));
        DesktopPdfViewerScreen *viewer
            = v.open(QStringLiteral("notes/a.pdf?sig=abc"), std::nullopt, QStringLiteral("Unit 1: Notes?"));
        QVERIFY(ViewerFixture::waitOpened(viewer));
        // The notice's own time passes on this clock.
        FakeClock clock(QDateTime::currentDateTime());
        clock.install();
        QVERIFY(ViewerFixture::download(viewer));

        const QStringList files = pdfsBelow(v.library());
        QCOMPARE(files.size(), 1);
        // The stamp comes from the time of the run, so just its thirteen digits are checked.
        QVERIFY(QRegularExpression(QStringLiteral("^Polity/General/General/Unit 1_ Notes_-\\d{13}\\.pdf$"))
                    .match(files[0])
                    .hasMatch());
        const QString saved = v.library() + QLatin1Char('/') + files[0];
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), fixture());
        // Exactly the PDF and its sidecar: the temporary ".part" file must be gone. The list is
        // sorted, and the shorter of the two names comes first.
        QCOMPARE(filesBelow(v.library()), QStringList({ files[0], files[0] + QStringLiteral(".meta.json") }));

        // The library knows it by its sidecar only, and the Downloads lists were refreshed.
        const Json sidecar = sidecarOf(saved);
        QCOMPARE(sidecar.value("contentType", std::string()), std::string("pdf"));
        QCOMPARE(sidecar.value("title", std::string()), std::string("Unit 1: Notes?"));
        QCOMPARE(sidecar.value("course", std::string()), std::string("Polity"));
        QCOMPARE(sidecar.value("topic", std::string()), std::string("General"));
        QCOMPARE(sidecar.value("subTopic", std::string()), std::string("General"));
        // The viewer was opened with "?sig=abc", but the recorded address ends at ".pdf": the
        // query is not kept.
        QCOMPARE(QString::fromStdString(sidecar.value("sourceUrl", std::string())),
            v.f.backend.url(QStringLiteral("storage/notes/a.pdf")));
        // Native separators, since ledgerNames compares whole strings; with others the check would
        // pass without testing anything.
        QVERIFY(!ledgerNames(QDir::toNativeSeparators(saved)));
        auto *downloads = ControllerRegistry::instance().find<DownloadedCoursesController>();
        QCOMPARE(downloads->allDownloadedPdfs().size(), 1);

        QCOMPARE(v.f.noticeTitle(), QStringLiteral("PDF downloaded"));
        // The whole path: every shown line fits the notice, the tooltip holds it all.
        auto *pathText = v.f.messenger->findChild<QLabel *>(QStringLiteral("snackBarText"));
        QVERIFY(pathText);
        QCOMPARE(pathText->toolTip(), saved);
        // The label must be at least as tall as its wrapped text needs at this width, or the last
        // line would be cut off.
        QVERIFY(pathText->height() >= pathText->heightForWidth(pathText->width()));
        // The lines may break at any blank of the path, which depends on the temporary folder's length.
        const QRegularExpression blanks(QStringLiteral("\\s"));
        // Blanks are taken out of both sides: the first eight characters "Unit 1_ " become
        // "Unit1_", which is found wherever the line was broken.
        QVERIFY(QString(pathText->text()).remove(blanks).contains(QFileInfo(saved).fileName().left(8).remove(blanks)));
        QPushButton *action = v.f.messenger->currentAction();
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("Open"));
        // The notice waits for its action.
        clock.advance(4500);
        QVERIFY(v.f.messenger->currentAction());
        action->click();
        // The fixture's launcher has recorded the address, so the file itself is not opened.
        QCOMPARE(v.opened, QList<QUrl> { QUrl::fromLocalFile(saved) });
        QVERIFY(!v.f.messenger->isShowing());
    }

    // A page's notices close with it: the "PDF downloaded" notice waits for its action only while the
    // viewer is shown, and a page pushed over the viewer leaves it be.
    void noticeClosesWithTheViewer()
    {
        ViewerFixture v;
        v.servePdf(QStringLiteral("/storage/notes/a.pdf"));
        // A page below the viewer, so that going back has somewhere to land when the viewer
        // closes.
        v.f.show(new QWidget, QStringLiteral("course"));
        DesktopPdfViewerScreen *viewer = v.open(QStringLiteral("notes/a.pdf"));
        QVERIFY(ViewerFixture::waitOpened(viewer));
        QVERIFY(ViewerFixture::download(viewer));
        QCOMPARE(v.f.noticeTitle(), QStringLiteral("PDF downloaded"));
        auto *over = new QWidget;
        v.f.show(over, QStringLiteral("over"));
        QVERIFY(v.f.messenger->isShowing());
        // This closes the page on top and uncovers the viewer, whose notice must still be there.
        // The second step back closes the viewer and takes the notice along.
        QVERIFY(v.f.nav->back());
        QVERIFY(v.f.messenger->isShowing());
        QVERIFY(v.f.nav->back());
        QVERIFY(!v.f.messenger->isShowing());
        // A later notice of another page is not the viewer's to close.
        QVERIFY(ViewerFixture::download(v.open(QStringLiteral("notes/a.pdf"))));
        // Replaces the viewer's notice before the viewer goes. Thirty seconds keep it from running
        // out by itself during the check.
        desktopSnack(QStringLiteral("Elsewhere"), QStringLiteral("Not the viewer's"), { .duration = std::chrono::seconds(30) });
        QVERIFY(v.f.nav->back());
        // Gives work queued by the closing page time to run, so that a late dismissal would be
        // noticed.
        QTest::qWait(20);
        QCOMPARE(v.f.noticeTitle(), QStringLiteral("Elsewhere"));
    }

    void localFileIsCopiedAsANewSavedPdf()
    {
        ViewerFixture v;
        const QString saved = v.f.dir.filePath(QStringLiteral("saved.pdf"));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fixture());
        file.close();
        DesktopPdfViewerScreen *viewer = v.open(QString(), saved);
        QVERIFY(ViewerFixture::waitOpened(viewer));
        QVERIFY(ViewerFixture::download(viewer));
        const QStringList files = pdfsBelow(v.library());
        QCOMPARE(files.size(), 1);
        const QString copy = v.library() + QLatin1Char('/') + files[0];
        QFile copied(copy);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), fixture());
        // For a copied file the sidecar names the path it was copied from in place of a web
        // address.
        QCOMPARE(QString::fromStdString(sidecarOf(copy).value("sourceUrl", std::string())), saved);
    }

    void failedDownloadsLeaveNothingBehind_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // A download words a 404 in its own way, unlike the viewer's failure panel. The other two
        // rows use the same texts as the panel.
        QTest::newRow("404") << 404 << QByteArray("missing") << "Exception: Download failed (404)";
        QTest::newRow("HTML with 200") << 200 << QByteArray(4000, 'x')
                                       << "The server did not return a valid PDF. Please try again.";
        QTest::newRow("302 not followed") << 302 << QByteArray() << "The PDF could not be loaded (HTTP 302).";
    }
    void failedDownloadsLeaveNothingBehind()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        ViewerFixture v;
        v.servePdf(QStringLiteral("/storage/a.pdf"), body, status, "text/html");
        DesktopPdfViewerScreen *viewer = v.open(QStringLiteral("a.pdf"));
        QVERIFY(ViewerFixture::waitOpened(viewer));
        // The viewer has failed to open the document by now, yet its download still runs and
        // reports for itself.
        QVERIFY(ViewerFixture::download(viewer));
        QCOMPARE(v.f.noticeTitle(), QStringLiteral("Unable to download PDF"));
        QCOMPARE(v.f.notice(), expected);
        // Nothing was saved, so the notice must not offer to open anything.
        QVERIFY(!v.f.messenger->currentAction());
        // The folders stay, with no file in them; nothing was recorded.
        QVERIFY(QDir(v.library() + QStringLiteral("/Polity/General/General")).exists());
        QCOMPARE(filesBelow(v.library()), QStringList());
    }

    // A link planted at the temporary name is replaced, never written through, for a fetched and a
    // copied PDF alike.
    void aLinkAtThePartNameIsNotFollowed_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::addColumn<bool>("local");
        QTest::newRow("dangling link, fetched") << true << false;
        QTest::newRow("live link, fetched") << false << false;
        QTest::newRow("dangling link, copied") << true << true;
        QTest::newRow("live link, copied") << false << true;
    }
    void aLinkAtThePartNameIsNotFollowed()
    {
        QFETCH(bool, dangling);
        QFETCH(bool, local);
        ViewerFixture v;
        v.servePdf(QStringLiteral("/storage/a.pdf"));
        // Both library hooks are replaced by coroutines that do nothing, which leaves just the
        // writing of the file under test.
        setDesktopPdfLibraryHooks({ [](DesktopPdfRecord) -> QCoro::Task<> { co_return; },
            []() -> QCoro::Task<> { co_return; } });
        const auto restore = qScopeGuard([] { setDesktopPdfLibraryHooks({}); });
        // The plan is filled in by hand with a fixed name, because the link has to be planted at
        // the ".part" path before the download starts.
        DesktopPdfDownloadRequest request;
        request.plan.root = v.library();
        request.plan.folder = v.library() + QStringLiteral("/Polity/General/General");
        request.plan.fileName = QStringLiteral("Notes-1700000000000.pdf");
        request.plan.savedPath = request.plan.folder + QLatin1Char('/') + request.plan.fileName;
        request.plan.title = QStringLiteral("Notes");
        // The link needs an existing folder to stand in.
        QVERIFY(QDir().mkpath(request.plan.folder));
        const PlantedLink link(request.plan.savedPath + QStringLiteral(".part"), dangling);
        QVERIFY(link.isPlanted());
        if (local) {
            const QString source = v.f.dir.filePath(QStringLiteral("source.pdf"));
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(fixture());
            file.close();
            // A request with a local path is copied from disk; the other branch sets an address to
            // fetch instead.
            request.localPath = source;
        } else {
            request.url = v.f.backend.url(QStringLiteral("storage/a.pdf"));
        }
        QCOMPARE(runOrThrow(runDesktopPdfDownload(request)), request.plan.savedPath);
        // Writing through the link would have changed or created its target. The next check covers
        // the other way to go wrong, moving the link itself to the final name.
        QVERIFY(link.outsideUnchanged());
        QVERIFY(!QFileInfo(request.plan.savedPath).isSymLink());
        QFile saved(request.plan.savedPath);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), fixture());
    }

    void aLinkedFolderCannotLeadOutOfTheLibrary()
    {
        ViewerFixture v;
        v.servePdf(QStringLiteral("/storage/a.pdf"));
        const QString outside = v.f.dir.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(QDir().mkpath(v.library()));
        // "Polity" is the course folder that the download would use, so following the link would
        // put the PDF in a folder beside the library.
        QVERIFY(QFile::link(outside, v.library() + QStringLiteral("/Polity")));
        DesktopPdfViewerScreen *viewer = v.open(QStringLiteral("a.pdf"));
        QVERIFY(ViewerFixture::waitOpened(viewer));
        QVERIFY(ViewerFixture::download(viewer));
        QCOMPARE(v.f.noticeTitle(), QStringLiteral("Unable to download PDF"));
        // The notice alone is not enough: no file may have been written to the link's target
        // before the download was refused.
        QCOMPARE(filesBelow(outside), QStringList());
    }

    void grabAt1280x720()
    {
        const QString folder = grabFolder();
        if (folder.isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        ViewerFixture v;
        DesktopGrabScope dressed(v.f.root.get());
        // The notice of the download shows the saved path, stamped with the time: the same folder and
        // moment in every run. The folder is not below the run's own temporary folder, so runs side by
        // side take turns with it.
        const StillWallClock stamped;
        const QString home = QStringLiteral("/tmp/kestovar_pdf_grab");
        // The lock file stands beside the folder and not in it, because the folder is deleted
        // while the lock is held.
        QLockFile turn(home + QStringLiteral(".lock"));
        QVERIFY(turn.lock());
        // Clears what an interrupted run may have left, so that old files do not show up in the
        // pictures.
        QDir(home).removeRecursively();
        QVERIFY(QDir().mkpath(home));
        StandardFolders::setRoot(home);
        // Declared after the fixture and the lock, so it runs before either is destroyed: the
        // folder is deleted while this run still holds its turn.
        const auto restoreHome = qScopeGuard([&] {
            StandardFolders::setRoot(v.f.dir.path());
            QDir(home).removeRecursively();
        });
        v.servePdf(QStringLiteral("/storage/notes/a.pdf"));
        v.servePdf(QStringLiteral("/storage/gone.pdf"), "gone", 404, "text/html");
        DesktopPdfViewerScreen *viewer = v.open(
            QStringLiteral("notes/a.pdf"), std::nullopt, QStringLiteral("Indian Polity - Part 1: The Constitution"));
        QVERIFY(ViewerFixture::waitOpened(viewer));
        QVERIFY(ViewerFixture::download(viewer));
        // Once the first page's render is on screen (the paper is blank until then) and the notice
        // has taken its place.
        QTRY_VERIFY(inkOn(viewer->pages()->view()->viewport()));
        QVERIFY(v.f.messenger->isShowing());
        QVERIFY(LayoutChecks::settleForPicture(v.f.root.get()));
        QVERIFY(v.f.root->grab().save(folder + QStringLiteral("/pdf_viewer_remote.png")));
        // Otherwise the download notice would cover part of the next picture.
        v.f.messenger->hideCurrentSnackBar();
        // The page is painted scaled until its render at the new zoom arrives: the picture waits for it.
        QObject *pages = nullptr;
        // The object that renders is found by its signal, as the test has no typed access to it.
        // If several children have this signal, the last one is used.
        for (QObject *child : viewer->findChildren<QObject *>()) {
            if (child->metaObject()->indexOfSignal("pageRendered(int)") >= 0)
                pages = child;
        }
        QVERIFY(pages);
        // The spy is set up before the clicks, so a render that arrives at once is not missed. The
        // signal is named as text because the object is known only as a QObject.
        QSignalSpy rendered(pages, SIGNAL(pageRendered(int)));
        ViewerFixture::click(viewer, QStringLiteral("Zoom in"), 2);
        // Neighbouring pages may be rendered too, so the wait is for the page on show. The signal
        // counts pages from 0 and currentPage() from 1: page 1 is announced as 0.
        QTRY_VERIFY(std::any_of(rendered.cbegin(), rendered.cend(),
            [viewer](const QList<QVariant> &signal) { return signal.at(0).toInt() == viewer->currentPage() - 1; }));
        QVERIFY(LayoutChecks::settleForPicture(v.f.root.get()));
        QVERIFY(v.f.root->grab().save(folder + QStringLiteral("/pdf_viewer_zoomed.png")));
        // Opened over the first viewer, for an address that answers 404, so the last picture shows
        // the failure panel.
        DesktopPdfViewerScreen *failed = v.open(QStringLiteral("gone.pdf"), std::nullopt, QStringLiteral("Old notes"));
        QVERIFY(ViewerFixture::waitOpened(failed));
        QVERIFY(LayoutChecks::settleForPicture(v.f.root.get()));
        QVERIFY(v.f.root->grab().save(folder + QStringLiteral("/pdf_viewer_failed.png")));
    }
};

// The moc file included below holds the meta-object code of the class. Since the class is defined
// in a .cpp file, that include has to come after its definition.
KESTOVAR_TEST(PdfViewerTest)

#include "pdf_viewer_test.moc"
