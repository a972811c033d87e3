#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace AccessFormRules {

// The answer to a submitted access form: accepted when its status_code (else the HTTP status) is 200,
// whether the student may go on at once, and the backend's message (none when it gives none).
struct Submitted {
    bool accepted = false;
    bool canContinue = false;
    std::optional<QString> message;
};
// A body that holds no JSON object (a proxy's or portal's page, even with HTTP 200) accepted nothing
// the student can rely on: throws std::runtime_error.
Submitted readSubmitted(const QByteArray &body, int httpStatus);

} // namespace AccessFormRules
