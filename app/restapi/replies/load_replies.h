#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

// How a page tells a failed load from an empty one. A page shows "nothing here" only when the backend
// answered in the shape the page reads; no connection, a time-out, a server error or a reply that is
// not the backend's JSON (a web page from a proxy or portal) is a failure the page says in words, with
// a way to try again.
namespace LoadReplies {

// Why a load failed, in words a student reads; none when the backend itself answered (whatever its
// status_code: the page's own rule reads that). Failures: anything that is not an object, the stand-in
// envelope of a 2xx reply without a JSON object, and a status_code of 500 or above (the transport's
// envelope for no connection and time-outs carries 503 and its own message).
std::optional<QString> failure(const Json &envelope);

// The member the transport adds to a stored copy it answers in place of a request that failed, with
// that failure's words.
inline constexpr const char kStoredCopyAfterFailure[] = "stored_copy_after_failure";
// The failure a stored copy stands in for; none for a fresh reply.
std::optional<QString> storedCopyFailure(const Json &envelope);

// The words for a reply that is not in the shape its page reads.
QString unreadableText();

// The list a page reads under key of a reply the backend answered: the list itself, an empty one when
// the key is absent or null; none when the load failed or the value is something else.
std::optional<Json> listIn(const Json &envelope, const char *key = "data");

} // namespace LoadReplies
