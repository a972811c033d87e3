/*
 * Prepares what the online test cases share: the light theme, a fake clock, a stored token and a
 * signed-in profile, with makers for questions, test records and drafts. A test routes its replies
 * first, opens an attempt, then drives it by moving the fake clock or clicking dialog buttons.
 * Profile id 42 and the draft key u42 stand for the same student, so they have to change together.
 * The attempt's notices are collected through a presenter set for as long as the fixture lives.
 */
#include "online_tests_support.h"

#include "test_helpers.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/desktop/online_tests/desktop_test_attempt_screen.h"
#include "app/theme/lms_theme.h"
#include "platform/state/controller_registry.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>

OnlineTestsFixture::OnlineTestsFixture()
{
    LmsTheme::applyTo(root.get(), LmsTheme::light());
    // The fake clock goes in before a test can open a screen, so that timers started later run on
    // it.
    clock.install();
    storeToken(QStringLiteral("tok-1"));
    Profile profile;
    profile.id = 42;
    profile.name = QStringLiteral("Asha Raman");
    profile.mobile = QStringLiteral("9876543210");
    ControllerRegistry::instance().find<UserController>()->userProfile.update(
        [profile](std::optional<Profile> &value) { value = profile; });
    DesktopTestAttemptScreen::setNoticePresenter(
        [this](const QString &title, const QString &text) { notices << title + QLatin1Char('|') + text; });
}

OnlineTestsFixture::~OnlineTestsFixture()
{
    // The presenter is static and captures this fixture, so it has to be cleared before the
    // notices list it appends to is destroyed.
    DesktopTestAttemptScreen::setNoticePresenter({});
    // The screens go while the fake clock their timers run on still exists.
    nav.reset();
    // A short turn of the event loop carries out deletions that were put off during the reset,
    // before the clock is taken away.
    QTest::qWait(5);
    Clock::setInstance(nullptr);
}

Json OnlineTestsFixture::questions(int count, const QStringList &subjects)
{
    Json list = Json::array();
    for (int i = 1; i <= count; ++i) {
        Json q = Json::object();
        q["id"] = i;
        q["question_english"] = QStringLiteral("<p>Question %1 in English</p>").arg(i).toStdString();
        // The fields named hindi hold Tamil text here, as the attempt's Tamil setting needs.
        q["question_hindi"] = QStringLiteral("<p>கேள்வி %1</p>").arg(i).toStdString();
        for (const char *letter : { "a", "b", "c", "d" }) {
            q[std::string("option_english_") + letter]
                = QStringLiteral("Option %1").arg(QLatin1String(letter)).toStdString();
            q[std::string("option_hindi_") + letter]
                = QStringLiteral("விடை %1").arg(QLatin1String(letter)).toStdString();
        }
        q["hindi_ans"] = "a";
        q["marks"] = "1";
        // Subjects are dealt out in turn: with two of them, questions 1, 3 and 5 get the first and
        // 2 and 4 the second. With an empty list the field is left out.
        if (!subjects.isEmpty())
            q["subject_name"] = subjects.at((i - 1) % subjects.size()).toStdString();
        list.push_back(q);
    }
    return list;
}

void OnlineTestsFixture::routeQuestions(const Json &list)
{
    backend.onJson("POST", QStringLiteral("/api/question-list-get"), envelope(200, list, QStringLiteral("ok")));
}

TestSeries OnlineTestsFixture::test(qint64 id, std::optional<qint64> minutes, bool practiceDone)
{
    TestSeries test;
    test.id = id;
    test.title = QStringLiteral("Mock %1").arg(id);
    test.time = minutes;
    test.negative_mark = QStringLiteral("0.25");
    test.is_start = true;
    test.attend = practiceDone;
    return test;
}

DesktopTestAttemptScreen *OnlineTestsFixture::openAttempt(const TestSeries &test, bool practice, bool waitForStart)
{
    // The attempt is pushed over another page, as from the test detail.
    if (nav->depth() == 0)
        show(new QWidget, QStringLiteral("/below"));
    auto *screen = new DesktopTestAttemptScreen(test, QStringLiteral("Bank Mocks"), practice);
    show(screen, QStringLiteral("/DesktopTestAttemptScreen"));
    QElapsedTimer timer;
    timer.start();
    // Real time, not the fake clock, limits the wait, and both loops share the same five seconds.
    // Running out is no error here: the screen is returned as it stands and the caller's own
    // checks have to notice.
    while (screen->run()->_loading && timer.elapsed() < 5000)
        QTest::qWait(5);
    if (waitForStart) {
        // A ticking clock is not the sole way to be ready: a restored attempt may already be out
        // of time or be asking something in a dialog, and then the clock may not run.
        while (!(screen->run()->_clock && screen->run()->_clock->isActive()) && !screen->run()->_timeUp && !screen->openDialog()
            && timer.elapsed() < 5000)
            QTest::qWait(5);
        QTest::qWait(20);
    }
    return screen;
}

std::optional<AttemptDraft> OnlineTestsFixture::draft(qint64 testId, bool practice)
{
    // The two layers of optional are flattened, so a load without a result and a load that finds
    // no draft both come back as nullopt.
    return runTask(AttemptDraft::load(QStringLiteral("u42"), testId, practice)).value_or(std::nullopt);
}

void OnlineTestsFixture::saveDraft(qint64 testId, bool practice, const QDateTime &startedAt,
    std::optional<qint64> duration, int answered, const QList<qint64> &extraAnswerIds)
{
    AttemptDraft saved;
    saved.userKey = QStringLiteral("u42");
    saved.testId = testId;
    saved.isPractice = practice;
    saved.startedAt = startedAt;
    saved.durationSeconds = duration;
    for (qint64 id = 1; id <= answered; ++id)
        saved.answers.insert(id, QStringLiteral("b"));
    for (const qint64 id : extraAnswerIds)
        saved.answers.insert(id, QStringLiteral("c"));
    saved.visited.insert(1);
    saved.index = 1;
    // Waits for the save to finish, so that an attempt opened right afterwards finds the draft.
    finishOrThrow(saved.save());
}

void OnlineTestsFixture::advanceSeconds(int seconds)
{
    // The clock fires every tick that falls due, in order, and runs posted events after each: no
    // real time needs to pass between the ticks.
    clock.advance(qint64(seconds) * 1000);
    // Objects handed to deleteLater wait for control to return to an event loop, which does not
    // happen inside a test function, so they are deleted here explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool OnlineTestsFixture::clickDialogButton(const QString &text)
{
    QElapsedTimer timer;
    timer.start();
    // Polls because the dialog may still be opening. A false result means the button did not turn
    // up within three seconds, so callers should check it.
    while (timer.elapsed() < 3000) {
        if (auto *button = qobject_cast<QAbstractButton *>(findByText(root.get(), text))) {
            button->click();
            QTest::qWait(20);
            return true;
        }
        QTest::qWait(10);
    }
    return false;
}
