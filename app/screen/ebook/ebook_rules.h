#pragma once

#include <optional>

struct HttpReply;

// How the e-book shop reads the backend's answers; apart from its screens so they are handed results,
// never a reply's JSON.
namespace EbookRules {

// A favourite toggle's reply: whether the backend took it (status_code the integer 200); none when the
// body holds no JSON object, a failed toggle rather than a refusal.
std::optional<bool> favouriteToggled(const HttpReply &reply);

} // namespace EbookRules
