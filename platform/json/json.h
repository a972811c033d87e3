#pragma once

#include "platform/json/json_object_map.h"

#include <nlohmann/json.hpp>

#include <QString>

// The JSON value of records, bodies and files: keeps key order and the number form (3 vs 3.0).
// Objects keep their members in insertion order like nlohmann::ordered_json, with a key index once
// they are large, so reading a large object is not quadratic.
using Json = nlohmann::basic_json<JsonObjectMap>;

inline QString toQString(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string toStdString(const QString &text)
{
    return text.toStdString();
}
