// Every road of the phone layout reads the sample academy's replies through the client's own
// controllers and readers: a reply whose shape drifts from what the client reads fails here.

#include "sample_academy.h"
#include "sample_client_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/allcoursesvideocontroller/getvideocoursescontroller.h"
#include "app/controller/allcoursesvideocontroller/subjectwisecontroller.h"
#include "app/controller/allcoursesvideocontroller/subtopiccontroller.h"
#include "app/controller/chat_controller.h"
#include "app/controller/cmscontroller.h"
#include "app/controller/homecontroller/homecontroller.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/test_attempt_controller.h"
#include "app/controller/test_details_controller.h"
#include "app/desktop/auth/auth_reply.h"
#include "app/models/other/profilemodel.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/reply_rules.h"
#include "app/screen/auth/auth_checks.h"
#include "app/screen/live_classes/live_class_rules.h"
#include "platform/json/json_values.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <stdexcept>

namespace {

// Throws instead of using QVERIFY, because QVERIFY only returns from the function it stands in,
// and the checks here sit in nested helpers and lambdas. readThroughTheClient catches the
// exception and reports its text. The text is built before the call even when the check holds, so
// it must not read anything the condition has yet to prove.
void expect(bool holds, const QString &what)
{
    if (!holds)
        throw std::runtime_error(what.toStdString());
}

// Takes the optional by value and returns the envelope as a value of its own, so the result stays
// valid after the reply is gone. An empty optional ends the row with "no reply".
Json envelopeOf(std::optional<EnvelopeReply> reply)
{
    expect(reply.has_value(), QStringLiteral("no reply"));
    return reply->envelope();
}

// Reads the sample student's own login data from the fixture, so the rows and the academy's data
// cannot drift apart. The key must exist under "credentials" and hold a string; at() throws
// otherwise, which fails the row.
QString credential(const char *key)
{
    return toQString(readSampleFixture(QStringLiteral("student")).at("credentials").at(key).get<std::string>());
}

// The phone's OTP screen: the token inside data, the user record at the reply's top level.
void readSignIn(const Json &reply, bool withPhoto)
{
    expect(ReplyRules::statusCodeIs200(reply), QStringLiteral("status_code is not 200"));
    expect(AuthChecks::tokenOf(reply).has_value(), QStringLiteral("no text token inside data"));
    const auto user = reply.find("user");
    // The end test comes first: the iterator may be dereferenced only once it is known to point at
    // a record.
    expect(user != reply.end() && user->is_object(), QStringLiteral("no user object at the top level"));
    const UserData record = UserData::fromJson(*user);
    // The inequality covers both cases. With a photo expected, an empty profile gives true != true
    // and fails; with none expected, an empty profile gives true != false and passes. A missing
    // profile counts as empty.
    expect(record.profile.value_or(QString()).isEmpty() != withPhoto, QStringLiteral("the profile photo"));
}

// Sends one request and waits for its end in a local event loop. Returns the HTTP status, with 404
// a normal result, or -1 after five seconds without an end. A connection that fails outright
// finishes without a status attribute and so gives 0. The out parameters may be null, and they are
// written only when the request finished.
int status(const QString &url, const QByteArray &method, QByteArray *body = nullptr, QByteArray *type = nullptr,
    qint64 *length = nullptr)
{
    QNetworkAccessManager network;
    QNetworkRequest request { QUrl(url) };
    // A HEAD sent as a custom verb would wait for the body its length announces.
    QNetworkReply *reply = method == "HEAD" ? network.head(request) : network.sendCustomRequest(request, method);
    // The spy is attached before any event loop runs, so the signal cannot slip past it. On the
    // early return below, the reply is destroyed with the manager that is its parent.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(5000))
        return -1; // an answer that never ends is no answer
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (body)
        *body = reply->readAll();
    if (type)
        *type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // A reply without this header gives 0 here, which differs from a caller's initial -1, left as
    // it was when the request never finished.
    if (length)
        *length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    reply->deleteLater();
    return code;
}

// Holds references only, so the academy and the session must outlive the reading of the row.
struct Road {
    SampleAcademy &academy;
    ClientSession &session;
};

// The route is just the label of the test row; the work is in read, which returns normally on
// success and throws on the first thing that does not fit.
struct ReplyRow {
    const char *route;
    std::function<void(Road &)> read;
};

// The list is built once and kept, so an index taken while the data rows are made still names the
// same entry when the test runs. New rows can be added anywhere, as the indexes are worked out
// afresh on each run.
const QList<ReplyRow> &replyRows()
{
    static const QList<ReplyRow> rows = {
        { "login",
            [](Road &) {
                auto task = ApiServices::login(credential("mobile"), credential("password"));
                const auto reply = runTask(std::move(task));
                readSignIn(envelopeOf(reply), true);
                // Reading through the optional is allowed here because envelopeOf has already
                // thrown if it was empty; it received a copy, so the reply is still whole.
                expect(AuthReply::read(*reply).token.has_value(), QStringLiteral("the desktop reads no token"));
            } },
        { "otp-resend, otp-verify",
            [](Road &) {
                auto sending = ApiServices::mobileOtpSend(credential("mobile"));
                expect(ReplyRules::statusCodeIs200(envelopeOf(runTask(std::move(sending)))), QStringLiteral("send"));
                // The code comes from the fixture, not from the reply to the sending before it.
                auto verifying = ApiServices::otpVerify(credential("mobile"), credential("otp"));
                readSignIn(envelopeOf(runTask(std::move(verifying))), true);
            } },
        { "register, otp-verify",
            [](Road &) {
                // A new student replaces the sample one: on an academy of its own.
                SampleAcademy fresh;
                QString error;
                expect(fresh.start(0, &error), error);
                const QByteArray previous = qgetenv("KESTOVAR_API_BASE");
                qputenv("KESTOVAR_API_BASE", fresh.apiBase().toUtf8());
                // Declared after the academy, so it runs first on the way out: the variable points
                // back to the shared academy before this one is destroyed. It also runs when a
                // check below throws; without it, later requests could go to a server that is
                // gone.
                const auto restore = qScopeGuard([&] { qputenv("KESTOVAR_API_BASE", previous); });
                auto registering = ApiServices::registerApi(QStringLiteral("Ravi Kumar"),
                    QStringLiteral("ravi@kestovar.test"), QStringLiteral("9123456780"), QStringLiteral("Kestovar#1"));
                const Json registered = envelopeOf(runTask(std::move(registering)));
                expect(ReplyRules::statusCodeIs200(registered), QStringLiteral("registration refused"));
                // The number must be the one registered above, since it is what ties the
                // verification to the new student. That student has uploaded nothing, hence the
                // check for an empty photo.
                auto verifying = ApiServices::otpVerify(QStringLiteral("9123456780"), credential("otp"));
                readSignIn(envelopeOf(runTask(std::move(verifying))), false);
            } },
        { "privacy-policy, terms-and-condition (signed out)",
            [](Road &road) {
                // These pages must open without a login. Signing out here does not reach the next
                // row, as readThroughTheClient makes a new session for each one.
                road.session.signOut();
                CmsController cms;
                for (const char *slug : { "privacy-policy", "terms-and-condition" }) {
                    // A false result from runToEnd is reported as "no end"; whether the fetch
                    // brought anything is judged apart, by the controller's error and fields.
                    expect(runToEnd(cms.cmsPage(QString::fromLatin1(slug))), QStringLiteral("no end"));
                    expect(cms.pageError().isEmpty(), cms.pageError());
                    expect(!cms.description.isEmpty() && !cms.title.isEmpty(), QString::fromLatin1(slug));
                }
            } },
        { "profile-get",
            [](Road &) {
                UserController user;
                expect(runToEnd(user.fetchProfile(true)), QStringLiteral("no end"));
                // The record itself is tested before its name is read through it.
                expect(user.userProfile.value() && user.userProfile.value()->name, QStringLiteral("no profile"));
            } },
        { "comman-setting-get",
            [](Road &) {
                CmsController cms;
                expect(runToEnd(cms.fetchAppSetting(true)), QStringLiteral("no end"));
                expect(cms.appDetails && cms.appData, QStringLiteral("no settings"));
            } },
        { "splash-screen-get",
            [](Road &) {
                UserController user;
                expect(runToEnd(user.fetchSplash()), QStringLiteral("no end"));
                expect(!user.splashList.isEmpty(), QStringLiteral("no slides"));
            } },
        { "home-page",
            [](Road &) {
                HomeController home;
                expect(runToEnd(home.fetchHome(true)), QStringLiteral("no end"));
                expect(!home.banner.isEmpty() && !home.videoPackage.isEmpty(), QStringLiteral("an empty home"));
            } },
        { "notification-get",
            [](Road &) {
                CmsController cms;
                expect(runToEnd(cms.getNotification(1)), QStringLiteral("no end"));
                expect(!cms.notifications.isEmpty(), QStringLiteral("no notifications"));
            } },
        { "topic-get, sub-topic-get, video-package-detail-get",
            [](Road &) {
                // The enrolled course opens; a course not bought shows its lessons locked.
                for (const auto &[package, owned] : { std::pair { qint64(101), true }, std::pair { qint64(102), false } }) {
                    // Each level supplies the id for the next: the first topic of package 101
                    // selects the sub-topics, and the first sub-topic selects the lessons. The
                    // lists are checked for content before first() is called, as first() on an
                    // empty list is not allowed.
                    GetVideoCoursesController subjects;
                    expect(runToEnd(subjects.fetchVideoCategoryList(package)), QStringLiteral("no end"));
                    expect(!subjects.paidSubjects.isEmpty(), QStringLiteral("no topics"));
                    const qint64 topic = subjects.paidSubjects.first().id.value_or(0);
                    SubtopicController subTopics;
                    expect(runToEnd(subTopics.fetchVideoCategoryList(topic, package)), QStringLiteral("no end"));
                    expect(!subTopics.subTopics.isEmpty(), QStringLiteral("no sub-topics"));
                    SubjectWiseController lessons;
                    // The package goes before the topic here, while the sub-topic fetch above
                    // takes the topic first. Swapped numbers would still compile.
                    expect(runToEnd(lessons.fetchSubjectVideoDetailList(
                               1, package, topic, subTopics.subTopics.first().id.value_or(0))),
                        QStringLiteral("no end"));
                    expect(!lessons.lessons.isEmpty(), QStringLiteral("no lessons of %1").arg(package));
                    // The flag is compared as an optional, so a lesson without any flag fails for
                    // both packages: an empty optional equals neither true nor false.
                    for (const auto &lesson : std::as_const(lessons.lessons))
                        expect(lesson.purchase_or_not == std::optional<bool>(owned),
                            QStringLiteral("purchase flag of a lesson of %1").arg(package));
                }
            } },
        { "test-batch-video-package-detail-get",
            [](Road &) {
                SubjectWiseController lessons;
                // The ids are given directly instead of being walked down from the topics, so they
                // must match the sample data.
                expect(runToEnd(lessons.fetchTestBatchSubjectVideoDetailList(1, 301, 30101, 3010101)),
                    QStringLiteral("no end"));
                expect(!lessons.lessons.isEmpty() && lessons.lessons.first().purchase_or_not == std::optional<bool>(true),
                    QStringLiteral("the bought test batch is locked"));
            } },
        { "package/{id}/topics, topic/{id}/sub-topics, sub-topic/{id}/contents",
            [](Road &) {
                GetVideoCoursesController subjects;
                expect(runToEnd(subjects.fetchTestPackageTopics(401)), QStringLiteral("no end"));
                expect(!subjects.paidSubjects.isEmpty(), QStringLiteral("no topics"));
                SubtopicController subTopics;
                // Both test package fetches take the parent's id first and the package's id, 401,
                // last.
                expect(runToEnd(subTopics.fetchTestPackageSubTopics(subjects.paidSubjects.first().id.value_or(0), 401)),
                    QStringLiteral("no end"));
                expect(!subTopics.subTopics.isEmpty(), QStringLiteral("no sub-topics"));
                SubjectWiseController contents;
                expect(runToEnd(contents.fetchTestPackageContents(subTopics.subTopics.first().id.value_or(0), 401)),
                    QStringLiteral("no end"));
                expect(!contents.lessons.isEmpty() && contents.lessons.first().purchase_or_not == std::optional<bool>(true),
                    QStringLiteral("no open contents"));
            } },
        { "test-package-detail-get",
            [](Road &) {
                // The pre-start page shows the description as HTML.
                TestDetailsController tests;
                expect(runToEnd(tests.fetchFreeTestDetailList(401)), QStringLiteral("no end"));
                expect(tests.testDetails && tests.testDetails->data, QStringLiteral("no detail"));
                // A detail without a series list turns into an empty list and fails on the next
                // line, not on a bad access.
                const auto series = tests.testDetails->data->test_series.value_or(QList<TestSeries>());
                expect(!series.isEmpty(), QStringLiteral("no tests"));
                for (const TestSeries &test : series) {
                    const QString text = test.short_desc.value_or(QString());
                    expect(!text.contains(QLatin1String("&lt;")), QStringLiteral("escaped description: ") + text);
                }
                // The loop above lets an empty description pass, so this check makes sure that at
                // least the first test really carries markup.
                expect(series.first().short_desc.value_or(QString()).contains(QLatin1String("<p>")),
                    QStringLiteral("no HTML in the description"));
            } },
        { "question-list-get",
            [](Road &) {
                for (const qint64 test : { qint64(4011), qint64(4107) }) {
                    TestQuestionController attempt;
                    expect(runToEnd(attempt.fetchFreeTestDetailList(test, QStringLiteral("Asha Verma"),
                               credential("email"), credential("mobile"))),
                        QStringLiteral("no end"));
                    expect(!attempt.questions.isEmpty(), QStringLiteral("no questions in %1").arg(test));
                    // Gathers over the whole test: one question with an image is enough, but each
                    // of the two tests needs its own.
                    bool picture = false;
                    for (const QuestionData &question : std::as_const(attempt.questions)) {
                        // A question may come in one language only.
                        QString text = question.question_english.value_or(QString());
                        if (text.isEmpty())
                            text = question.question_hindi.value_or(QString());
                        // Text escaped as "&lt;p&gt;" fails on its first character, and markup
                        // with an escaped part inside fails on the second condition. A question
                        // with neither language is empty and fails too.
                        expect(text.startsWith(QLatin1String("<")) && !text.contains(QLatin1String("&lt;")),
                            QStringLiteral("not HTML: ") + text);
                        picture = picture || text.contains(QLatin1String("<img"));
                    }
                    expect(picture, QStringLiteral("no diagram in %1").arg(test));
                }
            } },
        { "test-series-password-verify",
            [](Road &) {
                const QString password = toQString(readSampleFixture(QStringLiteral("tests")).at("password").get<std::string>());
                // Both outcomes are tried, since a server that accepted everything would pass with
                // the right password alone.
                for (const auto &[given, verified] : { std::pair { password, true }, std::pair { QStringLiteral("wrong"), false } }) {
                    auto task = ApiServices::verifyTestSeriesPassword(4012, given);
                    const Json reply = envelopeOf(runTask(std::move(task)));
                    // Opening takes both a status of 200 and a verified field that is a real JSON
                    // true; a 1 or the text "true" does not count. A refusal may therefore arrive
                    // through either of the two.
                    const bool opens = ReplyRules::statusCodeIs200(reply)
                        && JsonRecord::field(JsonRecord::field(reply, "data"), "verified") == Json(true);
                    expect(opens == verified, QStringLiteral("the password ") + given);
                }
            } },
        { "all-chat-list, get-support-ticket",
            [](Road &) {
                ChatController chat;
                expect(runToEnd(chat.fetchChatList()), QStringLiteral("no end"));
                expect(!chat.chatList.isEmpty(), QStringLiteral("no threads"));
                expect(runToEnd(chat.fetchChatDetails(QStringLiteral("12"), QStringLiteral("Course Doubt"))),
                    QStringLiteral("no end"));
                QString picture;
                // With several images in the thread, the last one is kept.
                for (const ChatDetailModel &message : std::as_const(chat.chatDetailList))
                    if (message.attachment_type.value_or(QString()).contains(QLatin1String("image")))
                        picture = message.attachment_url;
                expect(!picture.isEmpty(), QStringLiteral("no picture in the thread"));
                QByteArray bytes;
                // The address is requested just as the message gives it, so it must be absolute.
                // The four bytes open every PNG file, which shows that an image came and not an
                // error page. The hex escape ends before the P, as P is not a hex digit.
                expect(status(picture, "GET", &bytes) == 200 && bytes.startsWith("\x89PNG"),
                    QStringLiteral("the picture is not served: ") + picture);
            } },
        { "live-classes",
            [](Road &) {
                auto task = ApiServices::getLiveClasses(118, QStringLiteral("video_course"));
                const Json reply = envelopeOf(runTask(std::move(task)));
                const Json &data = JsonRecord::field(reply, "data");
                expect(data.is_array() && !data.empty(), QStringLiteral("no class list under data"));
                // One class that can be joined is enough; the others may be over or still to come.
                bool joinable = false;
                for (const Json &row : data)
                    joinable = joinable || _LiveClassItem::fromJson(row).canJoin;
                expect(joinable, QStringLiteral("no class to join"));
            } },
    };
    return rows;
}

} // namespace

// One academy serves all rows, while every row of the reading test signs in anew, so a row must
// not leave changes in the academy that another would trip over.
class SampleRepliesTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before the other slots and runs none of them if it fails, so they may
    // count on a started academy.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_academy.start(0, &error), qPrintable(error));
    }

    void readThroughTheClient_data()
    {
        QTest::addColumn<int>("row");
        // The label goes through "%s", so a percent sign in a route would not be read as a format.
        // The index is a plain int, which needs no metatype as a ReplyRow would.
        for (int index = 0; index < replyRows().size(); ++index)
            QTest::addRow("%s", replyRows()[index].route) << index;
    }
    void readThroughTheClient()
    {
        QFETCH(int, row);
        ClientSession session(m_academy);
        QVERIFY(session.signedIn());
        Road road { m_academy, session };
        // An exception leaving a test slot would end the whole run; caught here, it fails this row
        // and the next one still runs.
        try {
            replyRows()[row].read(road);
        } catch (const std::exception &error) {
            QFAIL(error.what());
        }
    }

    // Download pre-flights: a HEAD of any served file answers its type and length without the body
    // (the slow video is the lesson video sent in pieces: its length is that video's).
    void headAnswersAsGetWithoutBody_data()
    {
        // The path is asked with HEAD, and sameAs is fetched with GET to learn the true size. They
        // differ only for the slow video.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("sameAs");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("slow video") << "storage/samples/slow_intro.mp4" << "storage/lessons/intro.mp4"
                                    << QByteArray("video/mp4");
        QTest::newRow("notes") << "storage/samples/notes.pdf" << "storage/samples/notes.pdf"
                               << QByteArray("application/pdf");
        QTest::newRow("support picture") << "storage/support/seating-diagram.png"
                                         << "storage/support/seating-diagram.png" << QByteArray("image/png");
    }
    void headAnswersAsGetWithoutBody()
    {
        QFETCH(QString, path);
        QFETCH(QString, sameAs);
        QFETCH(QByteArray, type);
        QByteArray whole;
        // The paths start without a slash, so the base URL has to end with one.
        const int got = status(m_academy.baseUrl() + sameAs, "GET", &whole);
        // Only a missing video skips the row. A 404 for the PDF or the picture goes on to the
        // comparison below and fails.
        if (got == 404 && sameAs.endsWith(QLatin1String(".mp4")))
            QSKIP("the sample video needs ffmpeg");
        QCOMPARE(got, 200);
        QByteArray body;
        QByteArray headType;
        qint64 length = -1;
        QCOMPARE(status(m_academy.baseUrl() + path, "HEAD", &body, &headType, &length), 200);
        QVERIFY(body.isEmpty());
        // The comparison is exact: a type with a charset added would fail.
        QCOMPARE(headType, type);
        QCOMPARE(length, whole.size());
        // A HEAD of what is not there stays a 404.
        QCOMPARE(status(m_academy.baseUrl() + path + QStringLiteral(".missing"), "HEAD"), 404);
    }

private:
    // A member, so that one server lives through all the slots. Its URLs are of use only after
    // initTestCase has started it.
    SampleAcademy m_academy;
};

KESTOVAR_TEST(SampleRepliesTest)
#include "sample_replies_test.moc"
