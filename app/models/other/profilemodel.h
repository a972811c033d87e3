/*
 * Declares the records for the student's profile and for a sign-in reply. Nearly all fields are
 * optional, so a value that was not supplied stays distinct from an empty one. A User owns its
 * UserData by value, so copying a reply copies the user with it.
 */
#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

// The signed-in student as the profile endpoint answers it.
struct Profile {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> mobile;
    std::optional<QString> emailVerifiedAt;
    // Not optional: false covers both an unverified address and a record that was never filled.
    bool emailIsVerified = false;
    std::optional<QString> profile;
    std::optional<QString> city;
    std::optional<QString> state;
    std::optional<QString> gender;
    std::optional<QString> dob;
    std::optional<QString> appVersion;
    std::optional<QString> status;
    // Text and not a number, so a leading zero, as in "012345", isn't lost.
    std::optional<QString> pinCode;
    std::optional<QString> address;
    std::optional<QString> fatherName;
    std::optional<QString> otpVerify;

    static Profile fromJson(const Json &json);
    Json toJson() const;
};

// The user object of a sign-in reply. Credentials the reply carries are not kept.
struct UserData {
    std::optional<qint64> id;
    std::optional<QString> slug;
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> mobile;
    std::optional<QString> emailVerifiedAt;
    bool emailIsVerified = false;
    std::optional<QString> fcmToken;
    std::optional<QString> profile;
    std::optional<QString> city;
    std::optional<QString> state;
    std::optional<QString> gender;
    std::optional<QString> dob;
    std::optional<QString> appVersion;
    std::optional<QString> status;
    // An optional integer and not a bool, so compare the value: a present 0 makes the optional
    // itself test true.
    std::optional<qint64> isStaff;
    std::optional<QString> address;
    std::optional<QString> pinCode;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    std::optional<QString> otpVerify;
    std::optional<QString> fatherName;

    static UserData fromJson(const Json &json);
    Json toJson() const;
};

// A sign-in reply as the phone OTP sign-in keeps it.
struct User {
    std::optional<qint64> statusCode;
    // Absent when there is no user to report; toJson then drops the key.
    std::optional<UserData> user;
    std::optional<QString> message;

    Json toJson() const;
};
