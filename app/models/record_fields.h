#pragma once

// Small helpers the record files share on top of the strict getters: alternate keys, lists of
// records, and writing optional members.

#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <QList>
#include <QString>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace RecordFields {

// The first of keys whose value is present and not null; the first key when none is (it then reads as
// absent). Strict getters called with it fail on the value that would have been taken.
inline std::string_view firstKey(const Json &object, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys) {
        if (!JsonRecord::field(object, key).is_null())
            return key;
    }
    return *keys.begin();
}

// A list of records under key, each element an object read by T::fromJson; none when absent or null.
template <class T> std::optional<QList<T>> objectList(const Json &object, std::string_view key)
{
    JsonRecord::requireObject(object, "holding \"" + std::string(key) + "\"");
    const Json &value = JsonRecord::field(object, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_array())
        throw RecordReadError(
            "The field \"" + std::string(key) + "\" holds " + value.type_name() + " where a list was expected.");
    QList<T> list;
    list.reserve(static_cast<qsizetype>(value.size()));
    for (const Json &element : value)
        list.append(T::fromJson(element));
    return list;
}

// A count the backend sends as a number or as text: the value's text form read as a whole number; none
// for null or for text that does not parse.
inline std::optional<qint64> wholeNumber(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    return parseIntegerText(jsonTextForm(value));
}

inline Json text(const QString &value)
{
    return value.toStdString();
}

inline Json nullable(const std::optional<QString> &value)
{
    return value ? Json(value->toStdString()) : Json(nullptr);
}

inline Json nullable(const std::optional<qint64> &value)
{
    return value ? Json(static_cast<std::int64_t>(*value)) : Json(nullptr);
}

inline Json nullable(const std::optional<bool> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

inline Json nullable(const std::optional<double> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

template <class T> Json list(const QList<T> &records)
{
    Json out = Json::array();
    for (const T &record : records)
        out.push_back(record.toJson());
    return out;
}

} // namespace RecordFields
