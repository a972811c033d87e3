// Answers the questions of one attempt, saving the draft after each answer, and prints
// "ack <question id> <start in ms>" once a save is done, so a test that kills it knows what must
// survive. A draft left by an earlier run is continued from its own start. Arguments: <root>.
#include "app/services/attempt_draft.h"
#include "platform/async/clock.h"
#include "platform/storage/standard_folders.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

QCoro::Task<> answerLoop()
{
    const QString key = QStringLiteral("u1");
    auto loadTask = AttemptDraft::load(key, 5, false);
    std::optional<AttemptDraft> draft = co_await std::move(loadTask);
    if (!draft) {
        draft = AttemptDraft();
        draft->userKey = key;
        draft->testId = 5;
        draft->startedAt = Clock::instance().now();
        draft->durationSeconds = 3600;
    }
    for (qint64 id = draft->answers.size() + 1;; ++id) {
        draft->answers.insert(id, QString(QChar(u'a' + int(id % 4))));
        draft->visited.insert(id);
        draft->questionSeconds.insert(id, id % 7);
        draft->index = int(id);
        // A save the screen would not wait for, then the awaited one.
        auto unawaited = draft->save();
        auto saveTask = draft->save();
        co_await std::move(saveTask);
        co_await std::move(unawaited);
        std::printf("ack %lld %lld\n", static_cast<long long>(id),
            static_cast<long long>(draft->startedAt.toMSecsSinceEpoch()));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() < 2)
        return 2;
    StandardFolders::setRoot(app.arguments().at(1));
    QTimer::singleShot(0, [] {
        []() -> QCoro::Task<> {
            try {
                auto answerLoopTask = answerLoop();
                co_await std::move(answerLoopTask);
            } catch (const std::exception &error) {
                std::fprintf(stderr, "save failed: %s\n", error.what());
                QCoreApplication::exit(1);
            }
        }();
    });
    return app.exec();
}
