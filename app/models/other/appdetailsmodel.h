#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

namespace appdetailsmodel {

// The data object of the settings reply. The gateway secret and server key are never kept.
struct Data {
    std::optional<QString> facebookLink;
    std::optional<QString> instagramLink;
    std::optional<QString> youtubeLink;
    std::optional<QString> twiterLink;
    std::optional<QString> whatsappLink;
    std::optional<QString> supportEmail;
    std::optional<QString> address;
    std::optional<QString> supportMobile;
    // The payment gateway's public key id; written back as rozarpay_key.
    std::optional<QString> razorpayKey;
    std::optional<QString> appVersion;
    std::optional<QString> appLink;
    std::optional<QString> screenRecording;
    std::optional<QString> defaultSubtopicIcon;
    std::optional<QString> defaultCourseThumbnail;
    std::optional<QString> defaultPdfIcon;

    static Data fromJson(const Json &json);
    Json toJson() const;
};

} // namespace appdetailsmodel

// The whole reply of the settings endpoint.
struct AppDetailsModel {
    std::optional<appdetailsmodel::Data> data;

    static AppDetailsModel fromJson(const Json &json);
    Json toJson() const;
};

// The settings data object read flat: a missing key gives the empty text.
struct AppData {
    QString facebookLink;
    QString instagramLink;
    QString youtubeLink;
    QString twiterLink;
    QString whatsappLink;
    QString supportEmail;
    QString address;
    QString rozarpayKey;
    QString appVersion;
    QString appLink;
    QString defaultSubtopicIcon;
    QString defaultCourseThumbnail;
    QString defaultPdfIcon;

    static AppData fromJson(const Json &json);
    Json toJson() const;
};
