#pragma once

#include <QMutex>
#include <QSet>
#include <QString>
#include <QThread>

#include <atomic>

// A screen reader's load on the window: from a thread of its own and its own bus connection it walks
// the accessibility tree of every application on the accessibility bus again and again (name, role,
// state, child count, then each child by number: one request at a time, as readers do), pausing
// pauseMs between walks. Every request's answer time is kept: the longest is how long the reader
// waited on the window; every name it read is kept too. A request unanswered after timeoutMs is
// given up, as a reader gives up on a hung program.
class PollingReader : public QThread
{
public:
    explicit PollingReader(QString address, int pauseMs = 200, int timeoutMs = 5000);
    ~PollingReader() override;

    // The accessibility bus of this session (empty without one).
    static QString busAddress();

    void stopWalking();
    // Answers since the last reset: how many, the longest (with what was asked), and the walks done.
    struct Answers {
        qint64 requests = 0;
        qint64 walks = 0;
        qint64 longestNs = 0;
        QString longestRequest;
    };
    Answers answers() const;
    void resetAnswers();
    // Whether some walk read an object of this name.
    bool sawName(const QString &name) const;

protected:
    void run() override;

private:
    void _walk(class QDBusConnection &bus);

    const QString m_address;
    const int m_pauseMs;
    const int m_timeoutMs;
    std::atomic<bool> m_stopping { false };
    mutable QMutex m_mutex;
    Answers m_answers;
    QSet<QString> m_names;
};
