/*
 * Converts a purchased e-book and its nested list of files between decoded JSON and structs.
 * EbookPurchasesModel hands each list element to FileList, in both directions and in list order,
 * so one badly typed file entry makes the whole purchase fail to read.
 */
#include "ebookpurchasesmodel.h"

#include "app/models/record_fields.h"
#include "platform/json/json_values.h"

using RecordFields::nullable;

FileList FileList::fromJson(const Json &json)
{
    FileList r;
    r.title = JsonRecord::getString(json, "title");
    r.file = JsonRecord::getString(json, "file");
    return r;
}

Json FileList::toJson() const
{
    Json json = Json::object();
    json["title"] = nullable(title);
    json["file"] = nullable(file);
    return json;
}

EbookPurchasesModel EbookPurchasesModel::fromJson(const Json &json)
{
    using namespace JsonRecord;
    EbookPurchasesModel r;
    r.id = getInt(json, "id");
    r.image = getString(json, "image");
    r.short_desc = getString(json, "short_desc");
    r.desc = getString(json, "desc");
    if (const auto files = getObjectList(json, "file_list")) {
        QList<FileList> list;
        list.reserve(static_cast<qsizetype>(files->size()));
        for (const Json &element : *files)
            list.append(FileList::fromJson(element));
        // Set only after each element has been read; an empty JSON list still gets here and gives
        // an empty list, not an absent one.
        r.file_list = std::move(list);
    }
    return r;
}

Json EbookPurchasesModel::toJson() const
{
    Json json = Json::object();
    json["id"] = nullable(id);
    json["image"] = nullable(image);
    json["short_desc"] = nullable(short_desc);
    json["desc"] = nullable(desc);
    // Unlike the other keys, file_list is left out when absent, and reading the result again then
    // gives no list.
    if (file_list) {
        Json list = Json::array();
        for (const FileList &file : *file_list)
            list.push_back(file.toJson());
        json["file_list"] = std::move(list);
    }
    return json;
}
