// The content library screen: its rules (resource kinds, where a resource opens, saved extensions,
// tag and address), and the screen against the recording fake: titles and counts, folders, the
// failure card with Retry, the empty card, and tap versus save.

#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/content_library_controller.h"
#include "app/restapi/api_url.h"
#include "app/screen/content_library/content_library_screen.h"
#include "app/screen/common/download_helper.h"
#include "app/theme/app_fonts.h"
#include "platform/state/controller_registry.h"
#include "platform/display/screen_scale.h"

#include <QFileInfo>
#include <QTest>
#include <QUrl>

namespace {

// Wraps data in the envelope the screen expects around a reply. The status code inside the body is
// separate from the HTTP status, so a failing reply has to set both, as failureRetryAndEmpty does.
Json ok(const Json &data)
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", "ok" }, { "data", data } };
}

// The permission is taken as Json and not as bool, so a row can carry true, 1, "1" or "yes"
// exactly as a reply would and leave the reading of it to the code under test.
Json resource(const char *type, const char *title, const std::string &url, const Json &allow = false,
    const char *original = "")
{
    return Json { { "type", type }, { "title", title }, { "url", url }, { "original_filename", original },
        { "allow_device_download", allow } };
}

// Fills the struct directly and does not go through fromJson, so the rule tests depend on the
// fields alone. Both C strings are copied into QStrings here, so callers may pass pointers into
// temporaries.
ContentLibraryResource make(const char *type, const QString &url, const char *original = "", bool allow = false)
{
    ContentLibraryResource r;
    r.type = QString::fromLatin1(type);
    r.title = QStringLiteral("Notes");
    r.url = url;
    r.original_filename = QString::fromLatin1(original);
    r.allow_device_download = allow;
    return r;
}

// A root with 2 folders and 3 items; the PDF rows point at the fake.
Json rootPage(FakeBackend &backend)
{
    // The address is the fake's own, known only at run time. A test that follows it must also
    // register /storage/notes.pdf, as tapSavesOrOpens does.
    const std::string pdf = backend.url(QStringLiteral("/storage/notes.pdf")).toStdString();
    // The tests count on these numbers: 2 folders and 3 items make the "5 items" text. One folder
    // id is a number and the other is text, so both forms are read. The two PDF rows share an
    // address and differ in permission: "1" allows saving and "yes" does not, which gives each its
    // own caption and tap. Calendar has no resources and must still get a card.
    return Json { { "library", Json { { "title", "GK Notes" }, { "slug", "gk" }, { "description", "Weekly notes." } } },
        { "folders", Json::array({ Json { { "id", 71 }, { "title", "Current Affairs" } }, Json { { "id", "72" }, { "title", "Static GK" } } }) },
        { "items",
            Json::array({ Json { { "title", "Polity" }, { "description", "Constitution" },
                              { "resources",
                                  Json::array({ resource("pdf", "Saved notes", pdf, "1", "Polity.Notes.PDF"),
                                      resource("pdf", "View only notes", pdf, "yes") }) } },
                Json { { "title", "Maps" }, { "resources", Json::array({ resource("link", "Atlas", "https://atlas.example/") }) } },
                Json { { "title", "Calendar" }, { "resources", Json::array() } } }) } };
}

// Looks for the text on whichever page is current at each try, so it also works while a navigation
// is under way. After 5 seconds without a match it returns null, which the callers turn into a
// failure with QVERIFY.
QWidget *waitForText(ShellFixture &f, const QString &text)
{
    QWidget *found = nullptr;
    // The result of the wait is not needed: found keeps what the last try returned, either the
    // widget or null.
    QTest::qWaitFor([&] { return (found = findByText(f.nav->currentPage(), text)) != nullptr; }, 5000);
    return found;
}

} // namespace

// The first tests are tables over the screen's static rules and need no backend. From
// tagAndAddress on, most tests build their own ShellFixture, register the replies first and only
// then show the screen, because showing it starts the load. Each slot ending in _data supplies the
// rows for the slot of the same name, which Qt Test runs once per row.
class ContentLibraryTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { AppFonts::load(); }
    // Runs after each test, also after a failed one. The presenter set in tapSavesOrOpens holds a
    // reference to a local list, so it must not outlive that test.
    void cleanup() { DownloadHelper::setPresenter({}); }

    // Besides the three known types there is one fallback: "docx" and an empty type both come out
    // as File with the same tone.
    void resourceKinds_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tone");
        QTest::newRow("pdf") << "pdf" << "PDF" << "#b91c1c";
        QTest::newRow("video") << "video" << "Video" << "#0369a1";
        QTest::newRow("link") << "link" << "Link" << "#2e3b8d";
        QTest::newRow("other") << "docx" << "File" << "#6d28d9";
        QTest::newRow("empty") << "" << "File" << "#6d28d9";
    }
    void resourceKinds()
    {
        QFETCH(QString, type);
        QFETCH(QString, caption);
        QFETCH(QString, tone);
        const ContentLibraryScreen::ResourceKind kind = ContentLibraryScreen::kindOf(type);
        QCOMPARE(kind.caption, caption);
        // QColor::name() writes lower-case #rrggbb, so the expected tones in the table must be
        // lower case too.
        QCOMPARE(kind.tone.name(), tone);
    }

    // The rows fix which clue wins. A missing address beats every type, the pdf type needs no .pdf
    // in the address, and a .pdf ending turns a plain file into a PDF. Only videos are sorted by
    // host, with bunny for a host that is not recognised.
    void openings_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("url");
        // The enum travels as an int, so a failed row prints two numbers; compare them with the
        // order of the values in Opening.
        QTest::addColumn<int>("opening");
        using O = ContentLibraryScreen::Opening;
        QTest::newRow("no address") << "pdf" << "" << int(O::nothing);
        QTest::newRow("pdf type") << "pdf" << "https://x.example/view?id=3" << int(O::pdf);
        // The ending is read from the path, without the query and in any letter case:
        // "Map.PDF?v=2" counts as a PDF.
        QTest::newRow("file ending in pdf before the query") << "file" << "https://x.example/Map.PDF?v=2" << int(O::pdf);
        QTest::newRow("link") << "link" << "https://x.example/page" << int(O::browser);
        QTest::newRow("file") << "file" << "https://x.example/a.docx" << int(O::browser);
        // The host is matched with its www prefix and in any letter case.
        QTest::newRow("public video site") << "video" << "https://www.YouTube.com/watch?v=1" << int(O::youtube);
        QTest::newRow("short link") << "video" << "https://youtu.be/abc" << int(O::youtube);
        QTest::newRow("hosted video") << "video" << "https://vimeo.com/76979871" << int(O::vimeo);
        QTest::newRow("other video") << "video" << "https://stream.example/v/1" << int(O::bunny);
    }
    void openings()
    {
        QFETCH(QString, type);
        QFETCH(QString, url);
        QFETCH(int, opening);
        QCOMPARE(int(ContentLibraryScreen::openingOf(make(type.toLatin1().constData(), url))), opening);
    }

    void extensions_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("extension");
        // The original file name comes before the address: "Notes.Final.PDF" gives "pdf" from its
        // last dot, in lower case, although the address ends in .zip.
        QTest::newRow("last dot of the name") << "file" << "Notes.Final.PDF" << "https://x.example/a.zip" << "pdf";
        // A name without a dot does not fall through to the address. The type decides, "pdf" for a
        // PDF and "bin" for the rest, and the zip of the address is not used.
        QTest::newRow("no dot, pdf") << "pdf" << "README" << "https://x.example/a.zip" << "pdf";
        QTest::newRow("no dot, other") << "file" << "README" << "https://x.example/a.zip" << "bin";
        // Only an empty original name lets the address decide, and its query is dropped first:
        // "guide.docx?x=1" gives "docx".
        QTest::newRow("from the address") << "file" << "" << "https://x.example/files/guide.docx?x=1" << "docx";
        // Nothing follows the last dot, so the extension would be empty and the fallback for the
        // type applies.
        QTest::newRow("trailing dot") << "file" << "notes." << "" << "bin";
        QTest::newRow("unparsable address") << "pdf" << "" << "http://[bad" << "pdf";
    }
    void extensions()
    {
        QFETCH(QString, type);
        QFETCH(QString, original);
        QFETCH(QString, url);
        QFETCH(QString, extension);
        const ContentLibraryResource r = make(type.toLatin1().constData(), url, original.toLatin1().constData());
        QCOMPARE(ContentLibraryScreen::_resourceExtension(r), extension);
    }

    // "allow_device_download" as the backend sends it: true, 1, "1" and "true" allow saving.
    void savingAllowed_data()
    {
        // The column holds JSON source text, which keeps the number 1 and the text "1" apart until
        // Json::parse reads them.
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("caption");
        QTest::newRow("true") << "true" << true << "PDF · download allowed";
        QTest::newRow("1") << "1" << true << "PDF · download allowed";
        QTest::newRow("text 1") << "\"1\"" << true << "PDF · download allowed";
        QTest::newRow("text true") << "\"true\"" << true << "PDF · download allowed";
        QTest::newRow("text yes") << "\"yes\"" << false << "PDF · tap to open";
        QTest::newRow("false") << "false" << false << "PDF · tap to open";
    }
    void savingAllowed()
    {
        QFETCH(QString, value);
        QFETCH(bool, allowed);
        QFETCH(QString, caption);
        // Goes through fromJson, unlike the other rule tests, because turning the raw value into a
        // bool is the step being checked. The tap rule and the caption must then agree with that
        // bool.
        const ContentLibraryResource r
            = ContentLibraryResource::fromJson(resource("pdf", "Notes", "https://x.example/n.pdf", Json::parse(value.toStdString())));
        QCOMPARE(r.allow_device_download, allowed);
        QCOMPARE(ContentLibraryScreen::tapSaves(r), allowed);
        QCOMPARE(ContentLibraryScreen::captionOf(r), caption);
    }

    // Each level registers its own controller; a folder id of 0 keeps its digit but loads the top level.
    void tagAndAddress_data()
    {
        // An invalid QVariant stands for no folder at all, which a plain number could not tell
        // apart from folder 0.
        QTest::addColumn<QVariant>("folderId");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("path");
        QTest::newRow("top level") << QVariant() << "content-library-gk-root" << "/api/content-libraries/gk";
        QTest::newRow("folder 0") << QVariant(0) << "content-library-gk-0" << "/api/content-libraries/gk";
        QTest::newRow("folder 12") << QVariant(12) << "content-library-gk-12" << "/api/content-library-folders/12";
    }
    void tagAndAddress()
    {
        QFETCH(QVariant, folderId);
        QFETCH(QString, tag);
        QFETCH(QString, path);
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        // The root page is served for the folder address too. This test looks only at where the
        // request goes, so the content does not matter.
        f.backend.onJson("GET", path, ok(rootPage(f.backend)));
        const std::optional<qint64> folder = folderId.isValid() ? std::optional<qint64>(folderId.toLongLong()) : std::nullopt;
        // A page underneath gives the back() call below somewhere to return to, so that the screen
        // really leaves the stack.
        f.show(new QWidget, QStringLiteral("Base"));
        auto *screen = new ContentLibraryScreen(QStringLiteral("gk"), QStringLiteral("Notes"), folder);
        f.show(screen, QStringLiteral("ContentLibraryScreen"));
        QCOMPARE(screen->tag(), tag);
        QVERIFY(ControllerRegistry::instance().isRegistered<ContentLibraryController>(tag));
        QVERIFY(f.backend.waitForRequests(1));
        // The recorded requests are filtered by path, so the size of 1 proves both the address and
        // that it was asked for once.
        const QList<RecordedRequest> sent = f.backend.requestsTo(path);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().header("authorization"), QByteArray("Bearer tok-1"));
        // Going back removes the level's controller.
        f.nav->back();
        // Widgets are often removed with deleteLater, and plain event processing can leave such
        // deletions pending. Each try delivers them first and then asks whether the registration
        // has gone.
        QVERIFY(QTest::qWaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !ControllerRegistry::instance().isRegistered<ContentLibraryController>(tag);
        }));
    }

    // The slug is one path segment whatever it holds.
    void slugStaysOneSegment()
    {
        // The space, the slash, the dots and the question mark would each change the address if
        // they went in unescaped.
        const QString slug = QStringLiteral("a b/../c?d");
        const QString address = ApiUrl::contentLibrary(slug).value_or(QString());
        const QString segment = address.section(QStringLiteral("content-libraries/"), 1);
        QVERIFY(!segment.contains(QLatin1Char('/')));
        QVERIFY(!segment.contains(QLatin1Char('?')));
        // Decoding must give the slug back unchanged. This also catches a missing address: its
        // empty segment would pass the two checks above.
        QCOMPARE(QUrl::fromPercentEncoding(segment.toUtf8()), slug);
    }

    // A root of 2 folders and 3 items, then a folder opened from it.
    void rootAndFolder()
    {
        ShellFixture f;
        ScreenScale::instance().setScreenSize(QSize(375, 812));
        f.storeToken(QStringLiteral("tok-1"));
        f.backend.onJson("GET", "/api/content-libraries/gk", ok(rootPage(f.backend)));
        // The reply carries the library's description on purpose, so the test can show that a
        // folder page leaves it out. The folder id comes as text here, while the root page sent
        // the number 71.
        Json folder { { "library", Json { { "title", "GK Notes" }, { "description", "Weekly notes." } } },
            { "folder", Json { { "id", "71" }, { "title", "Current Affairs" } } }, { "folders", Json::array() },
            { "items", Json::array({ Json { { "title", "Week 1" }, { "resources", Json::array() } } }) } };
        f.backend.onJson("GET", "/api/content-library-folders/71", ok(folder));
        f.show(new ContentLibraryScreen(QStringLiteral("gk"), QStringLiteral("Notes")), QStringLiteral("ContentLibraryScreen"));

        QVERIFY(waitForText(f, QStringLiteral("5 items")));
        // The cards below the view join in the turns after the first screenful.
        QVERIFY(waitForText(f, QStringLiteral("Calendar")));
        // Taken only after Calendar, the last card, has appeared; an earlier snapshot could miss
        // cards that are added late.
        const QStringList texts = visibleTexts(f.nav->currentPage());
        // "2" and "3" are the counts beside the Folders and Resources headings.
        for (const char *expected : { "GK Notes", "Weekly notes.", "Folders", "2", "Resources", "3", "Current Affairs",
                 "Static GK", "Polity", "Maps", "Calendar", "PDF · download allowed", "PDF · tap to open", "Link · tap to open" })
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);

        clickWidget(findByText(f.nav->currentPage(), QStringLiteral("Current Affairs")));
        QVERIFY(QTest::qWaitFor([&] { return f.nav->depth() == 2; }));
        auto *inner = qobject_cast<ContentLibraryScreen *>(f.nav->currentPage());
        QVERIFY(inner);
        QCOMPARE(inner->folderId.value_or(0), 71);
        // The outer screen was built with the title "Notes", so "GK Notes" can only have come from
        // the loaded reply and been handed on to the folder screen.
        QCOMPARE(inner->title.value_or(QString()), QStringLiteral("GK Notes"));
        QVERIFY(waitForText(f, QStringLiteral("Week 1")));
        const QStringList folderTexts = visibleTexts(inner);
        QVERIFY(folderTexts.contains(QStringLiteral("Current Affairs")));
        QVERIFY(folderTexts.contains(QStringLiteral("GK Notes")));
        QVERIFY(!folderTexts.contains(QStringLiteral("Weekly notes.")));
        QVERIFY(!folderTexts.contains(QStringLiteral("Folders")));

        // Back on the top level, its page is as it was.
        f.nav->back();
        // Looks once without waiting, so the page must have kept its content while the folder was
        // on top.
        QVERIFY(findByText(f.nav->currentPage(), QStringLiteral("5 items")));
    }

    // A failed first load shows the reply's message and Retry; a page without anything the empty card.
    void failureRetryAndEmpty()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        f.backend.onJson("GET", "/api/content-libraries/gk",
            Json { { "status", false }, { "status_code", 404 }, { "message", "Library not found." } }, 404);
        f.show(new ContentLibraryScreen(QStringLiteral("gk"), QStringLiteral("Notes")), QStringLiteral("ContentLibraryScreen"));
        QVERIFY(waitForText(f, QStringLiteral("Could not load")));
        QVERIFY(findByText(f.nav->currentPage(), QStringLiteral("Library not found.")));
        // The failed reply brought no library title, so the one given to the constructor is still
        // shown.
        QVERIFY(findByText(f.nav->currentPage(), QStringLiteral("Notes")));

        // The new reply must be in place before Retry is clicked, or the second load would get the
        // 404 again.
        f.backend.onJson("GET", "/api/content-libraries/gk",
            ok(Json { { "library", Json { { "title", "GK Notes" } } }, { "folders", Json::array() }, { "items", Json::array() } }));
        clickWidget(findByText(f.nav->currentPage(), QStringLiteral("Retry")));
        QVERIFY(waitForText(f, QStringLiteral("Nothing here yet")));
        QVERIFY(findByText(f.nav->currentPage(), QStringLiteral("0 items")));
        QVERIFY(findByText(f.nav->currentPage(), QStringLiteral("No resources have been published yet.")));
    }

    // A PDF that may be saved is saved by a tap; one that may not opens in the viewer; a link goes to
    // the browser and opens no screen.
    void tapSavesOrOpens()
    {
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        QStringList seen;
        // The three progress callbacks do nothing. Both endings write to the list, so a failed
        // save ends the wait below as well and shows its message in the comparison.
        DownloadHelper::setPresenter({ [] {}, [](double) {}, [] {},
            [&seen](const QString &path, const QString &label) { seen << label + " " + QFileInfo(path).suffix(); },
            [&seen](const QString &message) { seen << "failed " + message; } });
        QByteArray pdf("%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n");
        f.backend.on("GET", "/storage/notes.pdf", FakeResponse::text(pdf, 200, "application/pdf"));
        f.backend.onJson("GET", "/api/content-libraries/gk", ok(rootPage(f.backend)));
        f.show(new ContentLibraryScreen(QStringLiteral("gk")), QStringLiteral("ContentLibraryScreen"));

        QWidget *saved = waitForText(f, QStringLiteral("Saved notes"));
        QVERIFY(saved);
        clickWidget(saved);
        QVERIFY(QTest::qWaitFor([&] { return !seen.isEmpty(); }));
        // The entry is the label followed by the suffix of the saved file: "PDF" and "pdf".
        QCOMPARE(seen, QStringList { "PDF pdf" });
        // Still one page deep: saving opened no screen.
        QCOMPARE(f.nav->depth(), 1);

        // This row points at the same PDF as the saved one; only its "yes" makes the tap open the
        // viewer.
        clickWidget(findByText(f.nav->currentPage(), QStringLiteral("View only notes")));
        QVERIFY(QTest::qWaitFor([&] { return f.nav->currentRouteName() == QLatin1String("PDFViewerPage"); }));
    }
};

KESTOVAR_TEST(ContentLibraryTest)
#include "content_library_test.moc"
