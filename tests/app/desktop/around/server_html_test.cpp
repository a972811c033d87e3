/*
 * Feeds HTML rows that refer to canary files into the community post page and the question view,
 * then checks that the canaries counted no opens. Both tests take their rows from the same
 * CanaryFiles table and pass each one through their own canary's fill() before it reaches a
 * widget. The count is read only after painting, because resources are asked for during layout and
 * paint.
 */
#include "canary_file.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/community/desktop_community.h"
#include "app/desktop/online_tests/desktop_html_view.h"

#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

#include <memory>

// Server HTML on the desktop pages names files of this machine in every way the text engine reads
// one; laid out and painted, the page opens none of them.
class DesktopServerHtmlTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Qt Test calls this before each test row. Without the skip, a row could report zero opens
        // merely because nothing was watching.
        CanaryFiles canary;
        if (!canary.isReady())
            QSKIP("inotify is not available here");
    }

    void communityPostOpensNoLocalFile_data() { CanaryFiles::addHtmlRows(); }
    void communityPostOpensNoLocalFile()
    {
        QFETCH(QString, html);
        CanaryFiles canary;
        ShellFixture f;
        f.storeToken(QStringLiteral("t"));
        f.backend.onJson("GET", "/api/community/channels",
            envelope(200,
                Json::array({ Json { { "id", 4 }, { "name", "Announcements" }, { "description", "" },
                    { "is_joined", true }, { "members_count", 3 }, { "posts_count", 1 } } })));
        f.backend.onJson("GET", "/api/community/posts",
            envelope(200,
                Json { { "items",
                    Json::array({ Json { { "id", 1 }, { "title", "Notice" }, { "channel_name", "Announcements" },
                        { "body", canary.fill(html).toStdString() }, { "published_at", "12 Dec 2026" },
                        { "attachment", "" }, { "is_pinned", false } } }) } }));
        auto *page = new DesktopCommunityPage;
        f.show(page, QStringLiteral("community"));
        QTRY_VERIFY(page->findChild<QTextBrowser *>(QStringLiteral("communityPostBody")));
        auto *body = page->findChild<QTextBrowser *>(QStringLiteral("communityPostBody"));
        QTRY_VERIFY(body->isVisible());
        body->grab();
        page->window()->grab();
        QTest::qWait(30);
        // A body that stayed empty would also give zero opens, so some text must have come through
        // before the count means anything.
        QVERIFY(!body->document()->toPlainText().trimmed().isEmpty());
        QCOMPARE(canary.opens(), 0);
    }

    void questionViewOpensNoLocalFile_data() { CanaryFiles::addHtmlRows(); }
    void questionViewOpensNoLocalFile()
    {
        QFETCH(QString, html);
        CanaryFiles canary;
        auto view = std::make_unique<DesktopHtmlView>(canary.fill(html), QStringLiteral("p { color: #333; }"));
        CanaryFiles::showAndPaint(view.get());
        QCOMPARE(canary.opens(), 0);
    }
};

KESTOVAR_TEST(DesktopServerHtmlTest)
#include "server_html_test.moc"
