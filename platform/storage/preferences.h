#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The app's typed key-value store, kept in SQLite in the app-config folder. Every set is durable
// when it returns (a killed process loses no acknowledged write). A value of another type than
// asked for reads as absent. Setters answer false when the store could not write (logged).
// While another program keeps the file locked past the busy wait, the store keeps its values in
// memory for the rest of the run (logged once) and setters answer true.
class Preferences
{
public:
    static constexpr std::chrono::milliseconds defaultBusyWait { 5000 };

    // Opens (or creates) the store at the given file. A damaged database, or one from a newer
    // version, is moved aside and started fresh with one diagnostic line; a locked or unreachable
    // one is left untouched.
    explicit Preferences(const QString &databasePath, std::chrono::milliseconds busyWait = defaultBusyWait);
    ~Preferences();
    Preferences(const Preferences &) = delete;
    Preferences &operator=(const Preferences &) = delete;

    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<QString> getString(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;
    // The first `length` characters of a string value, read without making a value that is not made
    // yet (none then: see setStringMadeInBackground) and without reading a large value whole.
    std::optional<QString> getStringStart(const QString &key, qsizetype length) const;
    // A string value as a function that gives it on any thread; null when absent or of another type.
    // A value not made yet is made once, by the first call or by the writer in its turn; `ready` says
    // whether it is made already (the call then costs nothing).
    std::function<QString()> getStringAnywhere(const QString &key, bool *ready = nullptr) const;

    bool setBool(const QString &key, bool value);
    bool setInt(const QString &key, qint64 value);
    bool setDouble(const QString &key, double value);
    bool setString(const QString &key, const QString &value);
    bool setStringList(const QString &key, const QStringList &value);

    // For large values whose loss in a crash costs nothing (cached replies): the store takes the
    // value, or the removal, at once, so every read sees it, and writes it to the file on a writer
    // thread of its own, in the order asked. Any other change first waits for those writes, so the
    // file always goes through the changes in the order they were made.
    void setStringInBackground(const QString &key, const QString &value);
    // The same for a value that is itself costly to make (a large reply turned into text): make runs
    // once, on the writer thread in the write's turn, or on the reading thread when a read of the key
    // comes first. It must own what it uses. A make that throws stores an empty text.
    void setStringMadeInBackground(const QString &key, std::function<QString()> make);
    void removeInBackground(const QString &key);
    // Waits until every background write is in the file.
    void flushBackgroundWrites();

    bool contains(const QString &key) const;
    bool remove(const QString &key);
    // Keys that start with prefix (all keys for an empty prefix), in no particular order.
    QStringList keys(const QString &prefix = {}) const;
    bool clear();

    // The process-wide store: the file "preferences.sqlite" in StandardFolders::appSupport() unless
    // a test installed another instance (not owned; nullptr goes back to the default).
    static Preferences &instance();
    // Loads the SQL driver and reads the process-wide store's file once on a worker thread, so that
    // the first instance() on the GUI thread neither loads the driver nor reads a cold file; the
    // caller can let the window paint meanwhile. It only reads: a missing file stays missing and a
    // damaged one is left to instance(). instance() waits for it when it is still running. Ready at
    // once when a test installed a store or the default store is already open.
    static QFuture<void> prepareInstance();
    static void setInstance(Preferences *preferences);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
