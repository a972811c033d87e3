// The phone PDF viewers: the download with its progress and checks, the private copy, the bookmark
// and its key, and the viewer of a saved file.

#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/all_pdf_screen/pdf_viewer_page.h"
#include "app/screen/all_pdf_screen/pdf_viewer_screen.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/theme/app_fonts.h"
#include "app/theme/lms_theme.h"
#include "app/widget/kit/label.h"
#include "platform/media/pdf_pages.h"
#include "platform/display/screen_scale.h"
#include "platform/storage/preferences.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTest>

namespace {

// Drives the two PDF screens inside a shell fixture whose backend answers from canned routes. A
// six-page PDF is painted once in memory and served as the good download, while an HTML body sent
// with 200 and a plain 403 play the bad ones. A test puts the page on the navigator, lets the
// event loop run the download and waits with the QTRY macros, because results arrive after open()
// has returned. The copies folder and the preferences lie outside the page object, so tests
// prepare them before the page opens and inspect them afterwards.
QByteArray sixPagePdf()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter and then the writer before the buffer is read. The
        // closing parts of a PDF are written when painting ends, so reading earlier would give a
        // cut-off file.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        for (int page = 1; page <= 6; ++page) {
            // The writer already stands on its first page, so a newPage() before page 1 would
            // leave a blank sheet and make seven pages instead of the six the tests count.
            if (page > 1)
                writer.newPage();
            painter.setFont(QFont(QStringLiteral("Sans"), 28));
            painter.drawText(QRect(0, 0, writer.width(), writer.height() / 3), Qt::AlignCenter,
                QStringLiteral("Unit notes, page %1").arg(page));
            painter.drawRect(QRect(200, writer.height() / 2, writer.width() - 400, writer.height() / 4));
        }
    }
    return buffer.data();
}

// Built on the first call rather than at program start, since drawing text needs the GUI
// application to exist. Later calls return the same bytes.
const QByteArray &pdf()
{
    static const QByteArray bytes = sixPagePdf();
    return bytes;
}

// A phone-sized root in the light theme.
struct PdfFixture : ShellFixture {
    PdfFixture()
    {
        AppFonts::load();
        ScreenScale::instance().setScreenSize(QSize(375, 812));
        root->resize(375, 812);
        LmsTheme::applyTo(root.get(), LmsTheme::light());
        backend.on("GET", "/files/notes.pdf", FakeResponse::text(pdf(), 200, "application/pdf"));
        backend.on("GET", "/files/page.pdf", FakeResponse::text("<html>sign in</html>", 200, "text/html"));
        backend.on("GET", "/files/expired.pdf", FakeResponse::text("denied", 403, "text/plain"));
    }
    // Runs before the ShellFixture part is destroyed, so the viewer is replaced while the backend
    // and the navigator it was opened with still exist.
    ~PdfFixture() { nav->replaceAll(new QWidget, QStringLiteral("end"), Navigator::Transition::None); }

    // Pushes a plain page first, so that nav->back() has somewhere to return to. The caller does
    // not own the returned page: going back destroys it.
    PDFViewerPage *open(const QString &path)
    {
        nav->push(new QWidget, QStringLiteral("lessons"));
        auto *page = new PDFViewerPage(backend.url(path), QStringLiteral("Unit 1 Notes"));
        show(page, QStringLiteral("PDFViewerPage"));
        return page;
    }
    // Lists part files along with finished copies, so comparing with one expected name also proves
    // that no part file remains.
    QStringList copies() const { return QDir(PDFViewerPage::copiesFolder()).entryList(QDir::Files); }
};

// Skips hidden icons of the same name and returns an empty text when none is visible;
// bookmarkJumpAndTooltips relies on that to see that the jump action is gone.
QString tooltipOf(const QWidget *root, const QString &name)
{
    for (auto *icon : root->findChildren<LearnBarIcon *>(name)) {
        if (icon->isVisible())
            return icon->button()->toolTip();
    }
    return {};
}

// Hidden labels do not count, so a QTRY_COMPARE on the result waits both for the text and for the
// label to be shown.
QString shownText(const QWidget *root, const QString &name)
{
    for (auto *label : root->findChildren<KitLabel *>(name)) {
        if (label->isVisible())
            return label->text();
    }
    return {};
}

} // namespace

class PdfViewerPageTest : public QObject
{
    Q_OBJECT
private slots:
    // The key is the same in every run, so a bookmark survives a restart.
    void bookmarkKey_data()
    {
        // The expected keys are written out instead of computed: a change to the key's derivation
        // fails here, where it would otherwise lose the bookmarks stored under the old keys.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("key");
        QTest::newRow("unit 1") << "https://cdn.example.com/notes/unit1.pdf"
                                << "pdf_bm_1355932854";
        QTest::newRow("unit 2") << "https://cdn.example.com/notes/unit2.pdf"
                                << "pdf_bm_113295519";
        QTest::newRow("empty") << ""
                               << "pdf_bm_18652613";
    }
    void bookmarkKey()
    {
        QFETCH(QString, address);
        QFETCH(QString, key);
        QCOMPARE(PDFViewerPage::_bookmarkKey(address), key);
    }

    // With a Content-Length the progress reaches the whole; the copy is private and goes with the
    // screen.
    void downloadsIntoAPrivateCopy()
    {
        PdfFixture f;
        PDFViewerPage *page = f.open("/files/notes.pdf");
        // The QPointer turns null when the page is destroyed, which lets the test watch for that
        // without touching a dangling pointer.
        QPointer<PDFViewerPage> guard(page);
        QTRY_VERIFY(page->localPath().has_value());
        QCOMPARE(page->progress(), 1.0);
        const QString copy = *page->localPath();
        QVERIFY(copy.startsWith(PDFViewerPage::copiesFolder()));
        QCOMPARE(f.copies(), QStringList({ QFileInfo(copy).fileName() })); // no part file left
        QTRY_COMPARE(page->pageCount(), 6);
        QTRY_COMPARE(shownText(page, "pdfPageBadge"), QStringLiteral("Page 1 of 6"));
        QVERIFY(f.nav->back());
        QTRY_VERIFY(!guard);
        // Checked without waiting, so the copy has to be gone by the time the page object is.
        QVERIFY(f.copies().isEmpty());
    }

    // A part file a killed run left in the viewer's folder goes with the next download; a recent one
    // (another run may be writing it) stays.
    void staleViewerPartsGoWithTheNextDownload()
    {
        PdfFixture f;
        const QString folder = PDFViewerPage::copiesFolder();
        const QString stale = folder + QStringLiteral("/100-00000000000a.pdf.part");
        const QString recent = folder + QStringLiteral("/200-00000000000b.pdf.part");
        for (const QString &path : { stale, recent }) {
            QFile part(path);
            QVERIFY(part.open(QIODevice::WriteOnly));
            part.write("%PDF-1.7 half");
        }
        // Opened again only after the writing handle has closed, because a later write would set
        // the modification time back to now. ReadWrite keeps the content, and setFileTime() needs
        // an open file.
        QFile old(stale);
        QVERIFY(old.open(QIODevice::ReadWrite));
        // Ten minutes old counts as abandoned, while the file written a moment ago does not; the
        // viewer's age limit lies somewhere between.
        QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime));
        old.close();
        PDFViewerPage *page = f.open("/files/notes.pdf");
        QTRY_VERIFY(page->localPath().has_value());
        QVERIFY(!QFileInfo::exists(stale));
        QVERIFY(QFileInfo::exists(recent));
    }

    void refusedReplies_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("HTML with 200") << "/files/page.pdf"
                                       << "The server did not return a valid PDF. Please try again.";
        QTest::newRow("403") << "/files/expired.pdf"
                             << "PDF access expired or was denied. Return to the course and try again.";
    }
    void refusedReplies()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        PdfFixture f;
        // The download starts with the page: listen before the event loop runs.
        auto *page = new PDFViewerPage(f.backend.url(path), QStringLiteral("Unit 1 Notes"));
        QSignalSpy ended(page, &PDFViewerPage::downloadEnded);
        f.show(page, QStringLiteral("PDFViewerPage"));
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().toBool(), false);
        // The message can follow the signal, hence the wait. Both texts are searched from the
        // root, so they may appear outside the page.
        QTRY_VERIFY(findByText(f.root.get(), message));
        QVERIFY(findByText(f.root.get(), "Error"));
        // The page stays open after a failure and keeps its waiting text.
        QVERIFY(findByText(page, "Preparing PDF"));
        QVERIFY(f.copies().isEmpty());
    }

    // A bookmark above page 1 is jumped to after the load; the actions follow the page shown.
    void bookmarkJumpAndTooltips()
    {
        PdfFixture f;
        // Stored before the page exists and under the full backend address, the same one open()
        // passes on; any other spelling of the address would give another key.
        Preferences::instance().setInt(PDFViewerPage::_bookmarkKey(f.backend.url("/files/notes.pdf")), 3);
        PDFViewerPage *page = f.open("/files/notes.pdf");
        // Needs no wait: the bookmark is known as soon as open() returns, whereas the jump to it
        // needs the loaded pages.
        QCOMPARE(page->bookmark(), 3);
        QTRY_COMPARE(page->currentPage(), 3);
        QTRY_COMPARE(tooltipOf(page, "pdfBookmarkToggle"), QStringLiteral("Remove bookmark"));
        // On the bookmarked page there is nothing to jump to, so the action is hidden. The wait on
        // the toggle above lets the actions settle first.
        QVERIFY(tooltipOf(page, "pdfJump").isEmpty());
        QTRY_VERIFY(findByText(page, "Bookmark: 3"));

        page->jumpTo(2);
        QTRY_COMPARE(page->currentPage(), 2);
        QTRY_COMPARE(tooltipOf(page, "pdfJump"), QStringLiteral("Jump to page 3"));
        QCOMPARE(tooltipOf(page, "pdfBookmarkToggle"), QStringLiteral("Bookmark page 2"));
        QTRY_VERIFY(findByText(page, "Page 2"));
        // Saving replaces the old bookmark, 3, with the page shown, 2, and the preference is
        // readable at once.
        page->_saveBookmark(page->currentPage());
        QCOMPARE(Preferences::instance().getInt(PDFViewerPage::_bookmarkKey(page->url)), 2);
        QTRY_VERIFY(findByText(page, "Bookmark: 2"));
        page->_removeBookmark();
        QVERIFY(!Preferences::instance().contains(PDFViewerPage::_bookmarkKey(page->url)));
        QVERIFY(!findByText(page, "Bookmark: 2"));
    }

    // For a look by eye (KESTOVAR_GRAB_DIR): the page with a bookmark, light and dark.
    void grabWithBookmark()
    {
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        for (const bool dark : { false, true }) {
            PdfFixture f;
            // Applied over the light theme the fixture has just set, and before the page is built.
            LmsTheme::applyTo(f.root.get(), dark ? LmsTheme::dark() : LmsTheme::light());
            Preferences::instance().setInt(PDFViewerPage::_bookmarkKey(f.backend.url("/files/notes.pdf")), 3);
            PDFViewerPage *page = f.open("/files/notes.pdf");
            QTRY_COMPARE(page->currentPage(), 3);
            page->jumpTo(2);
            QTRY_COMPARE(page->currentPage(), 2);
            // Nothing here reports that painting is finished, so a fixed pause lets the event loop
            // run before the grab.
            QTest::qWait(300);
            QVERIFY(f.root->grab().save(grabFolder()
                + (dark ? QStringLiteral("/pdf_page_bookmark_dark.png")
                        : QStringLiteral("/pdf_page_bookmark_light.png"))));
            // The active theme is shared by the whole process, so dark must not carry over into
            // later tests.
            LmsTheme::setActive(LmsTheme::light());
        }
    }

    void savedFileViewer()
    {
        PdfFixture f;
        const QString path = f.dir.filePath("saved.pdf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdf());
        // Closing flushes the buffered bytes, so the viewer finds the complete file.
        file.close();
        auto *screen = new PDFViewerScreen(path, QStringLiteral("Saved notes"));
        f.show(screen, "PDFViewerScreen");
        QTRY_VERIFY(screen->pages());
        // The pages open on their worker: the count is known once they report back.
        QTRY_COMPARE(screen->pages()->pageCount(), 6);

        auto *missing = new PDFViewerScreen(f.dir.filePath("gone.pdf"), QStringLiteral("Gone"));
        f.show(missing, "PDFViewerScreen");
        QVERIFY(f.waitForNotice("Failed to load PDF"));
        QCOMPARE(f.noticeTitle(), QStringLiteral("Error"));
        // A file that cannot be opened leaves the screen without a pages widget, so callers of
        // pages() must allow for null.
        QVERIFY(!missing->pages());
    }
};

KESTOVAR_TEST(PdfViewerPageTest)
#include "pdf_viewer_page_test.moc"
