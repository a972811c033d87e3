/*
 * Runs ChatController against a scripted backend and checks how it keys remembered titles, which
 * row names count as generic, and how a chat list row is completed from stored values. Opening a
 * thread and loading the list share state through the Preferences singleton, so what one call
 * stores the next one reads. Tests that use the network build a ControllerFixture first, script
 * the replies on its backend, then run each controller task to its end before checking anything.
 */
#include "app/controller/chat_controller.h"
#include "controller_fixture.h"
#include "test_registry.h"

#include <QTest>

class ChatControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void keysAndGenericTitles()
    {
        QCOMPARE(ChatController::_contextKey("42", "Course Doubt"), QString("chat_context_course_doubt_42"));
        // Two spaces in a row give a single underscore, while the closing "!" gives one of its
        // own. That one is not trimmed, so it meets the separator before the id and the key ends
        // in "doubt__7".
        QCOMPARE(ChatController::_contextKey("7", "Test-Series  Doubt!"), QString("chat_context_test_series_doubt__7"));
        // "Admin" is generic even with no type to compare against. Outer spaces and letter case
        // are ignored on both the name and the type.
        QVERIFY(ChatController::_isGenericTitle(" Admin ", std::nullopt));
        QVERIFY(ChatController::_isGenericTitle(" course DOUBT ", QString("Course Doubt")));
        QVERIFY(ChatController::_isGenericTitle("Live Help", QString(" live help")));
        QVERIFY(ChatController::_isGenericTitle("", QString("x")));
        QVERIFY(!ChatController::_isGenericTitle("Physics - Chapter 3", QString("Course Doubt")));
    }

    void titlesAndTypesAreRemembered()
    {
        ControllerFixture fixture;
        Preferences &preferences = Preferences::instance();
        // Stored under the key that row 42 of type "Course Doubt" maps to, so the list load below
        // has a title to find.
        preferences.setString("chat_context_course_doubt_42", "Algebra basics");
        ChatController controller;

        // Opening a thread remembers its type for list rows that come without one.
        fixture.backend.onJson("POST", "/api/get-support-ticket",
            ControllerFixture::envelope(
                200, Json::array({ Json { { "id", 1 }, { "message", "Hi" }, { "is_mine", "TRUE" } } })));
        // Must come before the list load: row 44 arrives without a type and can only get it from
        // the chat_type_44 entry written here.
        QVERIFY(runToEnd(controller.fetchChatDetails("44", "Test Series Doubt")));
        QCOMPARE(preferences.getString("chat_type_44"), std::optional<QString>("Test Series Doubt"));
        QCOMPARE(controller.chatDetailList.size(), 1);
        // The flag came as the text "TRUE", not as a JSON boolean, and is still read as true.
        QVERIFY(controller.chatDetailList[0].is_mine);

        Json rows = Json::array({
            Json { { "ref_id", 42 }, { "name", "Admin" }, { "type", "Course Doubt" }, { "context_title", "" } },
            Json { { "ref_id", 43 }, { "name", "Physics - Chapter 3" }, { "type", "Course Doubt" },
                { "context_title", " " } },
            Json { { "ref_id", 44 }, { "name", "Ravi" }, { "context_title", "Mock 4" } },
            Json { { "ref_id", 45 }, { "name", " course doubt " }, { "type", "Course Doubt" } },
        });
        fixture.backend.onJson("POST", "/api/all-chat-list", ControllerFixture::envelope(200, rows));
        QVERIFY(runToEnd(controller.fetchChatList()));
        QCOMPARE(controller.chatList.size(), 4);
        QVERIFY(!controller.isLoading);

        // A generic name shows the remembered title and remembers nothing.
        QCOMPARE(controller.chatList[0].context_title, std::optional<QString>("Algebra basics"));
        QCOMPARE(preferences.getString("chat_context_course_doubt_42"), std::optional<QString>("Algebra basics"));
        // A specific name is remembered but not shown as the title.
        QCOMPARE(controller.chatList[1].context_title, std::optional<QString>(" "));
        QCOMPARE(preferences.getString("chat_context_course_doubt_43"), std::optional<QString>("Physics - Chapter 3"));
        // A row without a type takes the one stored when the thread was opened; its title is kept.
        QCOMPARE(controller.chatList[2].type, std::optional<QString>("Test Series Doubt"));
        QCOMPARE(preferences.getString("chat_context_test_series_doubt_44"), std::optional<QString>("Mock 4"));
        // A name equal to the type is generic; nothing remembered means no title.
        QCOMPARE(controller.chatList[3].context_title, std::optional<QString>());
        QVERIFY(!preferences.contains("chat_context_course_doubt_45"));
    }

    void failedSendKeepsMessagesAndSaysSo()
    {
        ControllerFixture fixture;
        fixture.backend.onJson(
            "POST", "/api/create-support-ticket", ControllerFixture::envelope(422, nullptr, "Too long"));
        ChatController controller;
        // A 422 reply ends the task with false and puts the server's message in the notices. The
        // thread is not fetched again.
        QCOMPARE(runTask(controller.sendMessage("42", "Course Doubt", "Hello", "Algebra")), std::optional<bool>(false));
        QCOMPARE(fixture.errors, QStringList { "Too long" });
        QVERIFY(fixture.backend.requestsTo("/api/get-support-ticket").isEmpty());

        // The same message now succeeds on the same controller. Null data is enough for success,
        // and the thread is then reloaded exactly once.
        fixture.backend.onJson("POST", "/api/create-support-ticket", ControllerFixture::envelope(200, nullptr));
        fixture.backend.onJson("POST", "/api/get-support-ticket", ControllerFixture::envelope(200, Json::array()));
        QCOMPARE(runTask(controller.sendMessage("42", "Course Doubt", "Hello", "Algebra")), std::optional<bool>(true));
        QCOMPARE(fixture.backend.requestsTo("/api/get-support-ticket").size(), 1);
    }
};

KESTOVAR_TEST(ChatControllerTest)
#include "chat_controller_test.moc"
