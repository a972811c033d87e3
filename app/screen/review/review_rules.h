#pragma once

#include <QString>

class EnvelopeReply;

namespace ReviewRules {

// A review sent from the phone form: accepted when status_code is the number 200; the backend's
// message (empty when it gives none). Throws RecordReadError when the reply holds no object or its
// message is not text.
struct Submitted {
    bool accepted = false;
    QString message;
};
Submitted readSubmitted(const EnvelopeReply &reply);

} // namespace ReviewRules
