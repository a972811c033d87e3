#pragma once

#include <QObject>
#include <QString>

// Codes read from incoming text messages, for the code screens to fill in. A screen connects to
// codeReceived (disconnecting ends its subscription) and asks the source to listen.
class SmsCodeSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts listening for the next message that carries a code.
    virtual void listen() = 0;

    // The source in use: the one set last, else one that never hears a code.
    static SmsCodeSource *instance();
    // Tests install a fake; null restores the silent source.
    static void setInstance(SmsCodeSource *source);

signals:
    void codeReceived(const QString &code);
};

// Nothing on this platform reads text messages: no code ever arrives.
class NullSmsCodeSource : public SmsCodeSource
{
    Q_OBJECT
public:
    using SmsCodeSource::SmsCodeSource;
    void listen() override { }
};
