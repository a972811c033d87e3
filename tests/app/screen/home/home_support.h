#pragma once

#include "shell_fixture.h"
#include "test_helpers.h"

#include "app/context/app_layout.h"
#include "app/screen/home/chat_unread_feed.h"
#include "app/screen/home/dashborad.h"
#include "platform/async/fake_clock.h"

#include <QHash>
#include <QByteArray>
#include <QPointer>

#include <optional>

// The shown widget of that name below root (bars and dialogs are rebuilt, the old ones go later).
QWidget *shownChild(const QWidget *root, const QString &name);

// Waits until what root shows has arrived and stopped moving: every picture loaded and decoded, and
// the sections that join in later turns laid out. False on time-out.
bool waitUntilShown(const QWidget *root);

// A live-chat feed the test writes: every watcher of a document hears each value set for it.
class FakeChatUnreadFeed : public ChatUnreadFeed
{
public:
    void watch(const QString &collection, const QString &documentId, const QString &field, QObject *context,
        Listener listener) override;
    void set(const QString &documentId, const std::optional<Json> &value);
    QStringList watched; // "collection/document.field", in order

private:
    struct Watcher {
        QString documentId;
        QPointer<QObject> context;
        Listener listener;
    };
    QList<Watcher> m_watchers;
    QHash<QString, std::optional<Json>> m_values;
};

// A signed-in phone layout on the fake clock: the shell fixture with a token, the phone layout chosen,
// the fake live-chat feed installed, the home online and the backend answering the shell's own
// requests. A test that goes offline sets KESTOVAR_CONNECTIVITY_HOST after making the fixture.
struct PhoneShellFixture : ShellFixture {
    FakeClock clock;
    FakeChatUnreadFeed feed;
    int closeCount = 0;
    ChatUnreadFeed *installedFeed = ChatUnreadFeed::instance();
    // The connectivity host before the fixture: it sets a loopback one (online, as the sample run is)
    // and puts this back, so a test that goes offline leaves no trace for the next.
    std::optional<QByteArray> connectivityHostBefore;

    explicit PhoneShellFixture(QSize window = QSize(375, 812));
    ~PhoneShellFixture();

    // The profile the backend answers (complete, so the shell stays on screen).
    void answerProfile(const QString &name, const QString &mobile, const QString &email);
    // The summary the backend answers from now on.
    void answerSummary(const Json &data);
    // Replaces the stack with a new shell and lets its first frame pass.
    Dashborad *openShell();
    // The request paths so far, without the analytics events.
    QStringList paths() const;
    // Moves the fake clock from one due timer to the next, taking the replies of the backend in between.
    void advance(qint64 ms);
    // Spins until every request to the backend has its reply, apart from those it holds; false on time-out.
    bool waitForReplies();
};
