#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>

// Hears what a screen reader hears of focus changes: on its own connection to the accessibility bus it
// asks the registry for "object:state-changed:focused" events (the bridge sends them only once a
// listener asked) and keeps each object that gained the focus. Names are read over the bus too, so a
// test checks what reached the bus, not what the widgets hold.
class FocusListener : public QObject
{
    Q_OBJECT
public:
    explicit FocusListener(const QString &busAddress, QObject *parent = nullptr);
    ~FocusListener() override;

    // Whether the registry took the request and the signal is connected.
    bool isListening() const { return m_listening; }
    int heard() const { return int(m_focused.size()); }
    // The names of the objects that gained the focus since `from`, read over the bus in order.
    QStringList namesSince(int from);

private slots:
    void _onStateChanged(const QDBusMessage &message);

private:
    struct Object {
        QString service;
        QString path;
    };
    QDBusConnection m_bus;
    bool m_listening = false;
    QList<Object> m_focused;
};
