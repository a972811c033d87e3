/*
 * Builds, keeps and deletes shared objects under string keys. A lookup runs the stored factory
 * when no instance exists, links a route-scoped one to the current route and calls onInit; every
 * removal goes through release(), which calls onClose and deletes. Hooks and factories may call
 * back into the registry, so the order of steps around them matters.
 */
#include "platform/state/controller_registry.h"

#include <QDebug>

namespace {

void runInit(QObject *object)
{
    // Other QObjects may be registered too; they have no hooks and are skipped.
    if (auto *controller = qobject_cast<Controller *>(object))
        controller->onInit();
}

void runClose(QObject *object)
{
    if (auto *controller = qobject_cast<Controller *>(object))
        controller->onClose();
}

} // namespace

ControllerRegistry &ControllerRegistry::instance()
{
    // Never destroyed: controllers may still be referenced while the process goes down.
    static ControllerRegistry *registry = new ControllerRegistry;
    return *registry;
}

ControllerRegistry::~ControllerRegistry()
{
    reset();
}

void ControllerRegistry::registerFactory(const QString &key, std::function<QObject *()> factory, Lifetime lifetime)
{
    Entry &entry = m_entries[key];
    // Registering again drops a live instance that is not permanent, so the next lookup uses the
    // new factory.
    if (entry.instance && entry.lifetime != Lifetime::Permanent)
        release(entry);
    if (entry.instance)
        return; // a permanent instance stays
    entry.factory = std::move(factory);
    // Permanent is meant for instances handed over ready-made, so a factory asked for it is stored
    // as Kept and releaseUnpinned() can still drop what it builds.
    entry.lifetime = lifetime == Lifetime::Permanent ? Lifetime::Kept : lifetime;
}

void ControllerRegistry::registerInstance(const QString &key, QObject *instance, Lifetime lifetime)
{
    Entry &entry = m_entries[key];
    // Without this check, putting the same object twice would delete it and then store the
    // dangling pointer.
    if (entry.instance == instance)
        return;
    if (entry.instance)
        release(entry);
    // With no factory, a lookup after this instance has been released throws instead of
    // rebuilding.
    entry.factory = nullptr;
    entry.lifetime = lifetime;
    entry.instance = instance;
    entry.route = lifetime == Lifetime::RouteScoped ? m_currentRoute : 0;
    runInit(instance);
}

QObject *ControllerRegistry::lookup(const QString &key)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        qCritical().noquote() << "[ControllerRegistry] lookup of an unregistered type" << key;
        throw RegistryError("ControllerRegistry: " + key.toStdString() + " is not registered");
    }
    Entry &entry = *it;
    if (!entry.instance) {
        if (!entry.factory)
            throw RegistryError("ControllerRegistry: " + key.toStdString() + " has no instance and no factory");
        QObject *built = entry.factory();
        // The factory may have registered other types: look the entry up again.
        Entry &fresh = m_entries[key];
        // Stored before onInit runs, so a hook that looks up its own type gets this object and
        // does not build a second one.
        fresh.instance = built;
        fresh.route = fresh.lifetime == Lifetime::RouteScoped ? m_currentRoute : 0;
        runInit(built);
        // Returns the local pointer because onInit may have changed the hash and moved the entry.
        return built;
    }
    return entry.instance;
}

void ControllerRegistry::release(Entry &entry)
{
    QObject *instance = entry.instance;
    // Cleared before the hook, so a nested call cannot release the same object again. After
    // runClose() only the local pointer is used, as the hook may have invalidated the entry.
    entry.instance = nullptr;
    entry.route = 0;
    runClose(instance);
    delete instance;
}

void ControllerRegistry::routeDisposed(int routeId)
{
    // Zero means no route; instances built while none was current stay.
    if (routeId == 0)
        return;
    // Close hooks may touch the registry: collect first, then release.
    QStringList keys;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it->instance && it->lifetime == Lifetime::RouteScoped && it->route == routeId)
            keys << it.key();
    }
    for (const QString &key : keys) {
        const auto it = m_entries.find(key);
        // Checked again because an earlier close hook may have removed this key or rebuilt it for
        // another route.
        if (it != m_entries.end() && it->instance && it->route == routeId)
            release(*it);
    }
}

void ControllerRegistry::removeKey(const QString &key)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    // Copied and erased first, so the close hook already finds the type unregistered and the copy
    // survives changes to the hash.
    Entry entry = *it;
    m_entries.erase(it);
    if (entry.instance)
        release(entry);
}

void ControllerRegistry::releaseUnpinned()
{
    // Close hooks may touch the registry: collect first, then release.
    QStringList keys;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it->instance && it->lifetime != Lifetime::Permanent)
            keys << it.key();
    }
    for (const QString &key : keys) {
        const auto it = m_entries.find(key);
        if (it != m_entries.end() && it->instance && it->lifetime != Lifetime::Permanent)
            release(*it);
    }
}

void ControllerRegistry::reset()
{
    // The whole table is taken out first, so close hooks cannot disturb the loop. Permanent
    // instances are released here too.
    const auto entries = std::exchange(m_entries, {});
    for (Entry entry : entries) {
        if (entry.instance)
            release(entry);
    }
    m_currentRoute = 0;
}
