/*
 * Drives the client's ebook, favourites and content library controllers against one sample academy
 * shared by the whole class. signIn() fetches a token once over plain HTTP, and init() then builds
 * a new shell fixture for each test, points the API base at the academy and stores that token. The
 * tests run controller tasks to their end through finished() and only then read the controllers'
 * public state. The client side starts anew for each test while the academy keeps its state, so a
 * test that changes something there has to undo it.
 */
#include "sample_academy.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/content_library_controller.h"
#include "app/controller/ebook_controller.h"
#include "app/controller/favourite_controller.h"
#include "app/restapi/api_services.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

namespace {

// Logs in with the fixture's credentials and returns the token, or an empty array when the file,
// the request or the answer fails; initTestCase() checks for that.
QByteArray signIn(const SampleAcademy &academy)
{
    QFile file(QDir(SampleAcademy::defaultDataDir()).filePath(QStringLiteral("student.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const Json credentials = Json::parse(file.readAll().toStdString()).at("credentials");
    QNetworkAccessManager network;
    QNetworkRequest request { QUrl(academy.apiBase() + QStringLiteral("login")) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const Json body { { "mobile", credentials.at("mobile") }, { "password", credentials.at("password") } };
    QNetworkReply *reply = network.post(request, QByteArray::fromStdString(body.dump()));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    finished.wait(10000);
    const QByteArray bytes = reply->readAll();
    reply->deleteLater();
    const Json answer = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    // The type is checked first because value() throws on anything but an object, and a failed
    // parse gives a discarded value.
    return answer.is_object() ? QByteArray::fromStdString(answer.value("data", Json::object()).value("token", "")) : QByteArray();
}

// True when the task ended within 10 seconds. It says nothing about success: a controller can end
// normally and hold an error message instead of data.
bool finished(QCoro::Task<> task)
{
    // The task is passed as a parameter and not captured: parameters move into the coroutine's
    // frame, while captures would die with the temporary lambda as soon as the coroutine first
    // suspends.
    return runTask([](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task)), 10000)
        .value_or(false);
}

} // namespace

// The sample academy's shop and library read by the client's own controllers: a category pages, the
// heart toggles, and the library's levels nest with resources of every kind.
class SampleEbooksTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_academy.start(0, &error), qPrintable(error));
        m_token = QString::fromLatin1(signIn(m_academy));
        QVERIFY(!m_token.isEmpty());
    }

    // Qt Test calls this before each test method and cleanup() after it.
    void init()
    {
        m_fixture = std::make_unique<ShellFixture>();
        m_previousBase = qgetenv("KESTOVAR_API_BASE");
        qputenv("KESTOVAR_API_BASE", m_academy.apiBase().toUtf8());
        m_fixture->storeToken(m_token);
    }

    void cleanup()
    {
        // Undone in the reverse order of init(): first the API base, then the fixture.
        qputenv("KESTOVAR_API_BASE", m_previousBase);
        m_fixture.reset();
    }

    void aCategoryPagesAndMarksOwnedBooks()
    {
        EbookController ebooks;
        QVERIFY(finished(ebooks.loadEbooksWithPurchasedStatus(1)));
        // The first page is full at 10 books, so hasMore has to hold.
        QCOMPARE(ebooks.ebookList.size(), 10);
        QVERIFY(ebooks.hasMore);
        // A book without purchase information counts as not owned, so this one has to be marked
        // explicitly.
        QVERIFY(std::any_of(ebooks.ebookList.cbegin(), ebooks.ebookList.cend(),
            [](const EbookModel &book) { return book.id == 601 && book.purchase_or_not.value_or(false); }));
        // The first argument is the page and the second the category. Page 2 is appended to the
        // list already held: 10 + 2 = 12.
        QVERIFY(finished(ebooks.getEbookList(2, 1)));
        QCOMPARE(ebooks.ebookList.size(), 12);
        // Asking beyond the last page is what clears hasMore here.
        QVERIFY(finished(ebooks.getEbookList(3, 1)));
        QVERIFY(!ebooks.hasMore);
        // Page 1 of another category replaces the list instead of growing it, so 1 book is left
        // and not 13.
        QVERIFY(finished(ebooks.getEbookList(1, 4)));
        QCOMPARE(ebooks.ebookList.size(), 1);
    }

    void theHeartToggles()
    {
        WishController wish;
        QVERIFY(finished(wish.favListEbook()));
        const qsizetype before = wish.favEbookList.size();
        // The same call adds and removes, depending on whether the book is a favourite at that
        // moment, so the order of the two calls matters.
        const auto toggle = [] {
            return runTask(ApiServices::addFav(611, { QStringLiteral("ebook") }), 10000).value_or(HttpReply());
        };
        const HttpReply added = toggle();
        QCOMPARE(added.json().value_or(Json()).value("status_code", 0), 200);
        // The toggle bypasses the controller, so its list has to be loaded again to show the
        // change.
        QVERIFY(finished(wish.favListEbook()));
        QCOMPARE(wish.favEbookList.size(), before + 1);
        const HttpReply removed = toggle();
        QCOMPARE(removed.json().value_or(Json()).value("status_code", 0), 200);
        QVERIFY(finished(wish.favListEbook()));
        // The second toggle brings the count back to where it began, leaving the academy's
        // favourites as they were.
        QCOMPARE(wish.favEbookList.size(), before);
    }

    void theLibraryNests()
    {
        ContentLibraryController root;
        QVERIFY(finished(root.load(QStringLiteral("gk-notes"), std::nullopt)));
        QVERIFY(root.pageData);
        // At the library's root no folder was asked for, so the page carries only the folders
        // below it; one level down, folder is set.
        QVERIFY(!root.pageData->folder);
        QCOMPARE(root.pageData->folders.size(), 3);
        const qint64 currentAffairs = root.pageData->folders.first().id;

        // Each level gets a controller of its own, so the root's page stays available for
        // comparing the library title.
        ContentLibraryController level;
        QVERIFY(finished(level.load(QStringLiteral("gk-notes"), currentAffairs)));
        QVERIFY(level.pageData && level.pageData->folder);
        QCOMPARE(level.pageData->library.title, root.pageData->library.title);
        QVERIFY(!level.pageData->folders.isEmpty());
        ContentLibraryController inner;
        QVERIFY(finished(inner.load(QStringLiteral("gk-notes"), level.pageData->folders.first().id)));
        QVERIFY(inner.pageData && !inner.pageData->items.isEmpty());

        // Every kind, saving allowed and not, across the tree.
        QSet<QString> kinds;
        bool savable = false;
        bool viewOnly = false;
        // These folder ids are fixed by the academy's fixtures. The flags and the set add up over
        // the three folders, so no single folder has to hold every kind.
        for (const qint64 id : { qint64(7001), qint64(7002), qint64(7011) }) {
            ContentLibraryController page;
            QVERIFY(finished(page.load(QStringLiteral("gk-notes"), id)));
            for (const ContentLibraryItem &item : page.pageData->items) {
                for (const ContentLibraryResource &r : item.resources) {
                    kinds.insert(r.type);
                    // Only PDFs are judged for saving: at least one must allow it and one must
                    // not, and a video's or file's flag cannot stand in for either.
                    savable = savable || (r.type == QLatin1String("pdf") && r.allow_device_download);
                    viewOnly = viewOnly || (r.type == QLatin1String("pdf") && !r.allow_device_download);
                }
            }
        }
        QVERIFY(kinds.contains(QStringLiteral("pdf")) && kinds.contains(QStringLiteral("video"))
            && kinds.contains(QStringLiteral("file")));
        QVERIFY(savable && viewOnly);

        ContentLibraryController missing;
        // An unknown library still ends the task normally; the failure shows as missing page data
        // together with the message for the user.
        QVERIFY(finished(missing.load(QStringLiteral("no-such-library"), std::nullopt)));
        QVERIFY(!missing.pageData);
        QCOMPARE(missing.libraryMessage, QStringLiteral("Library not found."));
    }

private:
    SampleAcademy m_academy;
    QString m_token;
    // Held by pointer so that init() and cleanup() can create and destroy it around each test.
    std::unique_ptr<ShellFixture> m_fixture;
    QByteArray m_previousBase;
};

KESTOVAR_TEST(SampleEbooksTest)
#include "sample_ebooks_test.moc"
