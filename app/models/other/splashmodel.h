/*
 * Declares a splash slide whose fields are all optional, so a default-constructed slide is
 * completely empty.
 */
#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

// One splash slide.
struct SplashModel {
    std::optional<qint64> id;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> image;

    static SplashModel fromJson(const Json &json);
    Json toJson() const;
};
