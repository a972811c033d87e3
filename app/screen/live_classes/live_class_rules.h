#pragma once

#include "platform/json/json_fwd.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class EnvelopeReply;

// One class of a package's live-class list, read leniently: every field is present after reading.
struct _LiveClassItem {
    qint64 id = 0;
    QString title;
    QString description;
    QString meetingId;
    std::optional<QDateTime> startsAt; // local time
    qint64 durationMinutes = 60;
    QString timezone;
    QString status;
    bool isLiveNow = false;
    bool canJoin = false;

    static _LiveClassItem fromJson(const Json &json);

    // Live when the backend says so, or its status is exactly "live".
    bool isLive() const;
    // "Scheduled" for an empty status, else the status with its first letter in upper case.
    QString statusLabel() const;
    // "07-03-2025, 6:05 PM" in local time; without a start the timezone text, else "Schedule will be updated".
    QString scheduleText() const;

    // An integer as it is; anything else as text holding an optional sign and decimal digits, else fallback.
    static qint64 _asInt(const Json &value, qint64 fallback = 0);
    // Absent gives empty text; anything else its text form, trimmed.
    static QString _clean(const Json &value);
    // Tags become one space each, runs of white space one space, ends trimmed.
    static QString _stripTags(const QString &text);
};

// The few entities class descriptions carry, "&amp;" first.
QString _decodeEntities(const QString &text);

namespace LiveClassRules {

// Form-field encoding: UTF-8 percent-encoding keeping letters, digits and "-._~"; a space becomes "+".
QString formEncode(const QString &text);

// The meeting id in a link's path: the segment after "j", else the one after "wc"; empty when none.
QString _meetingIdFromUrl(const QUrl &url);

// The meeting service's web-client address for a join link, with the student's name (and the passcode
// when there is one) filled in. The link comes back unchanged when it does not parse, when no meeting id
// is known or when its host is not the meeting service's.
QString _zoomWebClientUrl(const QString &link, const QString &meetingId, const QString &passcode, const QString &name);

// The address with its query and fragment left out, for diagnostics: the web-client address carries the
// passcode and the student's name.
QString redacted(const QUrl &url);

// The classes of a list reply (its objects only). No connection, a server error or a web page in place
// of the list is a failure, never an empty list: it throws std::runtime_error with the failure's words.
QList<_LiveClassItem> readClasses(const Json &envelope);

// What a join reply says: accepted with the address and meeting the reply gives, or refused with the
// backend's message ("Unable to join now." when it gives none).
struct JoinReply {
    bool accepted = false;
    QString message;
    QString link; // empty when the reply names none
    QString meetingId; // trimmed; empty when the reply names none
    QString passcode; // trimmed; empty when the reply names none
};
// Throws std::runtime_error when the reply holds no object.
JoinReply readJoin(const EnvelopeReply &reply);

} // namespace LiveClassRules

// Where meetings are held: the build setting KESTOVAR_MEETING_DOMAIN, which the environment variable of
// the same name replaces for development only with a loopback name (for example zoom.localhost).
namespace MeetingDomain {

QString domain();
// A join link opens in the app only on the meeting domain or one of its sub-domains, over https (or
// http when the domain is a loopback name); the host merely containing the name is not enough.
bool isMeetingLink(const QUrl &url);
// Whether a host name is a loopback one: localhost, a name under .localhost or a loopback address.
bool isLoopbackName(const QString &host);

} // namespace MeetingDomain
