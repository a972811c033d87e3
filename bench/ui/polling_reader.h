#pragma once

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

// A screen reader's load on the window: from a thread of its own and its own bus connection it walks
// the accessibility tree of every application on the accessibility bus again and again (name, role,
// state, child count, then each child by number: one request at a time, as readers do), pausing
// pauseMs between walks. Every request's answer time is kept: the longest is how long the reader
// waited on the window.
class PollingReader : public QThread
{
public:
    explicit PollingReader(QString address, int pauseMs = 200);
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

protected:
    void run() override;

private:
    void _walk(class QDBusConnection &bus);

    const QString m_address;
    const int m_pauseMs;
    std::atomic<bool> m_stopping { false };
    mutable QMutex m_mutex;
    Answers m_answers;
};
