/*
 * Checks which screen the router picks for a lesson and what the watermark says and where it sits.
 * The text and unplayable-lesson tests are table driven: the _data function fills the rows and the
 * test of the same name runs once for each. Links that would open outside the app go through a
 * launcher replaced for the test, which records them instead. No media is played here, so the
 * tests need neither the fixtures nor a server.
 */
#include "app/desktop/media/desktop_video_player.h"
#include "app/desktop/media/desktop_video_watermark.h"
#include "app/desktop/media/desktop_web_media_player.h"
#include "media_fixture_support.h"
#include "platform/launcher/external_opener.h"
#include "test_helpers.h"
#include "test_registry.h"

#include <QAbstractButton>
#include <QTest>

namespace {

// An absent field (nullopt) and a blank one ("") are different inputs to the watermark, so the
// helper takes optionals and passes them on untouched.
Profile profile(
    std::optional<qint64> id, std::optional<QString> name, std::optional<QString> email, std::optional<QString> mobile)
{
    Profile p;
    p.id = id;
    p.name = std::move(name);
    p.email = std::move(email);
    p.mobile = std::move(mobile);
    return p;
}

} // namespace

// Lets QTest store a Profile in a data column. The macro specialises a Qt template, so it stands
// outside any namespace and ahead of the first addColumn<Profile>.
Q_DECLARE_METATYPE(Profile)

class RouterWatermarkTest : public QObject
{
    Q_OBJECT

private slots:
    void watermarkText_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<Profile>("student");
        QTest::addColumn<QString>("text");
        const QString stamp = QStringLiteral(" / 2026-03-05 09:04:07");
        // Here loaded is false, so the test passes nullopt and the empty Profile just fills the
        // column.
        QTest::newRow("no profile") << false << Profile {} << "Kestovar Student / No contact / ID: -" + stamp;
        // Outer spaces are trimmed, and the mobile number wins over the e-mail address when both
        // are given.
        QTest::newRow("full") << true << profile(12, "  Asha Verma ", "a@x.test", " 98765 ")
                              << "Asha Verma / 98765 / ID: 12" + stamp;
        QTest::newRow("blank name, mobile")
            << true << profile(12, "  ", std::nullopt, "98765") << "Kestovar Student / 98765 / ID: 12" + stamp;
        QTest::newRow("blank mobile, e-mail")
            << true << profile(12, "Asha", "a@x.test", " ") << "Asha / a@x.test / ID: 12" + stamp;
        // A blank mobile falls through to the e-mail even when that is blank too, which leaves
        // nothing between the slashes. "No contact" appears when the e-mail is absent, as in the
        // next row. A missing id shows as "-".
        QTest::newRow("blank mobile and e-mail")
            << true << profile(std::nullopt, "Asha", "", "") << "Asha /  / ID: -" + stamp;
        QTest::newRow("nothing to contact")
            << true << profile(5, "Asha", std::nullopt, std::nullopt) << "Asha / No contact / ID: 5" + stamp;
    }

    void watermarkText()
    {
        QFETCH(bool, loaded);
        QFETCH(Profile, student);
        const QDateTime time(QDate(2026, 3, 5), QTime(9, 4, 7));
        QTEST(MovingWatermark::_watermarkText(loaded ? std::optional<Profile>(student) : std::nullopt, time), "text");
    }

    void watermarkSlotsAndMove()
    {
        QWidget body;
        body.resize(1000, 600);
        auto *mark = new MovingWatermark(&body);
        body.show();
        QVERIFY(mark->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(mark->labelRect().topLeft(), QPoint(24, 24));
        QVERIFY(mark->labelRect().width() <= MovingWatermark::maxLabelWidth);
        mark->setSlotAndTime(5, QDateTime(QDate(2026, 3, 5), QTime(9, 4, 12)));
        QVERIFY(mark->text().endsWith(QStringLiteral("09:04:12")));
        // Measured after the new text is set, because the target of the move depends on the
        // label's size.
        const QSize label = mark->labelRect().size();
        // Slot 5 is the bottom right corner, 24 px from the right edge and 50 px from the bottom.
        // For a label of 300 x 30 in this 1000 x 600 body that is (676, 520).
        const QPoint slot5(1000 - 24 - label.width(), 600 - 50 - label.height());
        QVERIFY(mark->labelRect().topLeft() != slot5); // it travels
        QTRY_COMPARE_WITH_TIMEOUT(mark->labelRect().topLeft(), slot5, 2000);
        // Slot numbers outside the usual run still give a position: -1 lands in the same column as
        // 7, eight slots further on.
        QCOMPARE(WatermarkPosition::ofSlot(-1).horizontal, WatermarkPosition::ofSlot(7).horizontal);
        QCOMPARE(WatermarkPosition::ofSlot(10).vertical, 210);
    }

    void unplayableScreens_data()
    {
        QTest::addColumn<Json>("lesson");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("opened");
        QTest::newRow("nothing usable") << Json { { "title", "Empty" } }
                                        << "No playable video URL was found for this lesson."
                                        << "";
        QTest::newRow("link") << Json { { "url", "https://c.example/page" }, { "button_name", "Open" } }
                              << "This lesson points to an external resource. Open it in your browser to continue."
                              << "https://c.example/page";
        QTest::newRow("pdf only") << Json { { "pdf_file", "https://c.example/a.pdf" } }
                                  << "This lesson points to an external resource. Open it in your browser to continue."
                                  << "https://c.example/a.pdf";
        // A path without a web scheme still gets the message and the button, but the click must
        // launch nothing, hence the empty last column.
        QTest::newRow("pdf at a local path")
            << Json { { "pdf_file", "/etc/passwd" } }
            << "This lesson points to an external resource. Open it in your browser to continue."
            << "";
    }

    void unplayableScreens()
    {
        QFETCH(Json, lesson);
        QList<QUrl> launched;
        // Returning true tells the app that the link was opened, so it carries on as after a real
        // launch.
        ExternalOpener::setLauncher([&launched](const QUrl &url) {
            launched << url;
            return true;
        });
        DesktopVideoPlayerScreen router(videocoursesmodel::Data::fromJson(lesson), 3, 4, 0);
        router.resize(1280, 720);
        router.show();
        QVERIFY(qobject_cast<UnplayableLessonScreen *>(router.content()));
        const QStringList texts = visibleTexts(&router);
        QVERIFY(texts.contains(QStringLiteral("Cannot play this lesson inside the app")));
        QFETCH(QString, message);
        QVERIFY2(texts.contains(message), qPrintable(texts.join('|')));
        QFETCH(QString, opened);
        auto *button = qobject_cast<QAbstractButton *>(findByText(&router, QStringLiteral("Open in browser")));
        // The button belongs to the external-resource message, which begins with "This lesson".
        // The "nothing usable" row must have no button, so the click below is conditional.
        QCOMPARE(button != nullptr, message.startsWith(QStringLiteral("This lesson")));
        if (button)
            button->click();
        QCOMPARE(launched.isEmpty() ? QString() : launched.constFirst().toString(), opened);
        // The recorder refers to the local list, so it must not stay installed after this function
        // returns.
        ExternalOpener::setLauncher({});
    }

    // Hosted videos open in the web-view player with the plan's source and the router's arguments.
    void hostedVideoOpensTheWebPlayer()
    {
        DesktopVideoPlayerScreen router(lessonWithLink(7, QStringLiteral("https://youtu.be/abc")), 3, 4, 95);
        auto *player = qobject_cast<DesktopWebMediaPlayerScreen *>(router.content());
        QVERIFY(player);
        QCOMPARE(player->source.provider, DesktopMediaProvider::youtube);
        QCOMPARE(player->source.uri, QUrl(QStringLiteral("https://youtu.be/abc")));
        QCOMPARE(player->packageId, 3);
        QCOMPARE(player->subtopicId, 4);
        QCOMPARE(player->durationSeconds, 95);
    }
};

KESTOVAR_TEST(RouterWatermarkTest)
#include "router_watermark_test.moc"
