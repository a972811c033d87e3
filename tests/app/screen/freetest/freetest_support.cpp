/*
 * Sets up a signed-in student on a fake clock and a fake backend, and gives tests the steps to
 * open a player, move time, click and read back what was submitted. Question and submission routes
 * have to be set before the step that requests them, since openPlayer waits for the questions to
 * load. Player time moves only through the fake clock, while the waits for loading and for buttons
 * run on real time. The clock, screen size and theme are global, so the destructor puts them back
 * and two fixtures should not overlap.
 */
#include "freetest_support.h"

#include "test_helpers.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/screen/freetest/attend_test_free.h"
#include "app/theme/lms_theme.h"
#include "platform/state/controller_registry.h"
#include "platform/display/screen_scale.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>

// The clock is installed first, so that the setup after it and the screens opened later run on
// fake time.
FreeTestFixture::FreeTestFixture(QSize screen)
{
    clock.install();
    storeToken(QStringLiteral("tok-1"));
    Profile profile;
    profile.id = 42;
    profile.name = QStringLiteral("Asha Raman");
    profile.mobile = QStringLiteral("9876543210");
    ControllerRegistry::instance().find<UserController>()->userProfile.update(
        [profile](std::optional<Profile> &value) { value = profile; });
    ScreenScale::instance().setScreenSize(screen);
    root->resize(screen);
    // The result page that replaces the player after a submission loads these.
    backend.onJson("POST", QStringLiteral("/api/student-attend-test-series-rank-get"),
        envelope(200, Json::object(), QStringLiteral("Rank")));
    backend.onJson("POST", QStringLiteral("/api/student-attend-test-series-question-solution"),
        envelope(200, Json { { "all_question_list", Json::array() } }, QStringLiteral("Solution")));
}

FreeTestFixture::~FreeTestFixture()
{
    // The screens go while the fake clock their timers run on still exists.
    nav.reset();
    // Runs the event loop briefly, so that objects left to deleteLater by the closing screens go
    // before the clock is taken away.
    QTest::qWait(5);
    Clock::setInstance(nullptr);
    ScreenScale::instance().setScreenSize(QSize(375, 812));
    LmsTheme::setActive(LmsTheme::light());
}

Json FreeTestFixture::question(qint64 id, const QString &subject, const QString &answer, const QString &marks)
{
    Json q = Json::object();
    q["id"] = id;
    q["question_english"] = QStringLiteral("<p>Question %1 in English</p>").arg(id).toStdString();
    // The hindi fields hold Tamil text, which the player shows as its second language.
    q["question_hindi"] = QStringLiteral("<p>\u0B95\u0BC7\u0BB3\u0BCD\u0BB5\u0BBF %1</p>").arg(id).toStdString();
    for (const char *letter : { "a", "b", "c", "d" }) {
        q[std::string("option_english_") + letter] = QStringLiteral("Option %1").arg(QLatin1String(letter)).toStdString();
        q[std::string("option_hindi_") + letter]
            = QStringLiteral("\u0BB5\u0BBF\u0B9F\u0BC8 %1").arg(QLatin1String(letter)).toStdString();
    }
    q["hindi_ans"] = answer.toStdString();
    q["marks"] = marks.toStdString();
    // Without a subject the key is left out altogether, not sent as an empty text.
    if (!subject.isEmpty())
        q["subject_name"] = subject.toStdString();
    return q;
}

Json FreeTestFixture::questions(int count, const QStringList &subjects)
{
    Json list = Json::array();
    // With subjects A and B, questions 1, 2 and 3 get A, B and A. The empty check comes first, as
    // the remainder by a size of zero is undefined.
    for (int i = 1; i <= count; ++i)
        list.push_back(question(i, subjects.isEmpty() ? QString() : subjects.at((i - 1) % subjects.size())));
    return list;
}

void FreeTestFixture::routeQuestions(const Json &list)
{
    backend.onJson("POST", QStringLiteral("/api/question-list-get"), envelope(200, list, QStringLiteral("ok")));
}

void FreeTestFixture::routeSubmit(const Json &body)
{
    backend.onJson("POST", QStringLiteral("/api/student-attend-test-series-store-data"), body);
}

AttendTestFree *FreeTestFixture::openPlayer(
    qint64 testId, int duration, const QString &negativeMark, double perQuestionMark, const QString &language)
{
    // Only an empty navigator gets the page below, so a second player opens over whatever is
    // already there.
    if (nav->depth() == 0)
        show(new QWidget, QStringLiteral("/below"));
    auto *player = new AttendTestFree(AttemptArguments {
        testId, duration, negativeMark, perQuestionMark, language, 7, QStringLiteral("Mock %1").arg(testId) });
    show(player, QStringLiteral("AttendTestFree"));
    // Measured in real time, because the fake clock stands still here. After 5 s the player is
    // returned even if it is not ready, so a failed load shows up in the caller's own checks.
    QElapsedTimer timer;
    timer.start();
    while (!player->isReady() && timer.elapsed() < 5000)
        QTest::qWait(5);
    QTest::qWait(20);
    return player;
}

void FreeTestFixture::advanceSeconds(int seconds)
{
    // The clock fires every tick that falls due, in order, and runs posted events after each: no
    // real time needs to pass between the ticks.
    clock.advance(qint64(seconds) * 1000);
    // Deferred deletes normally wait for an event loop, and none runs here, so they are asked for
    // by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QList<RecordedRequest> FreeTestFixture::submissions() const
{
    return backend.requestsTo(QStringLiteral("/api/student-attend-test-series-store-data"));
}

bool FreeTestFixture::clickText(const QString &text)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 3000) {
        // A label with the same text makes the cast give null, and the search goes on until a
        // button turns up or the 3 s are over.
        if (auto *button = qobject_cast<QAbstractButton *>(findByText(root.get(), text))) {
            button->click();
            QTest::qWait(20);
            return true;
        }
        QTest::qWait(10);
    }
    return false;
}
