#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <memory>

class QLibrary;

// A module of our own beside the program (data/<name>.so), loaded the first time one of its features
// is needed so that start-up never pays for the libraries behind it. It stays loaded for the life of
// the process. Safe to load from any thread; the first outcome is kept.
class LoadedModule
{
public:
    // fileName: the module's file in data/; entries: the symbols it must export.
    LoadedModule(QString fileName, QList<QByteArray> entries);
    ~LoadedModule();

    // Where the module is looked for; tests point it at their build's data folder before first use.
    QString path() const;
    void setPath(const QString &path);

    // Loads the module and resolves its entries once. False with the reason on failure.
    bool load(QString *error = nullptr);
    bool isLoaded() const;
    // An entry resolved by load(); null before a successful load.
    QFunctionPointer entry(const QByteArray &name) const;

private:
    const QString m_fileName;
    const QList<QByteArray> m_entryNames;
    mutable QMutex m_mutex;
    QString m_path;
    bool m_attempted = false;
    QString m_error;
    QHash<QByteArray, QFunctionPointer> m_entries;
    // Deleting a QLibrary never unloads its library: what the module made stays valid.
    std::unique_ptr<QLibrary> m_library;
};
