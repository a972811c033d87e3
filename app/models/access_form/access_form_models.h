#pragma once

#include "platform/json/json_fwd.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Access-form records: whether the student must fill in a form before gated content opens, with the
// forms and their fields. Read leniently; no value fails a row.

struct AccessFormFieldModel {
    QString label = QStringLiteral("Upload");
    QString field_key;
    QString type = QStringLiteral("text");
    QString placeholder;
    QString help_text;
    QStringList options;
    bool is_required = false;
    qint64 max_size_mb = 0;

    static AccessFormFieldModel fromJson(const Json &json);
    // A field the student answers with a file.
    bool isUpload() const;
};

struct AccessGateForm {
    qint64 form_id = 0; // or "id" when "form_id" is missing or null
    QString title = QStringLiteral("Verification Required");
    QString description;
    QString submit_button_text = QStringLiteral("Submit Details");
    QString success_message = QStringLiteral("Details submitted");
    QString trigger_scope = QStringLiteral("package");
    QString approval_mode = QStringLiteral("auto");
    bool require_once = false;
    bool submitted = false;
    bool can_continue = false;
    QList<AccessFormFieldModel> fields;

    static AccessGateForm fromJson(const Json &json);
};

// Read from the whole reply of the access-form check; its values lie under "data".
struct AccessFormCheckResult {
    bool requires_form = false;
    bool can_continue = false;
    QList<AccessGateForm> forms;

    static AccessFormCheckResult fromJson(const Json &json);
    // The form the gate shows: the first one that may not continue, else the first; none without forms.
    std::optional<AccessGateForm> blockingForm() const;
};
