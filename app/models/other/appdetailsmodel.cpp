/*
 * Converts the app's settings between JSON and two struct forms. AppDetailsModel wraps the whole
 * reply and hands its data object to appdetailsmodel::Data, whose fields are optional and so can
 * tell a missing value from an empty one. AppData reads the same kind of object directly into
 * plain strings, where that difference is gone. The key names are repeated by hand in each reader
 * and writer, so a renamed key has to change in all of them together.
 */
#include "app/models/other/appdetailsmodel.h"

#include "app/models/record_fields.h"

using JsonRecord::getString;
using RecordFields::nullable;

namespace appdetailsmodel {

Data Data::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "Data");
    Data data;
    data.facebookLink = getString(json, "facebook_link");
    data.instagramLink = getString(json, "instagram_link");
    data.youtubeLink = getString(json, "youtube_link");
    data.twiterLink = getString(json, "twiter_link");
    data.whatsappLink = getString(json, "whatsapp_link");
    data.supportEmail = getString(json, "support_email");
    data.address = getString(json, "address");
    data.supportMobile = getString(json, "support_mobile");
    // Both spellings of the key are accepted, since replies may use either one.
    data.razorpayKey = getString(json, RecordFields::firstKey(json, { "razorpay_key", "rozarpay_key" }));
    data.appVersion = getString(json, "app_version");
    data.appLink = getString(json, "app_link");
    data.screenRecording = getString(json, "screen_recording");
    data.defaultSubtopicIcon = getString(json, "default_subtopic_icon");
    data.defaultCourseThumbnail = getString(json, "default_course_thumbnail");
    data.defaultPdfIcon = getString(json, "default_pdf_icon");
    return data;
}

Json Data::toJson() const
{
    Json out = Json::object();
    out["facebook_link"] = nullable(facebookLink);
    out["instagram_link"] = nullable(instagramLink);
    out["youtube_link"] = nullable(youtubeLink);
    out["twiter_link"] = nullable(twiterLink);
    out["whatsapp_link"] = nullable(whatsappLink);
    out["support_email"] = nullable(supportEmail);
    out["address"] = nullable(address);
    out["support_mobile"] = nullable(supportMobile);
    // Written under the one spelling that AppData::fromJson looks up, so JSON produced here can be
    // read by AppData as well as by Data.
    out["rozarpay_key"] = nullable(razorpayKey);
    out["app_version"] = nullable(appVersion);
    out["app_link"] = nullable(appLink);
    out["screen_recording"] = nullable(screenRecording);
    out["default_subtopic_icon"] = nullable(defaultSubtopicIcon);
    out["default_course_thumbnail"] = nullable(defaultCourseThumbnail);
    out["default_pdf_icon"] = nullable(defaultPdfIcon);
    return out;
}

} // namespace appdetailsmodel

AppDetailsModel AppDetailsModel::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "AppDetailsModel");
    AppDetailsModel model;
    // A reply without a data object is still a valid model; its data member simply stays absent.
    if (auto data = JsonRecord::getObject(json, "data"))
        model.data = appdetailsmodel::Data::fromJson(*data);
    return model;
}

Json AppDetailsModel::toJson() const
{
    Json out = Json::object();
    // The key is left out when there is no data, unlike the fields of Data, whose keys are
    // assigned whether or not they hold a value.
    if (data)
        out["data"] = data->toJson();
    return out;
}

// Expects the data object itself, not the reply around it: handed the whole reply, it would look
// for the links one level too high. It keeps neither support_mobile nor screen_recording.
AppData AppData::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "AppData");
    // Turns an absent value into the empty text, so callers test isEmpty() instead of checking an
    // optional. The lambda holds json by reference and must not outlive this call.
    const auto textOrEmpty = [&json](std::string_view key) { return getString(json, key).value_or(QString()); };
    AppData data;
    data.facebookLink = textOrEmpty("facebook_link");
    data.instagramLink = textOrEmpty("instagram_link");
    data.youtubeLink = textOrEmpty("youtube_link");
    data.twiterLink = textOrEmpty("twiter_link");
    data.whatsappLink = textOrEmpty("whatsapp_link");
    data.supportEmail = textOrEmpty("support_email");
    data.address = textOrEmpty("address");
    // Unlike Data, this accepts a single spelling of the key.
    data.rozarpayKey = textOrEmpty("rozarpay_key");
    data.appVersion = textOrEmpty("app_version");
    data.appLink = textOrEmpty("app_link");
    data.defaultSubtopicIcon = textOrEmpty("default_subtopic_icon");
    data.defaultCourseThumbnail = textOrEmpty("default_course_thumbnail");
    data.defaultPdfIcon = textOrEmpty("default_pdf_icon");
    return data;
}

// Works on plain strings, so it uses text where Data uses nullable. A field that was missing on
// input is written as empty text, not as an absent value.
Json AppData::toJson() const
{
    using RecordFields::text;
    Json out = Json::object();
    out["facebook_link"] = text(facebookLink);
    out["instagram_link"] = text(instagramLink);
    out["youtube_link"] = text(youtubeLink);
    out["twiter_link"] = text(twiterLink);
    out["whatsapp_link"] = text(whatsappLink);
    out["support_email"] = text(supportEmail);
    out["address"] = text(address);
    out["rozarpay_key"] = text(rozarpayKey);
    out["app_version"] = text(appVersion);
    out["app_link"] = text(appLink);
    out["default_subtopic_icon"] = text(defaultSubtopicIcon);
    out["default_course_thumbnail"] = text(defaultCourseThumbnail);
    out["default_pdf_icon"] = text(defaultPdfIcon);
    return out;
}
