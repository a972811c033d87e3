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
// status_code: the page's own rule reads that). The words say what happened: no reply at all (no
// connection, a time-out) gives unreachableText(); anything that is not an object, or a body that
// was not the backend's JSON (a web page, a reply cut short) gives unreadableText(); any other
// status_code of 500 or above gives busyText().
std::optional<QString> failure(const Json &envelope);

// The text a notice shows for a reply that was not accepted: the failure's words when the load
// failed (never the transport's stand-in "Success"), else the backend's own message.
QString messageFor(const Json &envelope);

// The member the transport adds to a stored copy it answers in place of a request that failed, with
// that failure's words.
inline constexpr const char kStoredCopyAfterFailure[] = "stored_copy_after_failure";
// The failure a stored copy stands in for; none for a fresh reply.
std::optional<QString> storedCopyFailure(const Json &envelope);

// The words for a reply that is not in the shape its page reads, or not the backend's JSON at all.
QString unreadableText();
// The words for a request that got no reply: the academy could not be reached.
QString unreachableText();
// The words for a server error (a status of 500 or above).
QString busyText();

// The list a page reads under key of a reply the backend answered: the list itself, an empty one when
// the key is absent or null; none when the load failed or the value is something else.
std::optional<Json> listIn(const Json &envelope, const char *key = "data");

} // namespace LoadReplies
