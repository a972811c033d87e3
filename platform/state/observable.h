#pragma once

#include <QObject>

#include <functional>
#include <utility>

// Emits changed() when an observable value takes a new value.
class ObservableSignal : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed();
};

// A value that tells its watchers when it changes. Setting an equal value notifies no one
// (refresh() forces a notice, for values changed in place).
template <typename T> class Observable
{
public:
    Observable() = default;
    explicit Observable(T initial)
        : m_value(std::move(initial))
    { }
    Observable(const Observable &) = delete;
    Observable &operator=(const Observable &) = delete;

    const T &value() const { return m_value; }
    const T &operator()() const { return m_value; }
    operator const T &() const { return m_value; }

    void set(T value)
    {
        if (m_value == value)
            return;
        m_value = std::move(value);
        emit m_signal.changed();
    }
    Observable &operator=(T value)
    {
        set(std::move(value));
        return *this;
    }

    // Changes the value in place and notifies.
    void update(const std::function<void(T &)> &change)
    {
        change(m_value);
        emit m_signal.changed();
    }
    void refresh() { emit m_signal.changed(); }

    // Calls fn after each change while context lives.
    QMetaObject::Connection watch(QObject *context, std::function<void()> fn) const
    {
        return QObject::connect(&m_signal, &ObservableSignal::changed, context, std::move(fn));
    }
    const ObservableSignal *notifier() const { return &m_signal; }

private:
    T m_value {};
    ObservableSignal m_signal;
};
