#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

// Support-thread records, read leniently: no value of an unexpected JSON type fails a row.

// One thread of the list.
struct ChatListModel {
    std::optional<qint64> ref_id;
    std::optional<QString> name;
    // Replaced by the remembered title of the thread where the backend sends none.
    std::optional<QString> context_title;
    std::optional<QString> participant_name;
    std::optional<QString> profile_image;
    std::optional<QString> last_message;
    std::optional<QString> time;
    std::optional<QString> created_at;
    std::optional<qint64> unread_count;
    // Taken from the preferences where the backend sends none.
    std::optional<QString> type;

    static ChatListModel fromJson(const Json &json);
    Json toJson() const;
};

// One message of a thread.
struct ChatDetailModel {
    std::optional<qint64> id;
    std::optional<QString> message;
    std::optional<qint64> sender_id;
    std::optional<qint64> receiver_id;
    std::optional<qint64> ref_id;
    std::optional<QString> type;
    std::optional<qint64> is_read;
    bool is_mine = false;
    std::optional<QString> attachment_path; // or "media_path", "file_path"
    QString attachment_url; // absolute address, or empty when there is none
    std::optional<QString> attachment_type; // or "media_type"
    std::optional<QString> created_at;
    std::optional<QString> updated_at;

    static ChatDetailModel fromJson(const Json &json);
    Json toJson() const;

private:
    // The first candidate whose trimmed text form is not empty, trimmed; none when all are empty.
    static std::optional<QString> _firstNonEmpty(std::initializer_list<const Json *> candidates);
};

// The FAQ entry: no reply is read into it and nothing reads its fields.
struct FaqModel {
};
