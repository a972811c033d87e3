/*
 * Turns the JSON of a content library page into records: the library, a folder, and the lists of
 * folders and items, each item with its resources. ContentLibraryPageData::fromJson drives the
 * reading, and recordList builds the lists at both levels. Nothing here catches, so a "resources"
 * value of the wrong type in a single item fails the whole page.
 */
#include "content_library_model.h"

#include "app/models/json_value_readers.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

namespace {

using JsonRecord::field;
namespace R = JsonValueReaders;

// The records built from the objects of a list key: missing or null gives none, a value that is not
// a list fails the reading, and elements that are not objects are skipped.
template <typename Record> QList<Record> recordList(const Json &json, std::string_view key)
{
    QList<Record> list;
    const std::optional<Json> elements = JsonRecord::getList(json, key);
    if (!elements)
        return list;
    // The remaining elements keep their order: [{}, null, "x"] gives one record.
    for (const Json &element : *elements) {
        if (element.is_object())
            list.append(Record::fromJson(element));
    }
    return list;
}

} // namespace

ContentLibrarySummary ContentLibrarySummary::fromJson(const Json &json)
{
    ContentLibrarySummary r;
    r.title = R::asString(field(json, "title"));
    r.slug = R::asString(field(json, "slug"));
    r.description = R::asString(field(json, "description"));
    return r;
}

ContentLibraryFolder ContentLibraryFolder::fromJson(const Json &json)
{
    ContentLibraryFolder r;
    r.id = R::contentLibraryAsInt(field(json, "id"));
    r.title = R::asString(field(json, "title"));
    return r;
}

ContentLibraryResource ContentLibraryResource::fromJson(const Json &json)
{
    ContentLibraryResource r;
    // Lower-cased once here, so "PDF" and "pdf" give the same type. Code that compares it must use
    // lower-case names.
    r.type = R::asString(field(json, "type")).toLower();
    r.title = R::asString(field(json, "title"));
    r.url = R::asString(field(json, "url"));
    r.original_filename = R::asString(field(json, "original_filename"));
    r.allow_device_download = R::asBool(field(json, "allow_device_download"));
    return r;
}

ContentLibraryItem ContentLibraryItem::fromJson(const Json &json)
{
    ContentLibraryItem r;
    r.title = R::asString(field(json, "title"));
    r.description = R::asString(field(json, "description"));
    r.resources = recordList<ContentLibraryResource>(json, "resources");
    return r;
}

ContentLibraryPageData ContentLibraryPageData::fromJson(const Json &json)
{
    ContentLibraryPageData r;
    if (const auto library = JsonRecord::getObject(json, "library"))
        r.library = ContentLibrarySummary::fromJson(*library);
    // Tested by hand instead of through getObject, so null, a text or a list under "folder" leaves
    // the member as constructed and the rest of the page is still read.
    const Json &folder = field(json, "folder");
    if (folder.is_object())
        r.folder = ContentLibraryFolder::fromJson(folder);
    r.folders = recordList<ContentLibraryFolder>(json, "folders");
    r.items = recordList<ContentLibraryItem>(json, "items");
    return r;
}
