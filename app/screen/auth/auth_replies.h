#pragma once

#include "app/models/other/profilemodel.h"
#include "platform/json/json_fwd.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class EnvelopeReply;

// The readers of the sign-in and profile forms' replies, shared by both layouts' forms.
namespace AuthReplies {

// The text token under data, when it is non-empty text.
std::optional<QString> tokenOf(const Json &reply);

// A sign-in, code check or new-password reply as the forms act on it.
struct Account {
    bool accepted = false; // status_code is the integer 200
    int statusCode = 0; // 200 when accepted, else status_code read from an integer or text (0 when none)
    QString message; // the message's text form, empty when none
    std::optional<QString> token; // an accepted reply's token
    std::optional<UserData> user; // an accepted reply's "user" object, read when it also has a token
    // No reply, a server error or a reply that could not be read, in words that say which; the form
    // tells it as it is rather than the reply's message.
    std::optional<QString> failure;
};
Account readAccount(const Json &envelope);
Account readAccount(const EnvelopeReply &reply);

// Why a registration was refused: its message, else its "error" text, else "Registration failed".
QString registrationRefusal(const Json &envelope);

// What a PIN-code reply fills in: city and state (texts, empty when absent), or the failure notice.
struct PinFill {
    bool ok = false;
    QString city;
    QString state;
    QString message;
};
PinFill readPinReply(const Json &reply);

// The academy's sign-in statistics as (value, label) pairs, or none when the reply does not count.
using StatsPair = std::pair<QString, QString>;
std::optional<QList<StatsPair>> readStatsPairs(const Json &reply);

} // namespace AuthReplies
