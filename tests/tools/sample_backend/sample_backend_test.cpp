/*
 * Checks a sample server at two levels: raw HTTP through exchange(), where status codes and bytes
 * can be seen, and the app's own ApiServices and controllers, where the replies must also pass the
 * client's parsing. The fixture files are read without HTTP as well, through a table that pairs a
 * place in a file with a reader that throws on a bad record and returns a count. One server,
 * started in initTestCase, is shared by the slots, and a ClientSession points the app's client at
 * it. The restart test instead runs two servers of its own, one after the other, on the same token
 * file.
 */
#include "test_registry.h"

#include "sample_academy.h"
#include "sample_client_support.h"
#include "sample_purchases.h"
#include "sample_results.h"
#include "sample_update.h"
#include "test_helpers.h"

#include "app/controller/favourite_controller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/models/testmodel/solutionmodel.h"
#include "app/models/testmodel/testrankmodel.h"
#include "app/restapi/api_services.h"
#include "app/screen/home/drawer_page.h"
#include "app/screen/live_classes/live_class_rules.h"
#include "app/services/app_analytics_service.h"
#include "platform/storage/preferences.h"
#include "platform/storage/secure_store.h"

#include "app/models/allfreetestmodel/alltestmodel.h"
#include "app/models/allfreetestmodel/freetestdetailsmodel.h"
#include "app/models/testmodel/questionmodel.h"
#include "app/models/community/community_models.h"
#include "app/models/review/reviewmodel.h"
#include "app/models/content_library/content_library_model.h"
#include "app/models/ebook/ebookmodel.h"
#include "app/models/ebook/ebookpurchasesmodel.h"
#include "app/models/favourite/favouritemodels.h"
#include "app/models/home/home_model.h"
#include "app/models/noti/notificationmodel.h"
#include "app/models/other/appdetailsmodel.h"
#include "app/models/other/profilemodel.h"
#include "app/models/other/searchmodel.h"
#include "app/models/other/splashmodel.h"
#include "app/models/paidcourses/categorymodel.h"
#include "app/models/paidtestmodel/paidalltestmodel.h"
#include "app/models/purchase/purchasesmodel.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// One HTTP answer in three forms. The status stays 0 when no HTTP status arrived, the body is a
// discarded Json value when the bytes are not JSON, and the bytes are kept as received for checks
// on pictures and PDFs.
struct Reply {
    int status = 0;
    Json body;
    QByteArray bytes;
};

// Sends one request and blocks until it finishes or five seconds pass. "GET" is the one method
// told apart; whatever else is passed goes out as a POST. On a timeout the reply has no status
// yet, so the caller's comparison with 200 or 401 fails instead of the test hanging.
Reply exchange(QNetworkAccessManager &network, const QByteArray &method, const QString &url, const Json &body = {},
    const QByteArray &token = {})
{
    QNetworkRequest request { QUrl(url) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // An empty token leaves the header out altogether, which is a different case from sending a
    // wrong token.
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    // A null body is posted as no bytes at all; dumping it would send the four letters "null"
    // instead.
    QNetworkReply *reply = method == "GET"
        ? network.get(request)
        : network.post(request, body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()));
    // Creating the spy after the request was sent loses nothing, because the reply finishes
    // through the event loop, which first runs again inside wait().
    QSignalSpy finished(reply, &QNetworkReply::finished);
    finished.wait(5000);
    Reply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.bytes = reply->readAll();
    // The final false turns parse exceptions off, so the same helper can fetch a PNG or a PDF and
    // simply leave a discarded body.
    result.body = Json::parse(result.bytes.constData(), result.bytes.constData() + result.bytes.size(), nullptr, false);
    reply->deleteLater();
    return result;
}

// A file that cannot be opened reads as empty, so a comparison with expected text fails rather
// than stopping the test early.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Json readFixture(const QString &name)
{
    return readSampleFixture(name);
}

// Reads every element of a list with the record's reader; an empty or missing list is a fault too.
template <typename Record> std::function<int(const Json &)> eachAs()
{
    return [](const Json &list) {
        if (!list.is_array() || list.empty())
            throw std::runtime_error("not a non-empty list");
        // The records are thrown away; what counts is whether the reader throws. An exception
        // travels up to fixturesReadAsRecords, which reports its text.
        for (const Json &item : list)
            (void)Record::fromJson(item);
        return static_cast<int>(list.size());
    };
}

// The single-object counterpart of eachAs: it returns 1 when the reader accepts the object, which
// satisfies the "more than zero" check in fixturesReadAsRecords.
template <typename Record> std::function<int(const Json &)> oneAs()
{
    return [](const Json &object) {
        (void)Record::fromJson(object);
        return 1;
    };
}

// One check on one place in a fixture file. A file may have several rows, each for another part of
// it or for another record type reading the same part.
struct FixtureRow {
    const char *file;
    const char *pointer; // JSON pointer into the file
    // Returns how many records were read and throws on a bad one; a result of 0 counts as a
    // failure too.
    std::function<int(const Json &)> read;
};

// The list is built on the first call and then shared. Its order matters because a row's index is
// what fixturesReadAsRecords_data hands to the test, which looks the row up here again.
const QList<FixtureRow> &fixtureRows()
{
    static const QList<FixtureRow> rows = {
        { "app_settings", "", oneAs<AppDetailsModel>() },
        { "results", "",
            [](const Json &results) {
                // The results file is not read directly: SampleResults first turns it into the
                // answers the server gives, and each is wrapped in "data" as the models expect.
                const SampleResults served(results, 7, QStringLiteral("Asha"));
                const auto rank = TestRankModel::fromJson(Json { { "data", served.rank(3) } });
                const auto solution = SolutionModel::fromJson(Json { { "data", served.solution(3) } });
                // The product is zero as soon as one list is empty: 5 leaders and 0 questions give
                // 0, which fails the check, while 5 and 4 give 20.
                return int(rank.data->leaderboard->size()) * int(solution.data->all_question_list->size());
            } },
        { "app_settings", "/data", oneAs<AppData>() },
        { "categories", "/paid_video_course", eachAs<CategoryData>() },
        { "categories", "/free_video_course", eachAs<CategoryData>() },
        { "categories", "/paid_test_series", eachAs<CategoryData>() },
        { "categories", "/free_test_series", eachAs<CategoryData>() },
        { "categories", "/paid_test_batch", eachAs<CategoryData>() },
        { "categories", "/ebook", eachAs<CategoryData>() },
        { "courses", "/topics",
            [](const Json &list) { return list.is_array() && !list.empty() ? 1 : throw std::runtime_error("empty"); } },
        { "tests", "/tests",
            [](const Json &list) { return list.is_array() && !list.empty() ? 1 : throw std::runtime_error("empty"); } },
        { "phone_tests", "/tests", eachAs<TestSeries>() },
        { "phone_tests", "/questions", eachAs<QuestionData>() },
        { "community", "/reviews", eachAs<ReviewModel>() },
        { "community", "/channels", eachAs<CommunityChannel>() },
        { "community", "/posts", eachAs<CommunityPost>() },
        { "community_posts", "/posts",
            [](const Json &details) {
                // The details laid over the feed's posts, keyed by post id.
                int read = 0;
                // Iterating a JSON object yields its values, so the post ids used as keys drop
                // out. Posts with comments are counted: three posts of which one has comments give
                // 1 and pass, while none with comments gives 0 and fails.
                for (const Json &post : details)
                    read += CommunityPost::fromJson(post).comments.size() > 0 ? 1 : 0;
                return read;
            } },
        { "live_classes", "/live_classes", eachAs<_LiveClassItem>() },
        { "cms_pages", "",
            [](const Json &pages) {
                // A missing page makes at() throw, and a title or description that is not a string
                // throws the slug, so the failure names the page. The fixed 4 is reached when all
                // four pages have passed.
                for (const char *slug : { "about-us", "privacy-policy", "terms-and-condition", "refund-policy" }) {
                    if (!pages.at(slug).at("title").is_string() || !pages.at(slug).at("description").is_string())
                        throw std::runtime_error(slug);
                }
                return 4;
            } },
        { "drawer_menus", "",
            [](const Json &list) {
                int count = 0;
                for (const Json &record : list) {
                    // The title is trimmed first, so one made of spaces counts as missing. An
                    // empty menu list does not throw here, but its count of 0 fails in the caller.
                    if (DrawerMenuService::MenuItem::fromJson(record).title.trimmed().isEmpty())
                        throw std::runtime_error("a menu entry without a title");
                    ++count;
                }
                return count;
            } },
        { "ebooks", "/catalogue", eachAs<EbookModel>() },
        { "favourites", "/video_course", eachAs<VideoFavModel>() },
        { "favourites", "/test", eachAs<TestFavData>() },
        { "favourites", "/ebook", eachAs<EbookFavModel>() },
        { "ebooks", "/purchased", eachAs<EbookPurchasesModel>() },
        { "ebook_shop", "/more", eachAs<EbookModel>() },
        { "content_libraries", "/libraries", eachAs<ContentLibraryPageData>() },
        { "home_page", "/data/banner", eachAs<Banner>() },
        { "home_page", "/data/home_page_category", eachAs<HomePageCategory>() },
        { "home_page", "/data/announcement", oneAs<Announcement>() },
        { "home_page", "/data/video_package", eachAs<home_model::VideoPackage>() },
        { "home_page", "/data/test_package", eachAs<TestPackage>() },
        { "home_page", "/data/test_batch_package/0/test_batch_package", eachAs<VideoPackageList>() },
        { "home_page", "/data/student_reviews", eachAs<StudentReview>() },
        { "marquees", "",
            [](const Json &list) { return list.is_array() && !list.empty() ? 1 : throw std::runtime_error("empty"); } },
        { "notifications", "", eachAs<NotifyModel>() },
        { "packages", "/video_courses", eachAs<categorymodel::VideoPackage>() },
        { "packages", "/free_video_courses", eachAs<categorymodel::VideoPackage>() },
        { "packages", "/test_batches", eachAs<categorymodel::VideoPackage>() },
        { "packages", "/paid_test_series", eachAs<AllPaidTestData>() },
        { "packages", "/free_test_series", eachAs<AllTestData>() },
        // The search answers with the same rows.
        { "packages", "/paid_test_series", eachAs<SearchModel>() },
        { "packages", "/free_test_series", eachAs<SearchModel>() },
        { "packages", "/video_courses", eachAs<VideoCourse>() },
        { "packages", "/free_video_courses", eachAs<VideoCourse>() },
        { "purchases", "", eachAs<PurchasesModel>() },
        { "splash_slides", "/data", eachAs<SplashModel>() },
        { "student", "/profile", oneAs<Profile>() },
        { "student", "/user", oneAs<UserData>() },
    };
    return rows;
}

// Asks the server through the app's client, so the caller needs a ClientSession in place. Without
// a reply it returns a blank Profile, whose unset fields then fail the caller's comparisons.
Profile fetchProfile()
{
    auto task = ApiServices::getProfile(true);
    const auto reply = runTask(std::move(task));
    return reply ? Profile::fromJson(reply->envelope().at("data")) : Profile();
}

} // namespace

// Qt Test runs the slots in the order they are declared, and they share m_academy, so a change
// that one slot saves on the server can be seen by those after it. Keep that in mind when adding a
// slot that expects the fixture's original values.
class SampleBackendTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // When this check fails, Qt Test runs none of the test slots, so they can rely on a
        // started server and its address.
        QString error;
        QVERIFY2(m_academy.start(0, &error), qPrintable(error));
    }

    // A password sign-in gives a token that opens a token-required endpoint; no token or a wrong one
    // gets the session-ending reply.
    void signInAndToken()
    {
        // The credentials are taken from the fixture the server is built on, so changing the
        // student there needs no change here.
        const Json credentials = readFixture(QStringLiteral("student")).at("credentials");
        const QString api = m_academy.apiBase();

        Reply refused = exchange(m_network, "POST", api + QStringLiteral("login"),
            Json { { "email", credentials.at("email") }, { "password", "wrong" } });
        QCOMPARE(refused.status, 401);
        QCOMPARE(refused.body.value("status_code", 0), 401);
        // A wrong password shares the 401 status with a lost session but must not carry
        // error_code, the field that marks the expired session in the checks below.
        QVERIFY(!refused.body.contains("error_code"));
        QVERIFY(!refused.body.at("data").contains("token"));

        // This sign-in uses the mobile number where the refused one used the email, so the server
        // has to look at either field.
        Reply signedIn = exchange(m_network, "POST", api + QStringLiteral("login"),
            Json { { "mobile", credentials.at("mobile") }, { "password", credentials.at("password") } });
        QCOMPARE(signedIn.status, 200);
        QCOMPARE(signedIn.body.value("status_code", 0), 200);
        const std::string token = signedIn.body.at("data").value("token", "");
        QVERIFY(!token.empty());
        (void)UserData::fromJson(signedIn.body.at("user"));

        const QString profileUrl = api + QStringLiteral("profile-get");
        // Three different requests: the empty entry sends no Authorization header, "null" sends a
        // bearer token with that text, and the last sends a token the server did not issue.
        for (const QByteArray &wrong : { QByteArray(), QByteArray("null"), QByteArray("not-a-token") }) {
            Reply denied = exchange(m_network, "POST", profileUrl, {}, wrong);
            QCOMPARE(denied.status, 401);
            QCOMPARE(denied.body.value("error_code", ""), "SESSION_EXPIRED");
            // The fallback is true on purpose: a reply without a status field then fails the
            // comparison instead of passing as false.
            QCOMPARE(denied.body.value("status", true), false);
        }
        Reply profile = exchange(m_network, "POST", profileUrl, {}, QByteArray::fromStdString(token));
        QCOMPARE(profile.status, 200);
        QCOMPARE(Profile::fromJson(profile.body.at("data")).name.value_or(QString()), QStringLiteral("Asha Verma"));

        // Media the fixtures name are served from the address the fixtures now carry.
        const std::string image = profile.body.at("data").value("profile", "");
        QVERIFY(toQString(image).startsWith(m_academy.baseUrl() + QStringLiteral("storage/")));
        Reply picture = exchange(m_network, "GET", toQString(image));
        QCOMPARE(picture.status, 200);
        // A PNG file starts with the byte 0x89 followed by the letters PNG. The escape ends at 89
        // because P is not a hexadecimal digit.
        QVERIFY(picture.bytes.startsWith("\x89PNG"));
    }

    // The client's own transport reads the sample's answers as it reads the backend's: a refusal keeps
    // its code and message, a sign-in carries data.token, and that token opens the profile.
    void clientTransportReadsReplies()
    {
        // Declared before the preferences so that it is destroyed after them, and the directory
        // outlives the database file open inside it.
        QTemporaryDir dir;
        Preferences preferences(dir.filePath(QStringLiteral("preferences.sqlite")));
        Preferences::setInstance(&preferences);
        MemorySecureStore secureStore;
        SecureStore::setInstance(&secureStore);
        AppAnalyticsService analytics;
        AppAnalyticsService::setInstance(&analytics);
        const QByteArray previousBase = qgetenv("KESTOVAR_API_BASE");
        qputenv("KESTOVAR_API_BASE", m_academy.apiBase().toUtf8());
        // Declared after the objects it unregisters, so it runs before they are destroyed, also
        // when a failed check returns early. Otherwise the global pointers would be left on dead
        // stack objects for the slots that follow.
        const auto restore = qScopeGuard([&] {
            qputenv("KESTOVAR_API_BASE", previousBase);
            AppAnalyticsService::setInstance(nullptr);
            SecureStore::setInstance(nullptr);
            Preferences::setInstance(nullptr);
        });
        const Json credentials = readFixture(QStringLiteral("student")).at("credentials");
        const QString email = toQString(credentials.at("email").get<std::string>());
        const QString password = toQString(credentials.at("password").get<std::string>());

        auto refusedTask = ApiServices::login(email, QStringLiteral("wrong"));
        const auto refused = runTask(std::move(refusedTask));
        // A refused login still counts as a reply: the task yields a value, and the 401 is read
        // from the envelope rather than from a missing result.
        QVERIFY(refused);
        const ApiEnvelope refusal = refused->envelope();
        QCOMPARE(refusal.value("status_code", 0), 401);
        QCOMPARE(toQString(refusal.value("message", "")),
            QStringLiteral("Invalid credentials. Please check your email or mobile and password."));

        auto signInTask = ApiServices::login(email, password);
        const auto signedIn = runTask(std::move(signInTask));
        QVERIFY(signedIn);
        const ApiEnvelope envelope = signedIn->envelope();
        QCOMPARE(envelope.value("status_code", 0), 200);
        const QString token = toQString(envelope.at("data").value("token", ""));
        QVERIFY(!token.isEmpty());

        // The test stores the token itself, under the key the client looks it up by. The profile
        // call below is passed no token, so it can succeed only by reading this entry.
        secureStore.entries.insert(QStringLiteral("currentToken"), token);
        auto profileTask = ApiServices::getProfile(true);
        const auto profile = runTask(std::move(profileTask));
        QVERIFY(profile);
        QCOMPARE(profile->envelope().value("status_code", 0), 200);
        // The mobile number is compared with the fixture's credentials, which shows that the token
        // opened the record of the student who signed in, not just some profile.
        QCOMPARE(Profile::fromJson(profile->envelope().at("data")).mobile.value_or(QString()),
            toQString(credentials.at("mobile").get<std::string>()));
    }

    void fixturesReadAsRecords_data()
    {
        // The column carries just the index, and the test function fetches the row again from
        // fixtureRows().
        QTest::addColumn<int>("row");
        for (int index = 0; index < fixtureRows().size(); ++index) {
            const FixtureRow &row = fixtureRows()[index];
            // The index in the name keeps it unique where file and pointer repeat, as with the
            // paid_test_series list of packages, which is read once as AllPaidTestData and once as
            // SearchModel.
            QTest::addRow("%d %s%s", index, row.file, row.pointer) << index;
        }
    }

    void fixturesReadAsRecords()
    {
        QFETCH(int, row);
        const FixtureRow &fixture = fixtureRows()[row];
        const Json file = readFixture(QString::fromLatin1(fixture.file));
        // Checked before the lookup so that a file that is not valid JSON is reported by its name,
        // not as a failed pointer.
        QVERIFY2(!file.is_discarded(), fixture.file);
        // A pointer that leads nowhere and a record the reader rejects both arrive as exceptions,
        // and QFAIL turns either into an ordinary failure of this one row.
        try {
            const Json &value = file.at(Json::json_pointer(fixture.pointer));
            QVERIFY(fixture.read(value) > 0);
        } catch (const std::exception &error) {
            QFAIL(error.what());
        }
    }

    // A fixture file without a row above could drift from the records unnoticed.
    void everyFixtureHasARow()
    {
        // The check goes one way, from files to rows. A row whose file has gone is caught by
        // fixturesReadAsRecords instead, and a file named by several rows is simply listed more
        // than once.
        QStringList covered;
        for (const FixtureRow &row : fixtureRows())
            covered.append(QString::fromLatin1(row.file) + QStringLiteral(".json"));
        for (const QString &file : SampleAcademy::fixtureFiles(SampleAcademy::defaultDataDir()))
            QVERIFY2(covered.contains(file), qPrintable(file));
    }

    // Saved details come back with the next profile request (the date in the stored ISO form); a
    // refused save names the fault and changes nothing. The photo is a multipart upload judged by
    // its content and served back from storage.
    void profileUpdateRoundTrip()
    {
        ClientSession session(m_academy);
        QVERIFY(session.signedIn());

        // The pin code has four digits here, and it is the one value that differs from the
        // accepted request below, so the refusal can be put down to it.
        auto refusedTask = ApiServices::updateProfile(QStringLiteral("Asha Verma"), QStringLiteral("5-3-2004"),
            QStringLiteral("female"), QStringLiteral("Maharashtra"), QStringLiteral("Mumbai"), QStringLiteral("4000"),
            QStringLiteral("Flat 4, Marine Drive"), QStringLiteral("Rakesh Verma"));
        const Json refused = runTask(std::move(refusedTask)).value_or(Json());
        QCOMPARE(refused.value("status_code", 0), 422);
        QCOMPARE(toQString(refused.value("message", "")), QStringLiteral("The pin code must be 6 digits."));
        // The refused request carried Mumbai, so still reading Pune shows that the other fields
        // were not saved either.
        QCOMPARE(fetchProfile().city.value_or(QString()), QStringLiteral("Pune"));

        auto savedTask = ApiServices::updateProfile(QStringLiteral("Asha Verma"), QStringLiteral("5-3-2004"),
            QStringLiteral("female"), QStringLiteral("Maharashtra"), QStringLiteral("Mumbai"), QStringLiteral("400001"),
            QStringLiteral("Flat 4, Marine Drive"), QStringLiteral("Rakesh Verma"));
        const Json saved = runTask(std::move(savedTask)).value_or(Json());
        QCOMPARE(saved.value("status_code", 0), 200);
        const Profile updated = fetchProfile();
        QCOMPARE(updated.city.value_or(QString()), QStringLiteral("Mumbai"));
        QCOMPARE(updated.pinCode.value_or(QString()), QStringLiteral("400001"));
        // The date was sent as day-month-year, so 5-3-2004 has to come back as the fifth of March,
        // padded to two digits: 2004-03-05.
        QCOMPARE(updated.dob.value_or(QString()), QStringLiteral("2004-03-05"));
        QCOMPARE(updated.address.value_or(QString()), QStringLiteral("Flat 4, Marine Drive"));

        QTemporaryDir dir;
        const QString textPath = dir.filePath(QStringLiteral("photo.png"));
        QFile text(textPath);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        // Closing writes the buffered text to disk before the upload opens the same path.
        text.close();
        auto wrongTask = ApiServices::updateProfileImg(textPath);
        const Json wrong = runTask(std::move(wrongTask)).value_or(Json());
        QCOMPARE(wrong.value("status_code", 0), 422);
        // The photo address must be the one read before the upload, so the refused file has not
        // replaced the picture.
        QCOMPARE(fetchProfile().profile, updated.profile);

        const QString photoPath = dir.filePath(QStringLiteral("asha.png"));
        // A real picture this time: QImage picks the PNG format from the file suffix when saving.
        QImage photo(64, 64, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        QVERIFY(photo.save(photoPath));
        auto uploadTask = ApiServices::updateProfileImg(photoPath);
        const Json uploaded = runTask(std::move(uploadTask)).value_or(Json());
        QCOMPARE(uploaded.value("status_code", 0), 200);
        const QString address = fetchProfile().profile.value_or(QString());
        QVERIFY(address != updated.profile.value_or(QString()));
        QVERIFY(address.startsWith(m_academy.baseUrl() + QStringLiteral("storage/")));
        QFile written(photoPath);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The download must match the uploaded file byte for byte, so the server has to store the
        // photo as sent, without encoding it again.
        QCOMPARE(exchange(m_network, "GET", address).bytes, written.readAll());
    }

    // The favourites controller reads all three lists; an unknown kind is refused.
    void favouritesAnswer()
    {
        ClientSession session(m_academy);
        WishController wish;
        QVERIFY(runToEnd(wish.favListVideo()));
        QVERIFY(runToEnd(wish.favListTest()));
        QVERIFY(runToEnd(wish.favListEbook()));
        const Json saved = readFixture(QStringLiteral("favourites"));
        // The expected sizes come from the fixture, so a row that the controller drops while
        // reading shows up as a difference.
        QCOMPARE(wish.favVideoList.size(), qsizetype(saved.at("video_course").size()));
        QCOMPARE(wish.favTestList.size(), qsizetype(saved.at("test").size()));
        QCOMPARE(wish.favEbookList.size(), qsizetype(saved.at("ebook").size()));

        // The lists above are kept under video_course, test and ebook; "course" is none of them.
        // The refusal still arrives as a reply whose envelope holds 422.
        auto unknownTask = ApiServices::favouriteList(QStringLiteral("course"));
        const auto unknown = runTask(std::move(unknownTask));
        QVERIFY(unknown);
        QCOMPARE(unknown->envelope().value("status_code", 0), 422);
    }

    // The purchase history comes in pages until one is empty, and holds every kind of purchase.
    void purchasesPageUntilEmpty()
    {
        ClientSession session(m_academy);
        PurchaseVideoController purchases;
        // The server's history is the fixture's purchases plus rows made up for the current date,
        // so the expected total is worked out the same way instead of being written as a number.
        const qsizetype total = qsizetype(readFixture(QStringLiteral("purchases")).size())
            + qsizetype(SamplePurchases::history(QDate::currentDate()).size());
        // Guards the page arithmetic below: with 20 rows or fewer the third page would have
        // nothing to add.
        QVERIFY(total > 20);
        QList<qsizetype> sizes;
        for (int page = 1; page <= 4; ++page) {
            auto task = purchases.fetchPurchaseEbookList(page, true);
            // The comparison is with a filled optional holding true, so a task without a result
            // and one that returns false both fail.
            QCOMPARE(runTask(std::move(task)), std::optional<bool>(true));
            sizes.append(purchases.purchaseList.size());
        }
        // The controller appends each page to one list, so these are running totals. With 27 rows,
        // page 1 gives 10, page 2 gives 20, page 3 adds the last 7 and page 4 adds none, which
        // clears hasMore. More than 30 rows would make the third size 30 and fail here, so the
        // sample data has to stay within 21 to 30.
        QCOMPARE(sizes, (QList<qsizetype> { 10, 20, total, total }));
        QVERIFY(!purchases.hasMore);
        QSet<QString> kinds;
        for (const PurchasesModel &purchase : purchases.purchaseList)
            kinds.insert(purchase.purchase_type.value_or(QString()));
        QCOMPARE(kinds,
            (QSet<QString> { QStringLiteral("Video Package"), QStringLiteral("Test Package"),
                QStringLiteral("Test Batch"), QStringLiteral("Ebook") }));
    }

    // The stand-in installer, started as the updater starts it, records its build for the sample run
    // and starts the program again once the running one has closed.
    void standInInstallerRelaunchesTheProgram()
    {
        QTemporaryDir dir;
        const QString installer = dir.filePath(QStringLiteral("setup.exe"));
        const QString program = dir.filePath(QStringLiteral("program.sh"));
        const QString started = dir.filePath(QStringLiteral("started"));
        // Two scripts are written: the installer under test, and a small program that writes the
        // process id it finds in its environment to the "started" file. That file therefore shows
        // both that the program ran and which id it was given.
        for (const auto &[path, text] : { std::pair { installer, SampleUpdate::installerScript() },
                 std::pair { program, QByteArray("#!/bin/sh\necho $KESTOVAR_SAMPLE_PROGRAM_PID > ") + started.toUtf8()
                         + QByteArray("\n") } }) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
            file.close();
            // A newly created file has no execute permission, and both scripts are started
            // directly by path.
            QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
        }
        QProcess running; // the program that asked for the update
        running.start(QStringLiteral("sleep"), { QStringLiteral("60") });
        QVERIFY(running.waitForStarted());

        QProcess setup;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KESTOVAR_SAMPLE_VERSION_FILE"), dir.filePath(QStringLiteral("installed-version")));
        env.insert(QStringLiteral("KESTOVAR_SAMPLE_RELAUNCH_PID"), dir.filePath(QStringLiteral("relaunched.pid")));
        env.insert(QStringLiteral("KESTOVAR_SAMPLE_PROGRAM"), program);
        // At first this holds the id of the running program, the one the installer must wait for.
        // The relaunched program has to see its own id in the same variable, so the installer must
        // replace the value before handing over.
        env.insert(QStringLiteral("KESTOVAR_SAMPLE_PROGRAM_PID"), QString::number(running.processId()));
        setup.setProcessEnvironment(env);
        setup.start(installer,
            { QStringLiteral("/SILENT"), QStringLiteral("/NORESTART"), QStringLiteral("/RELAUNCH=1"),
                QStringLiteral("/LOG=") + dir.filePath(QStringLiteral("install.log")) });
        QVERIFY(setup.waitForStarted());
        // The process id file is the sign that the installer has done its recording. The version
        // is read straight afterwards, so the installer must have written that file first.
        QTRY_VERIFY(QFile::exists(dir.filePath(QStringLiteral("relaunched.pid"))));
        QCOMPARE(readAll(dir.filePath(QStringLiteral("installed-version"))), QByteArray("1.5.21+61\n"));
        // Nothing starts while the old program runs.
        QVERIFY(!setup.waitForFinished(300));
        QVERIFY(!QFile::exists(started));
        running.kill();
        // Waiting collects the killed child, so that its process id really disappears and does not
        // linger as a finished but uncollected process.
        running.waitForFinished();
        QVERIFY(setup.waitForFinished(10000));
        QCOMPARE(setup.exitCode(), 0);
        // The installer's process became the program, which knows its own process id.
        QCOMPARE(readAll(started), readAll(dir.filePath(QStringLiteral("relaunched.pid"))));
        QVERIFY(readAll(dir.filePath(QStringLiteral("install.log"))).startsWith("sample installer started: /SILENT"));
    }

    // A token issued before a restart still opens the profile afterwards; the file keeps no token
    // in clear.
    void tokensSurviveARestart()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("issued_tokens"));
        const Json credentials = readFixture(QStringLiteral("student")).at("credentials");
        // Declared outside the block because it has to outlive the first server.
        std::string token;
        {
            // The block ends the first server's life before the second one opens the same token
            // file, which is what makes this a restart.
            SampleAcademy first(SampleAcademy::defaultDataDir(), file);
            QString error;
            QVERIFY2(first.start(0, &error), qPrintable(error));
            Reply signedIn = exchange(m_network, "POST", first.apiBase() + QStringLiteral("login"),
                Json { { "mobile", credentials.at("mobile") }, { "password", credentials.at("password") } });
            token = signedIn.body.at("data").value("token", "");
            QVERIFY(!token.empty());
        }
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The file is searched for the token's own text, so it may hold something derived from the
        // token but not the token itself.
        QVERIFY(!saved.readAll().contains(QByteArray::fromStdString(token)));
        SampleAcademy second(SampleAcademy::defaultDataDir(), file);
        QString error;
        QVERIFY2(second.start(0, &error), qPrintable(error));
        Reply profile = exchange(
            m_network, "POST", second.apiBase() + QStringLiteral("profile-get"), {}, QByteArray::fromStdString(token));
        // The second server has not issued a token itself, so a 200 means it recognised this one
        // from the file.
        QCOMPARE(profile.status, 200);
    }

    // Every file of a purchased e-book that has an address is a PDF the server draws.
    void purchasedEbookFilesArePdfs()
    {
        ClientSession session(m_academy);
        auto task = ApiServices::getPurchaseEbookList();
        const auto reply = runTask(std::move(task));
        QVERIFY(reply);
        const ApiEnvelope envelope = reply->envelope();
        int files = 0;
        // The rows sit two levels down: the outer data is the reply's content and the inner one
        // the list of purchases.
        for (const Json &row : envelope.at("data").at("data")) {
            // value_or() returns the list by value and the loop keeps that copy alive, so it does
            // not matter that the temporary record is gone while the files are visited. A purchase
            // without a list counts as having no files.
            for (const FileList &file : EbookPurchasesModel::fromJson(row).file_list.value_or(QList<FileList>())) {
                if (!file.file)
                    continue; // a chapter not uploaded yet
                // The request carries no token, so the server has to hand these files out by
                // address alone. A PDF begins with the characters %PDF.
                QVERIFY(exchange(m_network, "GET", file.file.value_or(QString())).bytes.startsWith("%PDF"));
                ++files;
            }
        }
        // Without this the test would pass on an empty purchase list, as the loops would then
        // check nothing.
        QVERIFY(files > 1);
    }

private:
    // Constructed with the test object but not listening until initTestCase starts it; its address
    // is read after that.
    SampleAcademy m_academy;
    QNetworkAccessManager m_network;
};

// Q_OBJECT is used in a source file here, so the generated moc code has to be included below the
// class.
KESTOVAR_TEST(SampleBackendTest)
#include "sample_backend_test.moc"
