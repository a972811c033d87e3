#pragma once

// The name of the app's JSON value without the parser and its templates: enough for a header that
// only passes a Json by reference or pointer, or declares a function returning one. Code that builds,
// reads or copies values includes platform/json/json.h instead. The alias lives here only, so both
// headers always name the same type.
#include "platform/json/json_object_map.h"

#include <nlohmann/json_fwd.hpp>

// The JSON value of records, bodies and files: keeps key order and the number form (3 vs 3.0).
// Objects keep their members in insertion order like nlohmann::ordered_json, with a key index once
// they are large, so reading a large object is not quadratic.
using Json = nlohmann::basic_json<JsonObjectMap>;
