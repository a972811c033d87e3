#pragma once

#include <nlohmann/json.hpp>

#include <QString>

// The JSON value of records, bodies and files: keeps key order and the number form (3 vs 3.0).
using Json = nlohmann::ordered_json;

inline QString toQString(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string toStdString(const QString &text)
{
    return text.toStdString();
}
