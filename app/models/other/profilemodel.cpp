/*
 * Converts the student's profile and the user record of a sign-in reply between JSON and structs.
 * Profile and UserData overlap in many keys but are read separately and through different value
 * readers, so a change to one has no effect on the other. User joins a UserData with the status
 * code and message of the reply and is only written here, not read. Reading builds a fresh record
 * and returns it at the end, so an exception leaves no half-filled record with the caller.
 */
#include "app/models/other/profilemodel.h"

#include "app/models/json_value_readers.h"
#include "app/models/record_fields.h"

using JsonRecord::field;
using JsonRecord::getString;
using JsonValueReaders::textOrAbsent;
using RecordFields::nullable;

namespace {

// An integer, or integer text; text that does not read as an integer fails the record.
std::optional<qint64> userInt(const Json &object, std::string_view key)
{
    // Strings are handled here, before getInt, which is reached only for values of other kinds.
    const Json &value = field(object, key);
    if (value.is_string()) {
        auto parsed = parseIntegerText(toQString(value.get_ref<const std::string &>()));
        // Throwing ends the whole UserData::fromJson call: an id of "12" gives 12, while an id of
        // "abc" yields no user at all, not a user without an id. The key is put in the message so
        // the failing field can be found.
        if (!parsed)
            throw RecordReadError("The field \"" + std::string(key) + "\" holds text that is not an integer.");
        return parsed;
    }
    return JsonRecord::getInt(object, key);
}

} // namespace

Profile Profile::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "Profile");
    Profile profile;
    // Goes through the same reader as NotifyModel::_asInt and not through userInt, so changes to
    // userInt don't reach this id.
    profile.id = JsonValueReaders::notifyAsInt(field(json, "id"));
    profile.name = getString(json, "name");
    profile.email = getString(json, "email");
    profile.mobile = getString(json, "mobile");
    profile.emailVerifiedAt = textOrAbsent(field(json, "email_verified_at"));
    // The result is a plain bool, so a caller can't tell from it whether the key was missing;
    // emailVerifiedAt is read separately and the two aren't checked against each other.
    profile.emailIsVerified = JsonValueReaders::boolFromJson(field(json, "email_is_verified"));
    profile.profile = getString(json, "profile");
    profile.city = getString(json, "city");
    profile.state = getString(json, "state");
    profile.gender = getString(json, "gender");
    profile.dob = getString(json, "dob");
    profile.appVersion = getString(json, "app_version");
    profile.status = getString(json, "status");
    profile.pinCode = textOrAbsent(field(json, "pin_code"));
    profile.address = getString(json, "address");
    profile.fatherName = getString(json, "father_name");
    profile.otpVerify = textOrAbsent(field(json, "otp_verify"));
    return profile;
}

// Assigns every key whether or not its field holds a value, so the set of keys in the output is
// the same for every profile.
Json Profile::toJson() const
{
    Json out = Json::object();
    out["id"] = nullable(id);
    out["name"] = nullable(name);
    out["email"] = nullable(email);
    out["mobile"] = nullable(mobile);
    out["email_verified_at"] = nullable(emailVerifiedAt);
    out["email_is_verified"] = emailIsVerified;
    out["profile"] = nullable(profile);
    out["city"] = nullable(city);
    out["state"] = nullable(state);
    out["gender"] = nullable(gender);
    out["dob"] = nullable(dob);
    out["app_version"] = nullable(appVersion);
    out["status"] = nullable(status);
    out["pin_code"] = nullable(pinCode);
    out["address"] = nullable(address);
    out["father_name"] = nullable(fatherName);
    out["otp_verify"] = nullable(otpVerify);
    return out;
}

// Reads its text fields with textOrAbsent, where Profile uses getString for most of the same keys.
// Keep that in mind before moving the shared fields into one helper, because the two records would
// then change how they accept values.
UserData UserData::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "UserData");
    UserData user;
    // This read and the is_staff read below go through userInt, so non-integer text in either of
    // them makes the record fail.
    user.id = userInt(json, "id");
    user.slug = textOrAbsent(field(json, "slug"));
    user.name = textOrAbsent(field(json, "name"));
    user.email = textOrAbsent(field(json, "email"));
    user.mobile = textOrAbsent(field(json, "mobile"));
    user.emailVerifiedAt = textOrAbsent(field(json, "email_verified_at"));
    user.emailIsVerified = JsonValueReaders::boolFromJson(field(json, "email_is_verified"));
    user.fcmToken = textOrAbsent(field(json, "fcm_token"));
    user.profile = textOrAbsent(field(json, "profile"));
    user.city = textOrAbsent(field(json, "city"));
    user.state = textOrAbsent(field(json, "state"));
    user.gender = textOrAbsent(field(json, "gender"));
    user.dob = textOrAbsent(field(json, "dob"));
    user.appVersion = textOrAbsent(field(json, "app_version"));
    user.status = textOrAbsent(field(json, "status"));
    user.isStaff = userInt(json, "is_staff");
    user.address = textOrAbsent(field(json, "address"));
    user.pinCode = textOrAbsent(field(json, "pin_code"));
    user.createdAt = textOrAbsent(field(json, "created_at"));
    user.updatedAt = textOrAbsent(field(json, "updated_at"));
    user.otpVerify = textOrAbsent(field(json, "otp_verify"));
    user.fatherName = textOrAbsent(field(json, "father_name"));
    return user;
}

// Writes the same keys that fromJson reads, so a field added to one has to be added to the other
// or it is lost when a stored user is read back. The fcm_token is part of the output.
Json UserData::toJson() const
{
    Json out = Json::object();
    out["id"] = nullable(id);
    out["slug"] = nullable(slug);
    out["name"] = nullable(name);
    out["email"] = nullable(email);
    out["mobile"] = nullable(mobile);
    out["email_verified_at"] = nullable(emailVerifiedAt);
    out["email_is_verified"] = emailIsVerified;
    out["fcm_token"] = nullable(fcmToken);
    out["profile"] = nullable(profile);
    out["city"] = nullable(city);
    out["state"] = nullable(state);
    out["gender"] = nullable(gender);
    out["dob"] = nullable(dob);
    out["app_version"] = nullable(appVersion);
    out["status"] = nullable(status);
    out["is_staff"] = nullable(isStaff);
    out["address"] = nullable(address);
    out["pin_code"] = nullable(pinCode);
    out["created_at"] = nullable(createdAt);
    out["updated_at"] = nullable(updatedAt);
    out["otp_verify"] = nullable(otpVerify);
    out["father_name"] = nullable(fatherName);
    return out;
}

Json User::toJson() const
{
    Json out = Json::object();
    out["status_code"] = nullable(statusCode);
    // With no user the key is left out entirely, while status_code and message are assigned in any
    // case. A reader should therefore test for the presence of "user".
    if (user)
        out["user"] = user->toJson();
    out["message"] = nullable(message);
    return out;
}
