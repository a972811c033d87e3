#include "test_registry.h"

#include "sample_academy.h"
#include "test_helpers.h"

#include "app/restapi/api_services.h"
#include "app/services/app_analytics_service.h"
#include "platform/storage/preferences.h"
#include "platform/storage/secure_store.h"

#include "app/models/allfreetestmodel/alltestmodel.h"
#include "app/models/ebook/ebookmodel.h"
#include "app/models/ebook/ebookpurchasesmodel.h"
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
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

struct Reply {
    int status = 0;
    Json body;
    QByteArray bytes;
};

Reply exchange(QNetworkAccessManager &network, const QByteArray &method, const QString &url, const Json &body = {},
    const QByteArray &token = {})
{
    QNetworkRequest request { QUrl(url) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    QNetworkReply *reply = method == "GET"
        ? network.get(request)
        : network.post(request, body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    finished.wait(5000);
    Reply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.bytes = reply->readAll();
    result.body = Json::parse(result.bytes.constData(), result.bytes.constData() + result.bytes.size(), nullptr, false);
    reply->deleteLater();
    return result;
}

Json readFixture(const QString &name)
{
    QFile file(QDir(SampleAcademy::defaultDataDir()).filePath(name + QStringLiteral(".json")));
    if (!file.open(QIODevice::ReadOnly))
        return Json(Json::value_t::discarded);
    const QByteArray bytes = file.readAll();
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
}

// Reads every element of a list with the record's reader; an empty or missing list is a fault too.
template <typename Record> std::function<int(const Json &)> eachAs()
{
    return [](const Json &list) {
        if (!list.is_array() || list.empty())
            throw std::runtime_error("not a non-empty list");
        for (const Json &item : list)
            (void)Record::fromJson(item);
        return static_cast<int>(list.size());
    };
}

template <typename Record> std::function<int(const Json &)> oneAs()
{
    return [](const Json &object) {
        (void)Record::fromJson(object);
        return 1;
    };
}

struct FixtureRow {
    const char *file;
    const char *pointer; // JSON pointer into the file
    std::function<int(const Json &)> read;
};

const QList<FixtureRow> &fixtureRows()
{
    static const QList<FixtureRow> rows = {
        { "app_settings", "", oneAs<AppDetailsModel>() },
        { "app_settings", "/data", oneAs<AppData>() },
        { "categories", "/paid_video_course", eachAs<CategoryData>() },
        { "categories", "/free_video_course", eachAs<CategoryData>() },
        { "categories", "/paid_test_series", eachAs<CategoryData>() },
        { "categories", "/free_test_series", eachAs<CategoryData>() },
        { "categories", "/paid_test_batch", eachAs<CategoryData>() },
        { "categories", "/ebook", eachAs<CategoryData>() },
        { "cms_pages", "",
            [](const Json &pages) {
                for (const char *slug : { "about-us", "privacy-policy", "terms-and-condition" }) {
                    if (!pages.at(slug).at("title").is_string() || !pages.at(slug).at("description").is_string())
                        throw std::runtime_error(slug);
                }
                return 3;
            } },
        { "ebooks", "/catalogue", eachAs<EbookModel>() },
        { "ebooks", "/purchased", eachAs<EbookPurchasesModel>() },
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

} // namespace

class SampleBackendTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_academy.start(0, &error), qPrintable(error));
    }

    // A password sign-in gives a token that opens a token-required endpoint; no token or a wrong one
    // gets the session-ending reply.
    void signInAndToken()
    {
        const Json credentials = readFixture(QStringLiteral("student")).at("credentials");
        const QString api = m_academy.apiBase();

        Reply refused = exchange(m_network, "POST", api + QStringLiteral("login"),
            Json { { "email", credentials.at("email") }, { "password", "wrong" } });
        QCOMPARE(refused.status, 401);
        QCOMPARE(refused.body.value("status_code", 0), 401);
        QVERIFY(!refused.body.contains("error_code"));
        QVERIFY(!refused.body.at("data").contains("token"));

        Reply signedIn = exchange(m_network, "POST", api + QStringLiteral("login"),
            Json { { "mobile", credentials.at("mobile") }, { "password", credentials.at("password") } });
        QCOMPARE(signedIn.status, 200);
        QCOMPARE(signedIn.body.value("status_code", 0), 200);
        const std::string token = signedIn.body.at("data").value("token", "");
        QVERIFY(!token.empty());
        (void)UserData::fromJson(signedIn.body.at("data").at("user"));

        const QString profileUrl = api + QStringLiteral("profile-get");
        for (const QByteArray &wrong : { QByteArray(), QByteArray("null"), QByteArray("not-a-token") }) {
            Reply denied = exchange(m_network, "POST", profileUrl, {}, wrong);
            QCOMPARE(denied.status, 401);
            QCOMPARE(denied.body.value("error_code", ""), "SESSION_EXPIRED");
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
        QVERIFY(picture.bytes.startsWith("\x89PNG"));
    }

    // The client's own transport reads the sample's answers as it reads the backend's: a refusal keeps
    // its code and message, a sign-in carries data.token, and that token opens the profile.
    void clientTransportReadsReplies()
    {
        QTemporaryDir dir;
        Preferences preferences(dir.filePath(QStringLiteral("preferences.sqlite")));
        Preferences::setInstance(&preferences);
        MemorySecureStore secureStore;
        SecureStore::setInstance(&secureStore);
        AppAnalyticsService analytics;
        AppAnalyticsService::setInstance(&analytics);
        const QByteArray previousBase = qgetenv("KESTOVAR_API_BASE");
        qputenv("KESTOVAR_API_BASE", m_academy.apiBase().toUtf8());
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

        secureStore.entries.insert(QStringLiteral("currentToken"), token);
        auto profileTask = ApiServices::getProfile(true);
        const auto profile = runTask(std::move(profileTask));
        QVERIFY(profile);
        QCOMPARE(profile->envelope().value("status_code", 0), 200);
        QCOMPARE(Profile::fromJson(profile->envelope().at("data")).mobile.value_or(QString()),
            toQString(credentials.at("mobile").get<std::string>()));
    }

    void fixturesReadAsRecords_data()
    {
        QTest::addColumn<int>("row");
        for (int index = 0; index < fixtureRows().size(); ++index) {
            const FixtureRow &row = fixtureRows()[index];
            QTest::addRow("%d %s%s", index, row.file, row.pointer) << index;
        }
    }

    void fixturesReadAsRecords()
    {
        QFETCH(int, row);
        const FixtureRow &fixture = fixtureRows()[row];
        const Json file = readFixture(QString::fromLatin1(fixture.file));
        QVERIFY2(!file.is_discarded(), fixture.file);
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
        QStringList covered;
        for (const FixtureRow &row : fixtureRows())
            covered.append(QString::fromLatin1(row.file) + QStringLiteral(".json"));
        for (const QString &file : SampleAcademy::fixtureFiles(SampleAcademy::defaultDataDir()))
            QVERIFY2(covered.contains(file), qPrintable(file));
    }

private:
    SampleAcademy m_academy;
    QNetworkAccessManager m_network;
};

KESTOVAR_TEST(SampleBackendTest)
#include "sample_backend_test.moc"
