#pragma once

#include "platform/json/json_fwd.h"

#include <QList>
#include <QString>

#include <optional>

// Content-library records, read leniently. Only a "library" that is not an object and "folders",
// "items" or "resources" that are not lists throw RecordReadError.

struct ContentLibrarySummary {
    QString title;
    QString slug;
    QString description;

    static ContentLibrarySummary fromJson(const Json &json);
};

struct ContentLibraryFolder {
    qint64 id = 0;
    QString title;

    static ContentLibraryFolder fromJson(const Json &json);
};

struct ContentLibraryResource {
    QString type; // lower case: "pdf", "video" or another kind
    QString title;
    QString url;
    QString original_filename;
    bool allow_device_download = false;

    static ContentLibraryResource fromJson(const Json &json);
};

struct ContentLibraryItem {
    QString title;
    QString description;
    QList<ContentLibraryResource> resources;

    static ContentLibraryItem fromJson(const Json &json);
};

// The "data" object of a library or folder reply.
struct ContentLibraryPageData {
    ContentLibrarySummary library;
    std::optional<ContentLibraryFolder> folder; // none at the library's top level
    QList<ContentLibraryFolder> folders;
    QList<ContentLibraryItem> items;

    static ContentLibraryPageData fromJson(const Json &json);
};
