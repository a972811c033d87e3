/*
 * Brings in the full JSON library and converts between its UTF-8 std::string text and QString.
 */
#pragma once

#include "platform/json/json_fwd.h"

#include <nlohmann/json.hpp>

#include <QString>

inline QString toQString(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string toStdString(const QString &text)
{
    return text.toStdString();
}
