#pragma once

#include "platform/state/controller.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <typeinfo>

// Looking up a type that nobody registered: a programming error, reported loudly.
class RegistryError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// Finds shared controllers by type (and an optional tag). At most one live instance per key.
//
// Lifetimes:
//  - Kept: built at the first lookup, then kept for the whole process.
//  - RouteScoped: built at the first lookup and linked to the route on top at that moment; when
//    that route is disposed the instance is closed and dropped, and the next lookup builds afresh.
//  - Permanent: an instance handed over at registration, kept for the whole process.
// Registrations stay until remove() (tagged registrations of a page) or reset() (tests).
class ControllerRegistry : public QObject
{
    Q_OBJECT
public:
    enum class Lifetime { Kept, RouteScoped, Permanent };

    static ControllerRegistry &instance();

    template <typename T>
    void lazyPut(std::function<T *()> factory, Lifetime lifetime = Lifetime::Kept, const QString &tag = {})
    {
        static_assert(std::is_base_of_v<QObject, T>);
        registerFactory(
            key<T>(tag), [factory = std::move(factory)]() -> QObject * { return factory(); }, lifetime);
    }

    // Takes ownership of an instance built now; its onInit runs at once. Answers the instance.
    template <typename T> T *put(T *instance, Lifetime lifetime = Lifetime::Permanent, const QString &tag = {})
    {
        static_assert(std::is_base_of_v<QObject, T>);
        registerInstance(key<T>(tag), instance, lifetime);
        return instance;
    }

    // The instance, built on first use. Throws RegistryError when the type was never registered.
    template <typename T> T *find(const QString &tag = {}) { return static_cast<T *>(lookup(key<T>(tag))); }

    template <typename T> bool isRegistered(const QString &tag = {}) const { return m_entries.contains(key<T>(tag)); }
    // True when an instance exists now (a lazy one that was looked up and not released).
    template <typename T> bool isBuilt(const QString &tag = {}) const
    {
        const auto it = m_entries.constFind(key<T>(tag));
        return it != m_entries.constEnd() && it->instance;
    }

    // Closes and deletes the instance and forgets the registration.
    template <typename T> void remove(const QString &tag = {}) { removeKey(key<T>(tag)); }

    // The route that lookups link new instances to (set by the navigator; 0 for none).
    void setCurrentRoute(int routeId) { m_currentRoute = routeId; }
    int currentRoute() const { return m_currentRoute; }
    // Releases the route-scoped instances linked to a route that went away.
    void routeDisposed(int routeId);

    // Closes and drops every instance except the permanent ones; registrations stay, so the next
    // lookup builds afresh (sign-out: the next student must not see the previous one's data).
    void releaseUnpinned();

    // Closes and forgets everything (tests).
    void reset();

    ~ControllerRegistry() override;

private:
    template <typename T> static QString key(const QString &tag)
    {
        const QString type = QString::fromLatin1(typeid(T).name());
        return tag.isEmpty() ? type : type + QLatin1Char('#') + tag;
    }

    struct Entry {
        std::function<QObject *()> factory;
        Lifetime lifetime = Lifetime::Kept;
        QObject *instance = nullptr;
        int route = 0;
    };

    void registerFactory(const QString &key, std::function<QObject *()> factory, Lifetime lifetime);
    void registerInstance(const QString &key, QObject *instance, Lifetime lifetime);
    QObject *lookup(const QString &key);
    void release(Entry &entry);
    void removeKey(const QString &key);

    QHash<QString, Entry> m_entries;
    int m_currentRoute = 0;
};

// Shorthand for lookups: find<UserController>().
template <typename T> T *find(const QString &tag = {})
{
    return ControllerRegistry::instance().find<T>(tag);
}
