#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

// How a page tells a failed load from an empty one. A page shows "nothing here" only when the backend
// answered in the shape the page reads; no connection, a time-out, a server error or a reply that is
// not the backend's JSON (a web page from a proxy or portal) is a failure the page says in words, with
// a way to try again.
namespace LoadReplies {

// Why a load failed, in words a student reads; none when the backend answered with a status_code
// below 500 (the page's own rule reads that). The words are the envelope's, as the transport wrote
// them, for both layouts: no reply at all gives the transport's sentence for that kind of error (no
// connection, a time-out, a failed handshake); anything that is not an object, or a body that was not
// the backend's JSON (a web page, a reply cut short) gives unreadableText(); an HTTP 500, 502, 503 or
// 504 without the academy's own message gives busyText(); anything else the academy's message, else
// the transport's last-resort words. An HTTP 200 body carrying 500 with a message shows that message.
std::optional<QString> failure(const Json &envelope);

// The text a notice shows for a reply that was not accepted: the failure's words when the load
// failed (never the transport's stand-in "Success"), else the backend's own message.
QString messageFor(const Json &envelope);

// The member the transport adds to a stored copy it answers in place of a request that failed, with
// that failure's words.
inline constexpr const char kStoredCopyAfterFailure[] = "stored_copy_after_failure";
// The failure a stored copy stands in for; none for a fresh reply.
std::optional<QString> storedCopyFailure(const Json &envelope);

// The words for a reply that is not in the shape its page reads, or not the backend's JSON at all: the
// transport's own sentence for a reply it could not read.
QString unreadableText();
// The transport's words for an HTTP 500, 502, 503 or 504 that carried no message of the academy's.
QString busyText();

// The list a page reads under key of a reply the backend answered: the list itself, an empty one when
// the key is absent or null; none when the load failed or the value is something else.
std::optional<Json> listIn(const Json &envelope, const char *key = "data");

// The one reading of a list value for every list reader, without the failure test (for readers that
// have taken the reply apart already): the list under key of object, an empty list when the key is
// absent or null; nullptr when it is of another shape (or object is no object and not null), which is
// a failed load to say with unreadableText(), never an empty list. Nothing is copied.
const Json *listAt(const Json &object, const char *key);

} // namespace LoadReplies
