/*
 * Turns the JSON reply of the access-form check into nested records and picks the form the gate
 * shows. Reading starts in AccessFormCheckResult::fromJson, which unwraps "data" and passes each
 * object of "forms" to AccessGateForm::fromJson, which in turn passes each object of "fields" to
 * AccessFormFieldModel::fromJson. blockingForm then works on the parsed forms alone.
 */
#include "access_form_models.h"

#include "app/models/json_value_readers.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

namespace {

using JsonRecord::field;
namespace R = JsonValueReaders;

// The records built from the objects of a list value; anything but a list gives an empty list.
template <typename Record> QList<Record> recordsOf(const Json &value)
{
    QList<Record> list;
    if (!value.is_array())
        return list;
    // Elements of other types are dropped, so the result can be shorter than the array: [{}, null,
    // 3] gives one record.
    for (const Json &element : value) {
        if (element.is_object())
            list.append(Record::fromJson(element));
    }
    return list;
}

} // namespace

AccessFormFieldModel AccessFormFieldModel::fromJson(const Json &json)
{
    AccessFormFieldModel r;
    r.label = R::accessFormStringValue(field(json, "label"), QStringLiteral("Upload"));
    r.field_key = R::accessFormStringValue(field(json, "field_key"));
    r.type = R::accessFormStringValue(field(json, "type"), QStringLiteral("text"));
    r.placeholder = R::accessFormStringValue(field(json, "placeholder"));
    r.help_text = R::accessFormStringValue(field(json, "help_text"));
    const Json &options = field(json, "options");
    // Unlike the forms and fields, options are kept whatever their JSON type: [1, "B"] gives two
    // texts in the same order.
    if (options.is_array()) {
        for (const Json &option : options)
            r.options.append(jsonTextForm(option));
    }
    r.is_required = R::boolValue(field(json, "is_required"));
    r.max_size_mb = R::readInt(field(json, "max_size_mb"));
    return r;
}

bool AccessFormFieldModel::isUpload() const
{
    // The match is exact and case-sensitive. A new kind of file field has to be added here, or it
    // counts as a non-upload field.
    return type == QLatin1String("file_document") || type == QLatin1String("file_image");
}

AccessGateForm AccessGateForm::fromJson(const Json &json)
{
    AccessGateForm r;
    r.form_id = R::readInt(JsonRecord::firstPresent(json, { "form_id", "id" }));
    r.title = R::accessFormStringValue(field(json, "title"), QStringLiteral("Verification Required"));
    r.description = R::accessFormStringValue(field(json, "description"));
    r.submit_button_text
        = R::accessFormStringValue(field(json, "submit_button_text"), QStringLiteral("Submit Details"));
    r.success_message = R::accessFormStringValue(field(json, "success_message"), QStringLiteral("Details submitted"));
    r.trigger_scope = R::accessFormStringValue(field(json, "trigger_scope"), QStringLiteral("package"));
    r.approval_mode = R::accessFormStringValue(field(json, "approval_mode"), QStringLiteral("auto"));
    r.require_once = R::boolValue(field(json, "require_once"));
    r.submitted = R::boolValue(field(json, "submitted"));
    r.can_continue = R::boolValue(field(json, "can_continue"));
    r.fields = recordsOf<AccessFormFieldModel>(field(json, "fields"));
    return r;
}

AccessFormCheckResult AccessFormCheckResult::fromJson(const Json &json)
{
    // field hands out references, so the unwrapped object needs a named local that lives until the
    // reads below are done.
    const Json data = R::mapValue(field(json, "data"));
    AccessFormCheckResult r;
    r.requires_form = R::boolValue(field(data, "requires_form"));
    r.can_continue = R::boolValue(field(data, "can_continue"));
    r.forms = recordsOf<AccessGateForm>(field(data, "forms"));
    return r;
}

std::optional<AccessGateForm> AccessFormCheckResult::blockingForm() const
{
    // With can_continue of true, false, false the second form is returned. The result's own
    // requires_form and can_continue play no part here.
    for (const AccessGateForm &form : forms) {
        if (!form.can_continue)
            return form;
    }
    if (forms.isEmpty())
        return std::nullopt;
    // Reached only when each form may continue, so a returned form does not by itself mean that
    // access is blocked.
    return forms.first();
}
