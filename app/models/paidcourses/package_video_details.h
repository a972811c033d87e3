#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

// The package header that comes with a page of lessons.
struct PackageVideoDetails {
    std::optional<QString> title;

    // Checks the other package fields too: a wrong type there makes the whole page unreadable.
    static PackageVideoDetails fromJson(const Json &json);
};
