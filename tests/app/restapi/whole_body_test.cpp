// A save keeps a file only when the body is provably whole and is the file's kind: the rule alone,
// then every saver of both layouts against a server that misbehaves on purpose.

#include "fake_backend.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/ebook_controller.h"
#include "app/desktop/media/desktop_pdf_viewer_transfer.h"
#include "app/desktop/media/downloads/download_transfer.h"
#include "app/restapi/body_checks.h"
#include "app/screen/all_pdf_screen/pdf_viewer_page.h"
#include "app/screen/common/download_helper.h"
#include "app/screen/paid_courses/subject_list_details/lesson_saves.h"
#include "platform/storage/public_downloads.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

QByteArray box(const char *type, const QByteArray &payload)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(8 + payload.size()), out.data());
    return out + QByteArray(type, 4) + payload;
}

// A small ISO media file: ftyp, moov, then mdat holding `mediaBytes`.
QByteArray mp4(int mediaBytes)
{
    return box("ftyp", QByteArray("isom\0\0\x02\0isomiso2mp41", 20)) + box("moov", QByteArray(64, 'm'))
        + box("mdat", QByteArray(mediaBytes, 'v'));
}

QByteArray pdfWithEnd(int fill)
{
    return "%PDF-1.7\n" + QByteArray(fill, 'p') + "\ntrailer\n<< /Root 1 0 R >>\nstartxref\n9\n%%EOF\n";
}

// A PDF saved incrementally: a second revision follows the first one's %%EOF.
QByteArray pdfWithTwoRevisions(int fill)
{
    return pdfWithEnd(fill) + "2 0 obj\n<< /Type /Page >>\n" + QByteArray(fill, 'q')
        + "\ntrailer\n<< /Root 1 0 R /Prev 9 >>\nstartxref\n99\n%%EOF\n";
}

// A fragmented MP4: moov holding mvex, then moof + mdat pairs of `mediaBytes` each.
QByteArray fragmentedMp4(int fragments, int mediaBytes)
{
    QByteArray file = box("ftyp", QByteArray("iso6\0\0\x02\0iso6mp41", 16))
        + box("moov", box("mvhd", QByteArray(100, '\0')) + box("mvex", box("trex", QByteArray(24, '\0'))));
    for (int i = 0; i < fragments; ++i)
        file += box("moof", box("mfhd", QByteArray(8, '\0'))) + box("mdat", QByteArray(mediaBytes, 'f'));
    return file;
}

// An MP4 whose media lies in two mdat boxes after its moov.
QByteArray mp4WithTwoMediaBoxes(int mediaBytes)
{
    return mp4(mediaBytes) + box("mdat", QByteArray(mediaBytes, 'w'));
}

// An MP4 whose one track keeps `chunks` chunks of `chunkBytes` each, in one mdat or split over two
// (half in each), with a chunk offset table of 32-bit (stco) or 64-bit (co64) entries.
QByteArray mp4WithChunks(int chunks, int chunkBytes, bool twoMediaBoxes, bool wide)
{
    const QByteArray fileType = box("ftyp", QByteArray("isom\0\0\x02\0isomiso2mp41", 20));
    const auto movie = [&](const QList<quint64> &offsets) {
        QByteArray table(8, '\0');
        qToBigEndian<quint32>(quint32(offsets.size()), table.data() + 4);
        for (quint64 chunk : offsets) {
            QByteArray entry(wide ? 8 : 4, '\0');
            if (wide)
                qToBigEndian<quint64>(chunk, entry.data());
            else
                qToBigEndian<quint32>(quint32(chunk), entry.data());
            table += entry;
        }
        const QByteArray sampleTable = box("stbl", box("stsd", QByteArray(8, '\0')) + box(wide ? "co64" : "stco", table));
        return box("moov", box("mvhd", QByteArray(100, '\0'))
                + box("trak", box("tkhd", QByteArray(84, '\0')) + box("mdia", box("minf", sampleTable))));
    };
    const int first = twoMediaBoxes ? chunks / 2 : chunks;
    const qint64 mediaAt = fileType.size() + movie(QList<quint64>(chunks, 0)).size() + 8;
    QList<quint64> offsets;
    for (int i = 0; i < chunks; ++i)
        offsets << quint64(mediaAt + qint64(i) * chunkBytes + (i >= first ? 8 : 0));
    QByteArray file = fileType + movie(offsets) + box("mdat", QByteArray(first * chunkBytes, 'v'));
    if (twoMediaBoxes)
        file += box("mdat", QByteArray((chunks - first) * chunkBytes, 'w'));
    return file;
}

// The cut at a boundary that a body's own structure cannot tell from its end: 300 bytes past an
// inner %%EOF of a PDF, or after a whole fragment of a fragmented MP4.
QByteArray cutAtBoundary(bool video, int bytes)
{
    if (video) {
        const QByteArray whole = fragmentedMp4(3, bytes / 3);
        return whole.left(fragmentedMp4(2, bytes / 3).size());
    }
    const QByteArray first = pdfWithEnd(bytes);
    return pdfWithTwoRevisions(bytes).left(first.size() + 300);
}

// The first `bytes` of a file too long to send whole: a PDF without its end, or an MP4 whose media
// box runs past what is sent.
QByteArray startOf(bool video, int bytes)
{
    QByteArray body = video ? mp4(bytes * 2) : pdfWithEnd(bytes * 2);
    return body.left(bytes);
}

// A file whose structure ends whole where it was cut: a PDF cut right after an earlier revision's
// %%EOF, or an MP4 cut after a whole top-level box (its media box; a free box followed).
QByteArray cutWholeLooking(bool video, int bytes)
{
    if (video)
        return mp4(bytes);
    return pdfWithTwoRevisions(bytes).left(pdfWithEnd(bytes).size());
}
QByteArray wholeOfCut(bool video, int bytes)
{
    return video ? mp4(bytes) + box("free", QByteArray(bytes, 'f')) : pdfWithTwoRevisions(bytes);
}

BodyChecks::Verdict judged(qint64 announced, const QByteArray &bytes,
    BodyChecks::RangeAnswer answer = BodyChecks::RangeAnswer::notAsked, bool acceptsRanges = false)
{
    QBuffer body;
    body.setData(bytes);
    body.open(QIODevice::ReadOnly);
    BodyChecks::BodyEnd end;
    end.announced = announced;
    end.received = bytes.size();
    end.acceptsRanges = acceptsRanges;
    end.rangeAnswer = answer;
    return BodyChecks::judge(end, body);
}

bool proven(qint64 announced, const QByteArray &bytes, bool rangeEnd = false)
{
    return judged(announced, bytes, rangeEnd ? BodyChecks::RangeAnswer::nothingPast : BodyChecks::RangeAnswer::notAsked,
               rangeEnd)
        == BodyChecks::Verdict::whole;
}

// How a body without a length is served, and what its server says to the ranged request after it.
enum class Served { wholeNoRanges, cutNothingPast, cutMorePast, cutRangeIgnored, startNothingPast, startRangeIgnored };

enum class Fault { cutChunked, cutWithLength, webPageWithFileType, empty, cutAtBoundary };

constexpr int kChunk = 32 * 1024;
constexpr int kChunks = 10;

// The exact reply bytes of one fault; the connection closes after them.
QByteArray faultReply(Fault fault, bool video)
{
    const QByteArray type = video ? "video/mp4" : "application/pdf";
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\n";
    switch (fault) {
    case Fault::cutChunked: {
        // Ten chunks, then the connection closes with no terminating chunk.
        const QByteArray body = startOf(video, kChunk * kChunks);
        QByteArray reply = head + "Transfer-Encoding: chunked\r\n\r\n";
        for (int i = 0; i < kChunks; ++i)
            reply += QByteArray::number(kChunk, 16) + "\r\n" + body.mid(i * kChunk, kChunk) + "\r\n";
        return reply;
    }
    case Fault::cutWithLength: {
        const QByteArray body = startOf(video, kChunk * kChunks);
        return head + "Content-Length: " + QByteArray::number(body.size() + 50000) + "\r\n\r\n" + body;
    }
    case Fault::webPageWithFileType: {
        const QByteArray page = "<!doctype html><html><body>Please sign in</body></html>";
        return head + "Content-Length: " + QByteArray::number(page.size()) + "\r\n\r\n" + page;
    }
    case Fault::empty:
        return head + "Content-Length: 0\r\n\r\n";
    case Fault::cutAtBoundary:
        return head + "Connection: close\r\n\r\n" + cutAtBoundary(video, kChunk * kChunks);
    }
    return {};
}

QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    return files;
}

enum class Saver { publicPdf, publicVideo, lessonPdf, desktopPdf, ebookPdf, pdfViewer, desktopVideo };

constexpr Saver kSavers[] { Saver::publicPdf, Saver::publicVideo, Saver::lessonPdf, Saver::desktopPdf, Saver::ebookPdf,
    Saver::pdfViewer, Saver::desktopVideo };

// What an e-book save shows.
struct EbookOutcome : EbookDownloadPresenter {
    QString failure = QStringLiteral("<none>");
    void showProgress() override { }
    void closeProgress() override { }
    void showSuccess(const QString &) override { failure.clear(); }
    void showFailure(const QString &description) override { failure = description; }
};

bool savesVideo(Saver saver)
{
    return saver == Saver::publicVideo || saver == Saver::desktopVideo;
}

// How one save of `url` ended: the failure the student would read (empty when it saved) and the
// files left in the folders that saver writes.
struct SaveOutcome {
    QString failure;
    QStringList kept;
};

SaveOutcome save(Saver saver, const QString &url, ShellFixture &f)
{
    SaveOutcome outcome;
    QTemporaryDir dir;
    switch (saver) {
    case Saver::publicPdf:
    case Saver::publicVideo: {
        PublicDownloads::setFolder(dir.filePath(QStringLiteral("Downloads")));
        QString failure = QStringLiteral("<none>");
        DownloadHelper::setPresenter({ [] {}, [](double) {}, [] {}, [&failure](const QString &, const QString &) {
                                          failure.clear();
                                      },
            [&failure](const QString &message) { failure = message; } });
        const bool video = saver == Saver::publicVideo;
        finishOrThrow(DownloadHelper::downloadToPublicStorage(QStringLiteral("Unit 1"), url,
            video ? QStringLiteral("mp4") : QStringLiteral("pdf"), video ? QStringLiteral("Video") : QStringLiteral("PDF")));
        DownloadHelper::setPresenter({});
        PublicDownloads::setFolder(QString());
        outcome.failure = failure;
        break;
    }
    case Saver::lessonPdf:
        try {
            runOrThrow(LessonSaves::fetchPdfTo(url, dir.filePath(QStringLiteral("Lesson.pdf"))));
        } catch (const std::exception &error) {
            outcome.failure = QString::fromUtf8(error.what());
        }
        break;
    case Saver::desktopPdf: {
        DesktopPdfDownloadRequest request;
        request.plan.root = dir.path();
        request.plan.folder = dir.filePath(QStringLiteral("Polity"));
        QDir().mkpath(request.plan.folder);
        request.plan.fileName = QStringLiteral("Notes-1.pdf");
        request.plan.savedPath = request.plan.folder + QStringLiteral("/Notes-1.pdf");
        request.plan.title = QStringLiteral("Notes");
        request.url = url;
        setDesktopPdfLibraryHooks({ [](DesktopPdfRecord) -> QCoro::Task<> { co_return; },
            []() -> QCoro::Task<> { co_return; } });
        try {
            runOrThrow(runDesktopPdfDownload(request));
        } catch (const std::exception &error) {
            outcome.failure = QString::fromUtf8(error.what());
        }
        setDesktopPdfLibraryHooks({});
        break;
    }
    case Saver::ebookPdf: {
        auto shown = std::make_shared<EbookOutcome>();
        EbookController::setDownloadPresenter(shown);
        EbookController controller;
        finishOrThrow(controller.startDownload(url, QStringLiteral("Notes"), QStringLiteral("Polity")));
        EbookController::setDownloadPresenter(nullptr);
        outcome.failure = shown->failure;
        outcome.kept = filesBelow(EbookController::downloadRoot());
        return outcome;
    }
    case Saver::pdfViewer: {
        auto *page = new PDFViewerPage(url, QStringLiteral("Unit 1 Notes"));
        QSignalSpy ended(page, &PDFViewerPage::downloadEnded);
        f.show(page, QStringLiteral("PDFViewerPage"));
        if (ended.isEmpty() && !ended.wait(20000))
            outcome.failure = QStringLiteral("<never ended>");
        else if (!ended.first().first().toBool())
            outcome.failure = QStringLiteral("refused");
        outcome.kept = filesBelow(PDFViewerPage::copiesFolder());
        f.nav->replaceAll(new QWidget, QStringLiteral("end"), Navigator::Transition::None);
        return outcome;
    }
    case Saver::desktopVideo: {
        const DownloadTransferResult result = runOrThrow(DownloadTransfer::run(
            QUrl(url), dir.filePath(QStringLiteral("lesson_720p.mp4")), nullptr, {}));
        if (result.outcome != DownloadTransferResult::Outcome::complete)
            outcome.failure = result.error.isEmpty() ? QStringLiteral("failed") : result.error;
        break;
    }
    }
    outcome.kept = filesBelow(dir.path());
    return outcome;
}

const char *saverName(Saver saver)
{
    switch (saver) {
    case Saver::publicPdf: return "public PDF";
    case Saver::publicVideo: return "public video";
    case Saver::lessonPdf: return "lesson PDF";
    case Saver::desktopPdf: return "desktop PDF";
    case Saver::ebookPdf: return "e-book PDF";
    case Saver::pdfViewer: return "PDF viewer";
    case Saver::desktopVideo: return "desktop video";
    }
    return "";
}

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Saver)

class WholeBodyRuleTest : public QObject
{
    Q_OBJECT
private slots:
    void provenWhole_data()
    {
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("rangeEnd");
        QTest::addColumn<bool>("whole");
        const QByteArray pdf = pdfWithEnd(5000);
        const QByteArray video = mp4(5000);
        QTest::newRow("announced length met") << qint64(pdf.size()) << pdf << false << true;
        QTest::newRow("announced length short") << qint64(pdf.size() + 1) << pdf << false << false;
        // The transport reported no error for a chunked body without its last chunk: nothing proves it.
        QTest::newRow("no length, no error, no proof") << qint64(-1) << startOf(false, kChunk * kChunks) << false
                                                       << false;
        QTest::newRow("no length, PDF ending in its marker") << qint64(-1) << pdf << false << true;
        QTest::newRow("no length, PDF marker before the last 1024 bytes")
            << qint64(-1) << pdf + QByteArray(1100, ' ') << false << false;
        QTest::newRow("no length, MP4 boxes add up") << qint64(-1) << video << false << true;
        QTest::newRow("no length, MP4 cut inside its media") << qint64(-1) << video.left(video.size() - 1) << false
                                                             << false;
        QTest::newRow("no length, MP4 with a stray byte after its boxes") << qint64(-1) << video + "x" << false << false;
        QTest::newRow("no length, MP4 without moov")
            << qint64(-1) << box("ftyp", "isom0000") + box("mdat", "vvvv") << false << false;
        QByteArray large = box("ftyp", "isom0000") + box("moov", "mmmm");
        QByteArray wide(16, '\0');
        wide[3] = 1;
        wide.replace(4, 4, "mdat");
        qToBigEndian<quint64>(quint64(16 + 100), wide.data() + 8);
        QTest::newRow("no length, MP4 with a 64-bit media box") << qint64(-1) << large + wide + QByteArray(100, 'v')
                                                                << false << true;
        QByteArray toEnd = box("ftyp", "isom0000") + box("moov", "mmmm") + QByteArray("\0\0\0\0mdat", 8) + "vvvv";
        QTest::newRow("no length, MP4 box running to the end") << qint64(-1) << toEnd << false << false;
        QTest::newRow("no length, server has nothing past the end")
            << qint64(-1) << QByteArray("PK\x03\x04 any bytes") << true << true;

        // Boundaries that the structure cannot tell from an end: refused without a length or a 416,
        // while the whole files are kept by either.
        const QByteArray revised = pdfWithTwoRevisions(5000);
        const QByteArray fragmented = fragmentedMp4(3, 5000);
        const QByteArray twoMedia = mp4WithTwoMediaBoxes(5000);
        QTest::newRow("no length, PDF cut 300 bytes past an inner marker")
            << qint64(-1) << cutAtBoundary(false, 5000) << false << false;
        QTest::newRow("no length, PDF cut right after an inner marker")
            << qint64(-1) << revised.left(pdf.size()) + "2 0 obj" << false << false;
        QTest::newRow("no length, PDF of two revisions whole") << qint64(-1) << revised << false << true;
        QTest::newRow("no length, PDF marker then white space and NUL padding")
            << qint64(-1) << pdf + QByteArray(" \r\n\t\f\0\0\0", 8) << false << true;
        QTest::newRow("no length, PDF marker then other bytes")
            << qint64(-1) << pdf + "x\n" << false << false;
        QTest::newRow("no length, fragmented MP4 cut after a fragment")
            << qint64(-1) << cutAtBoundary(true, 15000) << false << false;
        QTest::newRow("no length, fragmented MP4 whole") << qint64(-1) << fragmented << false << false;
        QTest::newRow("no length, MP4 with two media boxes whole") << qint64(-1) << twoMedia << false << false;
        const QByteArray split = mp4WithChunks(6, 1000, true, false);
        QTest::newRow("no length, MP4 whose chunks lie in its media box")
            << qint64(-1) << mp4WithChunks(6, 1000, false, false) << false << true;
        QTest::newRow("no length, MP4 with 64-bit chunk offsets") << qint64(-1) << mp4WithChunks(6, 1000, false, true)
                                                                  << false << true;
        QTest::newRow("no length, MP4 cut between its two media boxes")
            << qint64(-1) << split.left(split.size() - 3 * 1000 - 8) << false << false;
        QTest::newRow("length met, PDF of two revisions") << qint64(revised.size()) << revised << false << true;
        QTest::newRow("length met, fragmented MP4") << qint64(fragmented.size()) << fragmented << false << true;
        QTest::newRow("length met, MP4 with two media boxes") << qint64(twoMedia.size()) << twoMedia << false << true;
        QTest::newRow("server has nothing past the end, fragmented MP4") << qint64(-1) << fragmented << true << true;
        QTest::newRow("server has nothing past the end, MP4 with two media boxes")
            << qint64(-1) << twoMedia << true << true;
        QTest::newRow("no length, empty, server has nothing past the end") << qint64(-1) << QByteArray() << true
                                                                           << false;
    }
    void provenWhole()
    {
        QFETCH(qint64, announced);
        QFETCH(QByteArray, body);
        QFETCH(bool, rangeEnd);
        QTEST(proven(announced, body, rangeEnd), "whole");
    }

    // A server that takes ranges is asked before any structure is read: a cut that ends whole-looking
    // is kept only on its 416, refused on its 206, and left to the structure without an answer.
    void serverAskedBeforeStructure_data()
    {
        using BodyChecks::RangeAnswer;
        using BodyChecks::Verdict;
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("acceptsRanges");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("verdict");
        for (const bool video : { false, true }) {
            const QByteArray cut = cutWholeLooking(video, 5000);
            const char *kind = video ? "MP4 cut after a whole top-level box" : "PDF cut right after an inner marker";
            QTest::addRow("%s, not asked yet", kind)
                << cut << true << int(RangeAnswer::notAsked) << int(Verdict::askServer);
            QTest::addRow("%s, 416", kind) << cut << true << int(RangeAnswer::nothingPast) << int(Verdict::whole);
            QTest::addRow("%s, 206", kind) << cut << true << int(RangeAnswer::morePast) << int(Verdict::shortOfLength);
            QTest::addRow("%s, no usable answer", kind)
                << cut << true << int(RangeAnswer::unusable) << int(Verdict::whole);
            QTest::addRow("%s, no ranges", kind) << cut << false << int(RangeAnswer::notAsked) << int(Verdict::whole);
        }
        const QByteArray start = startOf(false, 5000);
        QTest::newRow("start of a PDF, no usable answer")
            << start << true << int(RangeAnswer::unusable) << int(Verdict::unproven);
    }
    void serverAskedBeforeStructure()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, acceptsRanges);
        QFETCH(int, answer);
        QFETCH(int, verdict);
        QCOMPARE(int(judged(-1, body, BodyChecks::RangeAnswer(answer), acceptsRanges)), verdict);
    }

    void rangeAnswers()
    {
        using BodyChecks::RangeAnswer;
        QCOMPARE(BodyChecks::rangeAnswerOf(416), RangeAnswer::nothingPast);
        QCOMPARE(BodyChecks::rangeAnswerOf(206), RangeAnswer::morePast);
        // A reply that ignored the range, an error and no reply at all say nothing about the end.
        for (const int status : { 200, 301, 404, 503, 0 })
            QCOMPARE(BodyChecks::rangeAnswerOf(status), RangeAnswer::unusable);
    }

    void firstBytes_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("matches");
        QTest::newRow("mp4") << "mp4" << mp4(10).left(16) << true;
        QTest::newRow("web page as mp4") << "mp4" << QByteArray("<!doctype html><html>") << false;
        QTest::newRow("zip bytes as mp4") << "mp4" << QByteArray("PK\x03\x04xxxxxxxx") << false;
        QTest::newRow("png") << "png" << QByteArray("\x89PNG\r\n\x1a\n") << true;
        QTest::newRow("unknown kind") << "bin" << QByteArray("anything") << true;
    }
    void firstBytes()
    {
        QFETCH(QString, extension);
        QFETCH(QByteArray, head);
        QTEST(BodyChecks::headMatches(extension, head), "matches");
        QVERIFY(BodyChecks::looksLikeWebPage("  <!DOCTYPE HTML><html>"));
        QCOMPARE(BodyChecks::extensionOf(QStringLiteral("/a.b/lesson_720p.MP4")), QStringLiteral("mp4"));
        QCOMPARE(BodyChecks::extensionOf(QStringLiteral("/a.b/lesson")), QString());
    }
};

// Every saver of both layouts against the same faults: each fails and keeps nothing.
class WholeBodySaversTest : public QObject
{
    Q_OBJECT
private slots:
    void faultsKeepNothing_data()
    {
        QTest::addColumn<Saver>("saver");
        QTest::addColumn<Fault>("fault");
        const QList<QPair<Fault, const char *>> faults { { Fault::cutChunked, "cut chunked" },
            { Fault::cutWithLength, "cut with length" }, { Fault::webPageWithFileType, "web page with the file's type" },
            { Fault::empty, "empty" }, { Fault::cutAtBoundary, "no length, cut at a boundary" } };
        for (Saver saver : kSavers) {
            for (const auto &[fault, name] : faults)
                QTest::addRow("%s, %s", saverName(saver), name) << saver << fault;
        }
    }
    void faultsKeepNothing()
    {
        QFETCH(Saver, saver);
        QFETCH(Fault, fault);
        ShellFixture f;
        RawHttpResponder raw;
        raw.setReply(faultReply(fault, savesVideo(saver)));
        const QString name = savesVideo(saver) ? QStringLiteral("/lesson_720p.mp4") : QStringLiteral("/notes.pdf");
        const SaveOutcome outcome = save(saver, raw.url(name), f);
        QVERIFY2(!outcome.failure.isEmpty(), "the save reported success");
        QCOMPARE(outcome.kept, QStringList());
    }

    // A body sent without a length and closed by the server is kept only with a proof of its end. A
    // server that takes ranges is asked first: its 416 keeps the body, its 206 refuses it whatever the
    // structure says; a reply that ignores the range leaves it to the structure, as a server without
    // ranges does.
    void bodiesWithoutALength_data()
    {
        QTest::addColumn<Saver>("saver");
        QTest::addColumn<int>("served");
        QTest::addColumn<bool>("kept");
        for (Saver saver : kSavers) {
            QTest::addRow("%s, whole structure, no ranges", saverName(saver))
                << saver << int(Served::wholeNoRanges) << true;
            QTest::addRow("%s, cut at an inner end, 416", saverName(saver))
                << saver << int(Served::cutNothingPast) << true;
            QTest::addRow("%s, cut at an inner end, 206", saverName(saver))
                << saver << int(Served::cutMorePast) << false;
            QTest::addRow("%s, cut at an inner end, range ignored", saverName(saver))
                << saver << int(Served::cutRangeIgnored) << true;
            QTest::addRow("%s, start of a file, 416", saverName(saver))
                << saver << int(Served::startNothingPast) << true;
            QTest::addRow("%s, start of a file, range ignored", saverName(saver))
                << saver << int(Served::startRangeIgnored) << false;
        }
    }
    void bodiesWithoutALength()
    {
        QFETCH(Saver, saver);
        QFETCH(int, served);
        QFETCH(bool, kept);
        ShellFixture f;
        RawHttpResponder raw;
        const bool video = savesVideo(saver);
        const Served how = Served(served);
        const bool cut = how == Served::cutNothingPast || how == Served::cutMorePast || how == Served::cutRangeIgnored;
        const bool start = how == Served::startNothingPast || how == Served::startRangeIgnored;
        const QByteArray body = cut ? cutWholeLooking(video, 70000)
            : start                 ? startOf(video, 70000)
                                    : (video ? mp4(70000) : pdfWithEnd(70000));
        const QByteArray size = QByteArray::number(body.size());
        const QByteArray type = video ? "video/mp4" : "application/pdf";
        const bool ranges = how != Served::wholeNoRanges;
        raw.setReply("HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\n" + (ranges ? "Accept-Ranges: bytes\r\n" : "")
            + "Connection: close\r\n\r\n" + body);
        if (how == Served::cutNothingPast || how == Served::startNothingPast)
            raw.setRangeReply("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + size
                + "\r\nContent-Length: 0\r\n\r\n");
        else if (how == Served::cutMorePast)
            raw.setRangeReply("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + size + "-"
                + QByteArray::number(body.size() + 99) + "/" + QByteArray::number(body.size() + 100)
                + "\r\nContent-Length: 100\r\n\r\n" + QByteArray(100, 'z'));
        else
            raw.setRangeReply("HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: "
                + QByteArray::number(wholeOfCut(video, 70000).size()) + "\r\n\r\n" + wholeOfCut(video, 70000));
        const SaveOutcome outcome = save(saver, raw.url(video ? "/lesson_720p.mp4" : "/notes.pdf"), f);
        QCOMPARE(outcome.failure.isEmpty(), kept);
        // The viewer's copy lives while its page does; the others are kept or not at all.
        if (saver != Saver::pdfViewer)
            QCOMPARE(outcome.kept.size(), kept ? 1 : 0);
        else if (!kept)
            QCOMPARE(outcome.kept, QStringList());
        // The ranged request is asked exactly when the server takes ranges. Counted by its Range header:
        // on a busy machine Qt's transport sends a GET again by itself when the server's close reaches it
        // before the reply's bytes, so the plain GETs may be two.
        QByteArrayList heads;
        int ranged = 0;
        for (const QByteArray &request : raw.requests()) {
            heads << request.left(request.indexOf("\r\n\r\n"));
            ranged += request.contains("\r\nRange: bytes=" + size + "-") ? 1 : 0;
        }
        QVERIFY2(ranged == (ranges ? 1 : 0), heads.join("\n----\n").constData());
    }
};

// The desktop transfer's ranged question answered by nothing in time: the structure decides, as for a
// server without ranges (a whole-looking cut is kept, a body without a proven end refused).
class RangeQuestionTimeOutTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { DownloadTransfer::setInactivityLimitForTests(std::chrono::milliseconds(0)); }
    void structureDecides_data()
    {
        QTest::addColumn<bool>("wholeLooking");
        QTest::newRow("MP4 cut after a whole top-level box") << true;
        QTest::newRow("start of an MP4") << false;
    }
    void structureDecides()
    {
        QFETCH(bool, wholeLooking);
        ShellFixture f;
        RawHttpResponder raw;
        DownloadTransfer::setInactivityLimitForTests(std::chrono::milliseconds(300));
        const QByteArray body = wholeLooking ? cutWholeLooking(true, 70000) : startOf(true, 70000);
        // A chunked body ends without closing the connection; the answer to the range never comes.
        raw.setReply("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nAccept-Ranges: bytes\r\n"
                     "Transfer-Encoding: chunked\r\n\r\n"
                + QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n",
            false);
        raw.setRangeReply("HTTP/1.1 2");
        QTemporaryDir dir;
        const DownloadTransferResult result
            = runOrThrow(DownloadTransfer::run(QUrl(raw.url(QStringLiteral("/lesson_720p.mp4"))),
                dir.filePath(QStringLiteral("lesson_720p.mp4")), nullptr, {}));
        QCOMPARE(result.outcome == DownloadTransferResult::Outcome::complete, wholeLooking);
        if (!wholeLooking)
            QCOMPARE(result.error, QStringLiteral("The server closed the connection early."));
        QCOMPARE(filesBelow(dir.path()).size(), wholeLooking ? 1 : 0);
        int ranged = 0;
        for (const QByteArray &request : raw.requests())
            ranged += request.contains("\r\nRange: bytes=") ? 1 : 0;
        QCOMPARE(ranged, 1);
    }
};

// The cut chunked save, many times over, on the two saves where the transport's race was seen:
// run with KESTOVAR_CUT_SAVE_TRIALS set (the reliability-long label sets 200); skipped otherwise.
class CutSaveStressTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        if (qEnvironmentVariableIntValue("KESTOVAR_CUT_SAVE_TRIALS") < 1)
            QSKIP("set KESTOVAR_CUT_SAVE_TRIALS to run the repeated cut saves");
    }
    void cutChunkedSavesAreNeverKept_data()
    {
        QTest::addColumn<Saver>("saver");
        QTest::newRow("public PDF") << Saver::publicPdf;
        QTest::newRow("desktop video") << Saver::desktopVideo;
    }
    void cutChunkedSavesAreNeverKept()
    {
        QFETCH(Saver, saver);
        const int trials = qEnvironmentVariableIntValue("KESTOVAR_CUT_SAVE_TRIALS");
        ShellFixture f;
        RawHttpResponder raw;
        raw.setReply(faultReply(Fault::cutChunked, savesVideo(saver)));
        const QString name = savesVideo(saver) ? QStringLiteral("/lesson_720p.mp4") : QStringLiteral("/notes.pdf");
        int keptAsWhole = 0;
        for (int trial = 0; trial < trials; ++trial) {
            const SaveOutcome outcome = save(saver, raw.url(name), f);
            if (outcome.failure.isEmpty() || !outcome.kept.isEmpty())
                ++keptAsWhole;
        }
        qInfo().noquote() << "[CutSaveStress]" << saverName(saver) << ": kept as whole" << keptAsWhole << "of"
                          << trials << "cut chunked saves";
        QCOMPARE(keptAsWhole, 0);
    }
};

KESTOVAR_TEST(WholeBodyRuleTest)
KESTOVAR_TEST(WholeBodySaversTest)
KESTOVAR_TEST(RangeQuestionTimeOutTest)
KESTOVAR_TEST(CutSaveStressTest)
#include "whole_body_test.moc"
