#include "fake_backend.h"
#include "fake_providers_support.h"
#include "test_registry.h"
#include "web_test_support.h"

#include "app/widget/hosted_player_pages.h"
#include "platform/web/web_module.h"
#include "platform/web/web_view.h"

#include <QTest>
#include <QUrlQuery>
#include <QWidget>

#include <algorithm>
#include <memory>

using Pages = HostedPlayerPages;
using Message = QPair<QString, QString>;

namespace {

// A bare web view showing one generated page, recording what the page sends to the three handlers.
struct PageHarness : RecordingWebView {
    explicit PageHarness(const QString &html)
        : RecordingWebView(
            { QStringLiteral("DesktopProgress"), QStringLiteral("DesktopEnded"), QStringLiteral("DesktopDebug") })
    {
        if (view)
            view->loadHtml(html, QUrl(QStringLiteral("https://api.kestovar.example/")));
    }
    QList<Message> without(const QString &name) const
    {
        QList<Message> kept;
        for (const Message &message : messages) {
            if (message.first != name)
                kept.append(message);
        }
        return kept;
    }
};

} // namespace

class HostedPagesTest : public QObject
{
    Q_OBJECT

private:
    FakeBackend *m_server = nullptr;

private slots:
    void initTestCase()
    {
        QString why;
        m_server = WebTestEnvironment::setUp(QStringLiteral(KESTOVAR_TEST_WEB_MODULE), &why);
        if (!m_server)
            QSKIP(qPrintable(why));
    }

    void init()
    {
        m_server->clearRequests();
        FakeProviders::install(*m_server);
    }

    // The Vimeo page starts the player with sound, forwards time updates as whole seconds, reports
    // the end with the full duration, and seeks when the app asks.
    void vimeoPageReportsProgressAndEnd()
    {
        PageHarness page(Pages::_buildVimeoHtml(QStringLiteral("https://vimeo.com/987")));
        QVERIFY(page.view);
        // Probes travel on separate connections: their order is not fixed.
        const QStringList expected { QStringLiteral("created-desktop-player"), QStringLiteral("muted-false"),
            QStringLiteral("play") };
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(expected.begin(), expected.end(),
                                     [this](const QString &name) { return FakeProviders::events(*m_server).contains(name); }),
            15000);
        QVERIFY(!m_server->requestsTo(QStringLiteral("/video/987")).isEmpty());

        page.view->runJavaScript(QStringLiteral("fakeVimeo.emit('timeupdate', { seconds: 12.9, duration: 100.2 });"
                                                "fakeVimeo.emit('timeupdate', { seconds: 5 });"
                                                "fakeVimeo.emit('ended', {});"));
        QTRY_COMPARE_WITH_TIMEOUT(page.messages.size(), 4, 15000);
        QCOMPARE(page.messages,
            QList<Message>({ { "DesktopProgress", "12,100" }, { "DesktopProgress", "5,NaN" },
                { "DesktopProgress", "120,120" }, { "DesktopEnded", "ended" } }));

        page.view->runJavaScript(QStringLiteral("window.desktopSeek(42); window.desktopSeek('x');"));
        QTRY_VERIFY_WITH_TIMEOUT(FakeProviders::events(*m_server).contains(QStringLiteral("seek-0"))
                && FakeProviders::events(*m_server).contains(QStringLiteral("seek-42")),
            15000);
    }

    void vimeoPageReportsBlockedAutoplay()
    {
        FakeProviders::install(*m_server, true);
        PageHarness page(Pages::_buildVimeoHtml(QStringLiteral("https://player.vimeo.com/video/987")));
        QVERIFY(page.view);
        QTRY_COMPARE_WITH_TIMEOUT(page.messages.size(), 1, 15000);
        QCOMPARE(page.messages.first(), Message("DesktopDebug", "play-blocked:autoplay refused"));
    }

    // The Bunny page listens only to its player frame, reports the end once when the position reaches
    // the last second, and posts each player message once, to the frame's origin only. The frame may
    // not use the microphone, the camera or MIDI.
    void bunnyPageEndsOnceAndIgnoresOtherFrames()
    {
        const QString html = Pages::_buildBunnyHtml(QStringLiteral("https://player.mediadelivery.net/play/55/abc-def"));
        for (const char *power : { "microphone", "camera", "midi" })
            QVERIFY2(!html.contains(QLatin1String(power)), power);
        PageHarness page(html);
        QVERIFY(page.view);
        QTRY_COMPARE_WITH_TIMEOUT(page.without(QStringLiteral("DesktopDebug")).size(), 4, 15000);
        QCOMPARE(page.without(QStringLiteral("DesktopDebug")),
            QList<Message>({ { "DesktopProgress", "119,120" }, { "DesktopProgress", "120,120" },
                { "DesktopEnded", "ended" }, { "DesktopProgress", "120,120" } }));

        page.view->runJavaScript(QStringLiteral("window.desktopSeek(30);"));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo(QStringLiteral("/got")).size(), 1, 15000);
        QTest::qWait(300);
        QCOMPARE(m_server->requestsTo(QStringLiteral("/got")).size(), 1);
        for (const RecordedRequest &request : m_server->requestsTo(QStringLiteral("/got"))) {
            QCOMPARE(QUrlQuery(request.query).queryItemValue(QStringLiteral("data"), QUrl::FullyDecoded),
                QStringLiteral(
                    "{\"context\":\"player.js\",\"version\":\"0.0.11\",\"method\":\"setCurrentTime\",\"value\":30}"));
        }
    }
};

KESTOVAR_TEST(HostedPagesTest)
#include "hosted_pages_test.moc"
