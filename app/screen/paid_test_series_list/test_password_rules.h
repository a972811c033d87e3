#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

class EnvelopeReply;

// How the backend's answer to a test password reads; apart from the gate's sheet so the reader builds
// and is checked on its own.
namespace TestPasswordRules {

// Accepted, or the notice to show.
struct Reading {
    bool verified = false;
    QString message;
};
// body: the decoded reply (anything but an object counts as an empty one); httpStatus: the fallback status.
Reading readReply(const Json &body, int httpStatus);
// The backend's reply as it came, its body decoded here.
Reading readReply(const EnvelopeReply &reply);

} // namespace TestPasswordRules
