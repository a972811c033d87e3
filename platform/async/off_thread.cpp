#include "off_thread.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QThread>

namespace {
// Idle threads end after this long: a burst of work (the dashboard's fill) does not keep its threads'
// stacks for the rest of the run.
constexpr int kIdleThreadMs = 2000;
} // namespace

// The pools whose threads exist, and the application that ends them.
struct OffThreadPools {
    QMutex lock;
    QList<OffThreadPool *> made;
    const QCoreApplication *endsWith = nullptr;
    std::atomic<bool> ending { false };

    static OffThreadPools &instance()
    {
        // Never destroyed: a pool of static storage may be destroyed after any other static.
        static auto *pools = new OffThreadPools;
        return *pools;
    }

    // Run by the application as it ends: no new work starts on the pools from now on, the work they
    // hold finishes (reads end at once, as applicationClosing() holds), and their threads end.
    static void end()
    {
        OffThreadPools &pools = instance();
        QList<QThreadPool *> ended;
        {
            QMutexLocker locked(&pools.lock);
            pools.ending = true;
            for (OffThreadPool *pool : std::as_const(pools.made))
                ended.append(pool->m_threads.exchange(nullptr));
            pools.made.clear();
        }
        // Work on one pool may have queued more on another before it saw the end: wait until all are idle.
        const auto anyActive = [&ended] {
            for (const QThreadPool *threads : std::as_const(ended)) {
                if (threads->activeThreadCount() > 0)
                    return true;
            }
            return false;
        };
        do {
            for (QThreadPool *threads : std::as_const(ended))
                threads->waitForDone();
        } while (anyActive());
        qDeleteAll(ended);
        QMutexLocker locked(&pools.lock);
        pools.endsWith = nullptr;
        pools.ending = false;
    }
};

OffThreadPool::OffThreadPool(QString name, int maxThreads)
    : m_name(std::move(name))
    , m_maxThreads(qMax(1, maxThreads))
{
}

OffThreadPool::~OffThreadPool()
{
    // Threads still here belong to an application that never ended: they are left to the process's end.
    OffThreadPools &pools = OffThreadPools::instance();
    QMutexLocker locked(&pools.lock);
    pools.made.removeAll(this);
}

OffThreadPool &OffThreadPool::work()
{
    static OffThreadPool pool(QStringLiteral("work"), qBound(2, QThread::idealThreadCount() / 2, 4));
    return pool;
}

OffThreadPool &OffThreadPool::pictures()
{
    static OffThreadPool pool(QStringLiteral("pictures"), qBound(1, QThread::idealThreadCount() / 4, 2));
    return pool;
}

QThreadPool *OffThreadPool::threads()
{
    if (QThreadPool *made = m_threads.load(std::memory_order_acquire))
        return made;
    OffThreadPools &pools = OffThreadPools::instance();
    QMutexLocker locked(&pools.lock);
    const QCoreApplication *application = QCoreApplication::instance();
    if (pools.ending || !application || QCoreApplication::closingDown())
        return nullptr;
    if (QThreadPool *made = m_threads.load(std::memory_order_acquire))
        return made;
    if (pools.endsWith != application) {
        qAddPostRoutine(&OffThreadPools::end);
        pools.endsWith = application;
    }
    auto *made = new QThreadPool;
    made->setObjectName(QStringLiteral("OffThreadPool ") + m_name);
    made->setMaxThreadCount(m_maxThreads);
    made->setExpiryTimeout(kIdleThreadMs);
    pools.made.append(this);
    m_threads.store(made, std::memory_order_release);
    return made;
}

bool OffThreadPool::busy() const
{
    const QThreadPool *made = m_threads.load(std::memory_order_acquire);
    return made && made->activeThreadCount() > 0;
}

bool OffThreadPool::anyBusy()
{
    OffThreadPools &pools = OffThreadPools::instance();
    QMutexLocker locked(&pools.lock);
    for (const OffThreadPool *pool : std::as_const(pools.made)) {
        if (pool->busy())
            return true;
    }
    return false;
}

bool OffThreadPool::ending()
{
    return OffThreadPools::instance().ending.load();
}

bool applicationClosing()
{
    return QCoreApplication::closingDown() || OffThreadPool::ending();
}
