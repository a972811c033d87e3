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

    // The keyring-backed store, held in memory (HeldSecureStore), unless a test installed another
    // (not owned; nullptr restores).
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
    // How many reads reached the store (answered or failed).
    int reads = 0;

private:
    // An operation still waiting when the store goes must not touch it afterwards.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Holds what it read from or wrote to another store, so each entry is read from the backing store
// once per run: the keyring costs a round trip to the secret service per read. A removed or cleared
// entry is forgotten before the backing store is asked, so it is never answered from memory again;
// a read or write that fails holds nothing, and a read that a change overtook is not held. Reads of
// one entry asked while one is under way share it. Changes made to the backing store by another
// process are not seen until the next start.
class HeldSecureStore : public SecureStore
{
public:
    // `backing` is not owned and must outlive this store.
    explicit HeldSecureStore(SecureStore &backing);
    ~HeldSecureStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> clearAll() override;

private:
    struct Private;
    std::shared_ptr<Private> d;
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
