#pragma once

#include "platform/json/json_fwd.h"

#include <QList>
#include <QString>

#include <optional>

// One PDF file of a purchased e-book.
struct FileList {
    std::optional<QString> title; // display title
    std::optional<QString> file; // URL of the PDF

    static FileList fromJson(const Json &json);
    Json toJson() const;
};

// One purchased e-book with its files. Strict: a wrong JSON type throws RecordReadError.
struct EbookPurchasesModel {
    std::optional<qint64> id;
    std::optional<QString> image;
    std::optional<QString> short_desc;
    std::optional<QString> desc;
    std::optional<QList<FileList>> file_list; // none when absent; an empty list stays empty

    static EbookPurchasesModel fromJson(const Json &json);
    Json toJson() const;
};
