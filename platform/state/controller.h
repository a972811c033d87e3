#pragma once

#include <QObject>

// Base of the shared controllers that screens look up by type. State lives in members; changed()
// follows every change so watching screens update.
class Controller : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Runs once, right after the registry has taken the instance.
    virtual void onInit() { }
    // Runs once, before the registry releases the instance.
    virtual void onClose() { }

signals:
    void changed();
};
