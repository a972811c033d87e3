#pragma once

#include <QString>

class EnvelopeReply;

namespace PolicyPageRules {

// The description of an information page's reply (HTML as the backend wrote it; a value that is not
// text in its JSON form); empty unless status_code reads "200" and data is an object that holds one.
QString readDescription(const EnvelopeReply &reply);

} // namespace PolicyPageRules
