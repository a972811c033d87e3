/*
 * Converts one splash slide between JSON and a struct under the same four keys in both directions;
 * a field that is absent after reading stays optional, and its key is still assigned on writing.
 */
#include "app/models/other/splashmodel.h"

#include "app/models/record_fields.h"

using RecordFields::nullable;

SplashModel SplashModel::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "SplashModel");
    SplashModel slide;
    slide.id = JsonRecord::getInt(json, "id");
    slide.title = JsonRecord::getString(json, "title");
    slide.description = JsonRecord::getString(json, "description");
    slide.image = JsonRecord::getString(json, "image");
    return slide;
}

Json SplashModel::toJson() const
{
    Json out = Json::object();
    out["id"] = nullable(id);
    out["title"] = nullable(title);
    out["description"] = nullable(description);
    out["image"] = nullable(image);
    return out;
}
