/*
 * Starts a sample academy, signs the client in to it once, and checks the community feed, post
 * details and commenting through CommunityService. The setup installs preferences, a secure store
 * and analytics as process-wide instances and stores the login token there, so it has to succeed
 * before the test methods can run. Both test methods fetch the feed for themselves and pick posts
 * by their properties, so neither depends on the other's order.
 */
#include "test_registry.h"

#include "sample_academy.h"
#include "test_helpers.h"

#include "app/restapi/api_services.h"
#include "app/services/app_analytics_service.h"
#include "app/services/community_service.h"
#include "platform/storage/preferences.h"
#include "platform/storage/secure_store.h"

#include <QTemporaryDir>
#include <QTest>

// The sample academy's community posts in full and its comment box, read through the client's own
// community calls.
class SampleCommunityPostsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString error;
        // The academy has to be running before apiBase() is read below.
        QVERIFY2(m_academy.start(0, &error), qPrintable(error));
        m_previousBase = qgetenv("KESTOVAR_API_BASE");
        qputenv("KESTOVAR_API_BASE", m_academy.apiBase().toUtf8());
        m_preferences = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("preferences.sqlite")));
        Preferences::setInstance(m_preferences.get());
        SecureStore::setInstance(&m_store);
        AppAnalyticsService::setInstance(&m_analytics);
        auto signIn = ApiServices::login(QStringLiteral("asha.verma@kestovar.test"), QStringLiteral("Kestovar@2026"));
        const auto reply = runTask(std::move(signIn));
        // A failed check in initTestCase() makes Qt Test skip the test methods, so they can rely
        // on being signed in.
        QVERIFY(reply);
        m_store.entries.insert(
            QStringLiteral("currentToken"), toQString(reply->envelope().at("data").value("token", "")));
    }
    void cleanupTestCase()
    {
        // The instances point at members of this object, so they are cleared before those members
        // are destroyed.
        AppAnalyticsService::setInstance(nullptr);
        SecureStore::setInstance(nullptr);
        Preferences::setInstance(nullptr);
        qputenv("KESTOVAR_API_BASE", m_previousBase);
    }

    // Every post of the feed opens in full; one carries HTML, an attachment and comments, one is closed.
    void postsInFull()
    {
        const QList<CommunityPost> feed = runOrThrow(CommunityService::posts());
        QVERIFY(feed.size() >= 3);
        bool richWithComments = false;
        bool closed = false;
        for (const CommunityPost &listed : feed) {
            const CommunityPost post = runOrThrow(CommunityService::postDetail(listed.id));
            QCOMPARE(post.id, listed.id);
            QCOMPARE(post.title, listed.title);
            // The conditions are joined with && inside one pass, so a single post has to meet them
            // together; a link in one post and comments in another would not count.
            richWithComments |= post.body.contains(QLatin1String("<a href")) && !post.attachment.isEmpty()
                && post.comments.size() >= 2 && post.allow_comments;
            closed |= !post.allow_comments;
        }
        QVERIFY(richWithComments);
        QVERIFY(closed);
        // An id outside the feed has to surface as the service's own error, not as an empty post.
        QVERIFY_THROWS_EXCEPTION(CommunityServiceError, runOrThrow(CommunityService::postDetail(999999)));
    }

    // A comment waits for approval; a closed post and a blank comment are refused.
    void comments()
    {
        const QList<CommunityPost> feed = runOrThrow(CommunityService::posts());
        const auto open = std::find_if(feed.cbegin(), feed.cend(), [](const CommunityPost &p) { return p.allow_comments; });
        const auto closed = std::find_if(feed.cbegin(), feed.cend(), [](const CommunityPost &p) { return !p.allow_comments; });
        // Both iterators are dereferenced below, so the feed must hold a post of each sort.
        QVERIFY(open != feed.cend() && closed != feed.cend());
        const qsizetype before = runOrThrow(CommunityService::postDetail(open->id)).comments.size();
        QVERIFY(!runOrThrow(CommunityService::comment(open->id, QStringLiteral("Thank you!"))).isEmpty());
        // The comment was accepted with a message, yet the count stays as it was: a comment
        // awaiting approval is not listed in the post.
        QCOMPARE(runOrThrow(CommunityService::postDetail(open->id)).comments.size(), before);
        QVERIFY_THROWS_EXCEPTION(CommunityServiceError, runOrThrow(CommunityService::comment(closed->id, QStringLiteral("Hi"))));
        // Sent to the open post, so that the refusal can only come from the blank text and not
        // from closed comments.
        QVERIFY_THROWS_EXCEPTION(CommunityServiceError, runOrThrow(CommunityService::comment(open->id, QStringLiteral("  "))));
    }

private:
    SampleAcademy m_academy { SampleAcademy::defaultDataDir(), QString() };
    QByteArray m_previousBase;
    QTemporaryDir m_dir;
    // Declared after m_dir and therefore destroyed before it, so the preferences let go of their
    // file before the directory is removed.
    std::unique_ptr<Preferences> m_preferences;
    MemorySecureStore m_store;
    AppAnalyticsService m_analytics;
};

KESTOVAR_TEST(SampleCommunityPostsTest)

#include "sample_community_posts_test.moc"
