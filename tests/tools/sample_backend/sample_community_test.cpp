/*
 * Runs the client's review, doubt, live class and community calls against one sample academy that
 * lives for the whole class. The setup starts the academy, redirects the API base, installs the
 * process-wide services and stores the login token that the later calls depend on. The academy
 * keeps what the tests write, such as a review or a doubt, so the tests compare against a state
 * read just before the write. Refusals show up in two ways: ApiServices replies carry a status
 * code in their envelope, while CommunityService throws.
 */
#include "test_registry.h"

#include "sample_academy.h"
#include "sample_live_classes.h"
#include "test_helpers.h"

#include "app/restapi/api_services.h"
#include "app/screen/live_classes/live_class_rules.h"
#include "app/services/app_analytics_service.h"
#include "app/services/community_service.h"
#include "platform/storage/preferences.h"
#include "platform/storage/secure_store.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// The sample academy's reviews, doubt threads, live classes and community, read through the client's
// own operations as the screens read them.
class SampleCommunityTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The delay before the academy answers a doubt, in milliseconds; it is put in place before
        // the academy starts and removed again in cleanupTestCase().
        qputenv("KESTOVAR_SAMPLE_ANSWER_MS", "300");
        QString error;
        QVERIFY2(m_academy.start(0, &error), qPrintable(error));
        m_previousBase = qgetenv("KESTOVAR_API_BASE");
        qputenv("KESTOVAR_API_BASE", m_academy.apiBase().toUtf8());
        m_preferences = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("preferences.sqlite")));
        Preferences::setInstance(m_preferences.get());
        SecureStore::setInstance(&m_store);
        AppAnalyticsService::setInstance(&m_analytics);
        auto signIn = ApiServices::login(QStringLiteral("asha.verma@kestovar.test"), QStringLiteral("Kestovar@2026"));
        const auto reply = runTask(std::move(signIn));
        QVERIFY(reply);
        m_store.entries.insert(
            QStringLiteral("currentToken"), toQString(reply->envelope().at("data").value("token", "")));
    }
    void cleanupTestCase()
    {
        AppAnalyticsService::setInstance(nullptr);
        SecureStore::setInstance(nullptr);
        Preferences::setInstance(nullptr);
        qputenv("KESTOVAR_API_BASE", m_previousBase);
        qunsetenv("KESTOVAR_SAMPLE_ANSWER_MS");
    }

    // Follows one review from absent to pending, then tries a second one for the same course.
    void reviewsWriteOnce()
    {
        const QString kind = QStringLiteral("Video Package");
        const auto before = runOrThrow(ApiServices::getMyReviewStatus(118, kind));
        // The status is present but null while the student has written nothing, so this course
        // must not have been reviewed earlier in the run.
        QVERIFY(before && before->at("status").is_null());
        const qsizetype listed = qsizetype(runOrThrow(ApiServices::getReviews(118, kind)).envelope().at("data").size());
        QVERIFY(listed >= 3);
        const Json written = runOrThrow(ApiServices::submitReview(118, kind, 5, QStringLiteral("Helpful"))).envelope();
        QCOMPARE(written.value("status_code", 0), 200);
        const auto after = runOrThrow(ApiServices::getMyReviewStatus(118, kind));
        QVERIFY(after);
        QVERIFY(after->value("status", "") == "Pending");
        // The pending review already counts in the list this student reads: with 3 reviews before,
        // 4 are expected now.
        QCOMPARE(qsizetype(runOrThrow(ApiServices::getReviews(118, kind)).envelope().at("data").size()), listed + 1);
        // A second review is refused even with other stars and text. The refusal is an ordinary
        // reply with 422 in its envelope, so runOrThrow() does not throw.
        const Json again = runOrThrow(ApiServices::submitReview(118, kind, 4, QStringLiteral("Again"))).envelope();
        QCOMPARE(again.value("status_code", 0), 422);
    }

    // Sender id 1 marks the academy's messages in a thread; other ids are taken as the student's.
    void theAcademyAnswersADoubt()
    {
        const QString kind = QStringLiteral("Course Doubt");
        // Fetches the thread anew on each call, and yields an empty array when there is no thread
        // yet.
        const auto messages = [&kind] {
            const auto thread = runOrThrow(ApiServices::getDoubtThread(118, kind));
            return thread ? thread->at("messages") : Json::array();
        };
        QVERIFY(runOrThrow(ApiServices::sendDoubt(118, kind, QStringLiteral("Is question 7 option (c)?"))));
        // The student's newest message is the one sent. The academy's answer follows it once its delay has
        // passed, which on a busy machine can be before this first read.
        Json thread = messages();
        // Searches from the back and passes over academy messages, so the student's newest message
        // is found whether or not the answer has already arrived.
        const auto newest = std::find_if(
            thread.rbegin(), thread.rend(), [](const Json &message) { return message.value("sender_id", 0) != 1; });
        QVERIFY(newest != thread.rend());
        QVERIFY(newest->value("message", "") == "Is question 7 option (c)?");
        // Turns the reverse position into a forward index. With 4 messages and no answer yet the
        // distance is 0 and the index 4 - 1 - 0 = 3; with the answer already there it is 5 - 1 - 1
        // = 3 again. It is taken before thread is reassigned below, which ends the use of newest.
        const size_t sentAt = thread.size() - 1 - size_t(std::distance(thread.rbegin(), newest));
        // qWaitFor() keeps the event loop running between polls, and it ends at once when the
        // answer was in the first read.
        QVERIFY(QTest::qWaitFor([&] {
            thread = messages();
            return thread.size() > sentAt + 1;
        }));
        // Exactly one message may follow the student's: with the doubt at index 3 the thread holds
        // 5.
        QCOMPARE(thread.size(), sentAt + 2);
        QCOMPARE(thread.back().value("sender_id", 0), 1);
    }

    // Every state of a class, and the meeting web client's stand-in reached through the address the
    // section builds from a join link.
    void liveClassesAndTheWebClient()
    {
        // Makes the client take the sample academy's meeting domain for the meeting service's
        // while this method runs.
        qputenv("KESTOVAR_MEETING_DOMAIN", SampleLiveClasses::meetingDomain);
        const Json data
            = runOrThrow(ApiServices::getLiveClasses(118, QStringLiteral("video_course"))).envelope().at("data");
        QList<_LiveClassItem> classes;
        for (const Json &row : data)
            classes.append(_LiveClassItem::fromJson(row));
        const auto count = [&classes](auto rule) { return std::count_if(classes.begin(), classes.end(), rule); };
        // Exactly one class is live, which also lets the search for it below be dereferenced
        // without a check.
        QCOMPARE(count([](const _LiveClassItem &c) { return c.isLiveNow; }), 1);
        QVERIFY(count([](const _LiveClassItem &c) { return !c.isLive() && c.canJoin && c.startsAt; }) >= 1);
        QVERIFY(count([](const _LiveClassItem &c) { return c.status == QLatin1String("completed"); }) >= 1);
        QVERIFY(count([](const _LiveClassItem &c) { return !c.startsAt; }) >= 1);
        // Guarantees that the search for a class that cannot be joined, near the end, finds one.
        QVERIFY(count([](const _LiveClassItem &c) { return !c.canJoin; }) >= 1);

        const _LiveClassItem live = *std::find_if(classes.begin(), classes.end(), [](const _LiveClassItem &c) { return c.isLiveNow; });
        const Json joined = runOrThrow(ApiServices::joinLiveClass(live.id)).envelope();
        QCOMPARE(joined.value("status_code", 0), 200);
        const QString link = toQString(joined.at("data").value("join_url", ""));
        // The join link must pass the client's own domain check before the web client address is
        // built from it.
        QVERIFY(MeetingDomain::isMeetingLink(QUrl(link)));
        const QString address = LiveClassRules::_zoomWebClientUrl(link, toQString(joined.at("data").value("meeting_id", "")),
            toQString(joined.at("data").value("meeting_passcode", "")), QStringLiteral("Asha Verma"));
        QVERIFY(address.contains(QStringLiteral("/wc/")));

        // Any name under .localhost is loopback; Qt's resolver may not say so, so ask 127.0.0.1 directly.
        QUrl direct(address);
        // Only the host is replaced; the port, path and query that the client built are still what
        // gets requested.
        direct.setHost(QStringLiteral("127.0.0.1"));
        QNetworkAccessManager network;
        QNetworkReply *page = network.get(QNetworkRequest(direct));
        // The spy is attached before control returns to the event loop, so the reply's end cannot
        // be missed.
        QSignalSpy finished(page, &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        const QString html = QString::fromUtf8(page->readAll());
        page->deleteLater();
        // The name handed to the address builder has to come back in the page, which shows that it
        // survived the trip through the URL.
        QVERIFY(html.contains(QStringLiteral("Asha Verma")));
        QVERIFY(html.contains(QStringLiteral(">Leave</button>")));

        const _LiveClassItem closed = *std::find_if(classes.begin(), classes.end(), [](const _LiveClassItem &c) { return !c.canJoin; });
        // The class exists but is not open to this student, so the answer is 403 in the envelope
        // and not a thrown error.
        QCOMPARE(runOrThrow(ApiServices::joinLiveClass(closed.id)).envelope().value("status_code", 0), 403);
        qunsetenv("KESTOVAR_MEETING_DOMAIN");
    }

    // Relies on the order of the channels: the first has posts of its own, and the last is one the
    // student has not joined.
    void communityChannelsPostsAndJoining()
    {
        const QList<CommunityChannel> channels = runOrThrow(CommunityService::channels());
        QVERIFY(channels.size() > 2);
        const QList<CommunityPost> all = runOrThrow(CommunityService::posts());
        const QList<CommunityPost> first = runOrThrow(CommunityService::posts(channels.first().id));
        // Strictly fewer posts than the whole feed proves that the channel id really filters.
        QVERIFY(!first.isEmpty() && first.size() < all.size());
        const CommunityChannel &open = channels.last();
        QVERIFY(!open.is_joined);
        QVERIFY(!runOrThrow(CommunityService::join(open.id)).isEmpty());
        // The channels are fetched again because open refers to the list read earlier, whose
        // is_joined does not change.
        QVERIFY(runOrThrow(CommunityService::channels()).last().is_joined);
        QVERIFY_THROWS_EXCEPTION(CommunityServiceError, runOrThrow(CommunityService::join(open.id)));
        // Leaving undoes the join, after the repeated join above was refused.
        QVERIFY(!runOrThrow(CommunityService::leave(open.id)).isEmpty());
    }

private:
    SampleAcademy m_academy { SampleAcademy::defaultDataDir(), QString() };
    QByteArray m_previousBase;
    QTemporaryDir m_dir;
    // Destroyed before m_dir, which is declared earlier, so its file is released before the
    // directory goes.
    std::unique_ptr<Preferences> m_preferences;
    MemorySecureStore m_store;
    AppAnalyticsService m_analytics;
};

KESTOVAR_TEST(SampleCommunityTest)

#include "sample_community_test.moc"
