/*
 * Loads one shared library at the first request and keeps the outcome, good or bad, for later
 * callers. load() opens the library and resolves the listed symbols; isLoaded() and entry() then
 * read what it left behind. One mutex guards the path, the attempt flag, the error and the
 * function table, so a second thread calling load() waits for the first and gets its result.
 * setPath() has to come before the first load() to affect it.
 */
#include "platform/modules/loaded_module.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QLibrary>

LoadedModule::LoadedModule(QString fileName, QList<QByteArray> entries)
    : m_fileName(std::move(fileName))
    , m_entryNames(std::move(entries))
{ }

LoadedModule::~LoadedModule() = default;

QString LoadedModule::path() const
{
    QMutexLocker lock(&m_mutex);
    if (!m_path.isEmpty())
        return m_path;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/") + m_fileName);
}

void LoadedModule::setPath(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_path = path;
}

bool LoadedModule::load(QString *error)
{
    // path() locks the same non-recursive mutex, so it has to run before the lock below; the other
    // way round would deadlock.
    const QString file = path();
    QMutexLocker lock(&m_mutex);
    if (!m_attempted) {
        m_attempted = true;
        QElapsedTimer timer;
        timer.start();
        // Never unloaded (QLibrary::unload is never called): objects made by the module live on in
        // Qt's type system and in the app.
        m_library = std::make_unique<QLibrary>(file);
        QLibrary *library = m_library.get();
        if (!library->load()) {
            m_error = QStringLiteral("The module %1 could not be loaded: %2").arg(m_fileName, library->errorString());
        } else {
            for (const QByteArray &name : m_entryNames) {
                const QFunctionPointer function = library->resolve(name.constData());
                if (!function) {
                    m_error = QStringLiteral("The module %1 has no entry point %2.")
                                  .arg(m_fileName, QString::fromLatin1(name));
                    // All or nothing: with the second of three symbols missing, the first is
                    // dropped too and entry() returns null for it.
                    m_entries.clear();
                    break;
                }
                m_entries.insert(name, function);
            }
        }
        if (m_error.isEmpty())
            qDebug().noquote() << "[LoadedModule]" << m_fileName << "loaded in" << timer.elapsed() << "ms";
        else
            qWarning().noquote() << "[LoadedModule]" << m_error;
    }
    if (error)
        *error = m_error;
    return m_error.isEmpty();
}

bool LoadedModule::isLoaded() const
{
    QMutexLocker lock(&m_mutex);
    return m_attempted && m_error.isEmpty();
}

QFunctionPointer LoadedModule::entry(const QByteArray &name) const
{
    QMutexLocker lock(&m_mutex);
    return m_entries.value(name);
}
