#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

// A failure of the secure store (no keyring, access refused, ...). Its message is readable.
class SecureStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The platform's secure key-value store. Errors are thrown as SecureStoreError.
class SecureStore
{
public:
    virtual ~SecureStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
    // Deletes every entry the app has stored.
    virtual QCoro::Task<> clearAll() = 0;

    // The keyring-backed store unless a test installed another (not owned; nullptr restores).
    static SecureStore &instance();
    static void setInstance(SecureStore *store);
};

// Keeps entries in memory only: the store of tests. Can be told to fail or to answer slowly.
class MemorySecureStore : public SecureStore
{
public:
    ~MemorySecureStore() override { *m_alive = false; }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> clearAll() override;

    // Every operation throws this message while set.
    std::optional<QString> failWith;
    // Every operation waits this long (on the installed Clock) before answering.
    int delayMs = 0;
    QHash<QString, QString> entries;

private:
    // An operation still waiting when the store goes must not touch it afterwards.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The platform keyring through QtKeychain (Secret Service on Linux, Credential Manager on
// Windows). Never falls back to a plain file. Keeps a list of its keys in one more entry, since
// the keyring cannot list the entries of one service.
class KeychainSecureStore : public SecureStore
{
public:
    static constexpr const char *defaultService = "kestovar_training_academy";
    explicit KeychainSecureStore(QString service = QString::fromLatin1(defaultService));
    ~KeychainSecureStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> clearAll() override;

    // The entry that lists the other keys.
    static constexpr const char *indexKey = "__kestovar_secure_store_keys__";

private:
    struct Private;
    std::shared_ptr<Private> d;
};
