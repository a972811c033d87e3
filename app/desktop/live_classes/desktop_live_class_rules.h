#pragma once

#include "platform/json/json_fwd.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class EnvelopeReply;

// One live class of a package as the desktop panel reads it.
struct _LiveClass {
    qint64 id = 0;
    QString title;
    std::optional<QDateTime> startsAt; // local time
    int durationMinutes = 60;
    bool liveNow = false;
    bool canJoin = false;

    static _LiveClass fromJson(const Json &json);
};

// The readers of the panel's two replies: the package's classes and a join.
namespace DesktopLiveClassReplies {

// The classes of a list reply (objects with an id), or why the load failed: no connection, a server
// error or a web page is said as such. A backend refusal is no failure and holds no classes.
struct ClassList {
    QList<_LiveClass> classes;
    std::optional<QString> failure;
};
ClassList readClasses(const EnvelopeReply &reply);

// A join: accepted with the address to open, or the backend's message (fallback when it gives none).
struct Join {
    bool accepted = false;
    QString address;
    QString message;
};
Join readJoin(const EnvelopeReply &reply, const QString &fallback);

} // namespace DesktopLiveClassReplies
