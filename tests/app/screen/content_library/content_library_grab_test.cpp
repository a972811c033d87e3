// Pictures of the content library for a look by eye (KESTOVAR_GRAB_DIR), light and dark at 375 x 812:
// a library's top level and one folder.

#include "phone_grab_scope.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/content_library/content_library_screen.h"
#include "app/theme/app_fonts.h"

#include <QTest>

namespace {


// Builds the reply by hand with a status flag next to the status code, and both library routes
// below use it.
Json ok(const Json &data)
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", "ok" }, { "data", data } };
}

// The last argument becomes allow_device_download, so a list can mix files that may be saved with
// view-only ones.
Json resource(const char *type, const char *title, bool allow)
{
    return Json { { "type", type }, { "title", title }, { "url", "https://x.example/file" }, { "allow_device_download", allow } };
}

} // namespace

class ContentLibraryGrabTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test, so the fonts are loaded before any screen is
    // drawn.
    void initTestCase() { AppFonts::load(); }

    // Runs before each test function, and a skip in here skips that function, so nothing is built
    // when there is no folder to write to.
    void init()
    {
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
    }

    void screens()
    {
        for (const bool dark : { false, true }) {
            ShellFixture f;
            // Made after the fixture and destroyed before it, while the root widget still exists.
            const PhoneGrabScope phone(f.root.get(), dark);
            f.storeToken(QStringLiteral("tok-1"));
            // Both replies carry this same record, so the top level and the folder agree on the
            // library.
            const Json library { { "title", "GK Notes Library" }, { "slug", "gk-notes" },
                { "description", "Free notes, videos and links for general awareness, published every week." } };
            f.backend.onJson("GET", "/api/content-libraries/gk-notes",
                ok(Json { { "library", library },
                    { "folders", Json::array({ Json { { "id", 1 }, { "title", "Current Affairs" } }, Json { { "id", 2 }, { "title", "Static GK" } },
                                     Json { { "id", 3 }, { "title", "Previous Year Papers and Solutions" } } }) },
                    { "items", Json::array({ Json { { "title", "Start here" }, { "description", "What this library holds." },
                        { "resources", Json::array({ resource("link", "Academy study materials", false),
                                           resource("pdf", "Library index", true) }) } } }) } }));
            // The path names the folder by its id alone, without the slug. The second item has no
            // description and the folder list is empty, so the picture covers both cases.
            f.backend.onJson("GET", "/api/content-library-folders/2",
                ok(Json { { "library", library }, { "folder", Json { { "id", 2 }, { "title", "Static GK" } } }, { "folders", Json::array() },
                    { "items", Json::array({ Json { { "title", "Indian Polity" }, { "description", "The Constitution, Parliament and the judiciary." },
                                               { "resources", Json::array({ resource("pdf", "Polity notes", true),
                                                                  resource("video", "Fundamental Rights explained", false),
                                                                  resource("pdf", "Reading guide (view only)", false) }) } },
                        Json { { "title", "Geography of India" },
                            { "resources", Json::array({ resource("file", "Exam calendar", true) }) } } }) } }));
            const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
            // A QVERIFY that fails in here returns from the lambda only: the test is marked as
            // failed, but the next picture is still taken.
            const auto grab = [&](const QString &name) {
                // The one wait between showing a screen and grabbing it. It runs the event loop,
                // so the reply has to arrive and be laid out within these 400 ms.
                QTest::qWait(400);
                QVERIFY(f.root->grab().save(grabFolder() + QLatin1Char('/') + name + suffix + ".png"));
            };
            // The title passed in differs from the "GK Notes Library" of the reply, so the picture
            // shows which of the two is used.
            f.show(new ContentLibraryScreen(QStringLiteral("gk-notes"), QStringLiteral("GK Library")),
                QStringLiteral("ContentLibraryScreen"));
            grab(QStringLiteral("library_root"));
            // The third argument is the folder's id and has to match the folder route above.
            f.show(new ContentLibraryScreen(QStringLiteral("gk-notes"), QStringLiteral("GK Notes Library"), 2),
                QStringLiteral("ContentLibraryScreen"));
            grab(QStringLiteral("library_folder"));
        }
    }
};

KESTOVAR_TEST(ContentLibraryGrabTest)
#include "content_library_grab_test.moc"
