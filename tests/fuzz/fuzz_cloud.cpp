// Cloud documents as the chat screens read them: the value decoder, the chat records on what it
// decodes, and the rule that a value read can be written back as it was (the seen batch writes a
// message's delivered_at back).
#include "fuzz_support.h"

#include "app/screen/chat/live_chat_records.h"
#include "app/screen/chat/live_chat_rules.h"
#include "app/screen/home/dashborad_rules.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/firestore_value.h"
#include "platform/json/json.h"

#include <QDateTime>
#include <QVariant>

#include <cmath>

namespace {

// Values compared as the database compares them: NaN equals NaN.
bool sameValue(const QVariant &a, const QVariant &b)
{
    // Plain == would call NaN unequal to itself and report a faithful round trip as a failure.
    if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return (std::isnan(x) && std::isnan(y)) || x == y;
    }
    if (a.typeId() == QMetaType::QVariantMap && b.typeId() == QMetaType::QVariantMap) {
        const QVariantMap m = a.toMap();
        const QVariantMap n = b.toMap();
        if (m.size() != n.size())
            return false;
        // QVariantMap iterates in key order, so equal maps pair up key by key as both iterators
        // advance. The size check above keeps the second iterator in range.
        for (auto it = m.cbegin(), jt = n.cbegin(); it != m.cend(); ++it, ++jt) {
            if (it.key() != jt.key() || !sameValue(it.value(), jt.value()))
                return false;
        }
        return true;
    }
    if (a.typeId() == QMetaType::QVariantList && b.typeId() == QMetaType::QVariantList) {
        const QVariantList l = a.toList();
        const QVariantList k = b.toList();
        if (l.size() != k.size())
            return false;
        // Lists compare by position, and the recursion carries the NaN rule inward: [1.0, NaN]
        // equals [1.0, NaN].
        for (qsizetype i = 0; i < l.size(); ++i) {
            if (!sameValue(l.at(i), k.at(i)))
                return false;
        }
        return true;
    }
    if (a.isNull() && b.isNull())
        return true;
    // The type is compared first because QVariant's == converts between numeric types: an integer
    // 1 and a double 1.0 would otherwise pass as the same value.
    return a.typeId() == b.typeId() && a == b;
}

// Encodes the value, decodes the result and compares it with the start. A CloudError from the
// encoder counts as a failure, since the value came from the decoder and must be one it can write.
void writesBack(const QVariant &value)
{
    Json wire;
    try {
        wire = FirestoreCodec::encodeValue(value);
    } catch (const CloudError &error) {
        fuzzFailure("a decoded value cannot be written back", error.what());
    }
    fuzzCheck(sameValue(FirestoreCodec::decodeValue(wire), value), "a value written back reads the same");
}

// Runs the chat readers on one decoded field map. Where a result is dropped, the call is made only
// to see that the reader copes with the input.
void chatReaders(const QVariantMap &fields)
{
    const LiveChatMessage message = LiveChatMessage::fromFields(QStringLiteral("m1"), fields);
    fuzzCheck(!message.timestamp || message.timestamp->isValid(), "a message time is valid when present");
    if (message.timestamp)
        LiveChatRules::_formatTime(message.timestamp);
    // The reference day is fixed at the epoch instead of the current time, so the same input gives
    // the same run.
    if (message.timestamp)
        LiveChatRules::_dayLabel(*message.timestamp, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    LiveChatRules::_statusTick(message.status);
    message.sameContent(message);
    writesBack(message.deliveredAt);
    const LiveChatPresence presence = LiveChatPresence::fromFields(fields);
    presence.stripText();
    presence.appBarText();
    LiveChatRules::_hasStartedChat(fields);
    // The unread figure as the phone shell reads the field.
    const QVariant unread = fields.value(QStringLiteral("unread_for_user"));
    const std::optional<Json> figure = DashboradRules::cloudFieldJson(unread);
    // The equality tests both directions: a number or text must yield JSON, and anything else,
    // such as a boolean or a map, must yield nothing.
    fuzzCheck(figure.has_value()
            == (unread.typeId() == QMetaType::LongLong || unread.typeId() == QMetaType::Int
                || unread.typeId() == QMetaType::Double || unread.typeId() == QMetaType::QString),
        "a cloud field reads as JSON only when it is a number or text");
    const int shown = DashboradRules::liveChatFigure(figure);
    // The sign must survive the narrowing to int. A count of 4294967296 cut to its low 32 bits
    // would give 0 and fail here, while 0 and -3 must both show nothing.
    if (unread.typeId() == QMetaType::LongLong)
        fuzzCheck((shown > 0) == (unread.toLongLong() > 0), "a positive unread count shows, a non-positive one does not");
}

} // namespace

void fuzzCloudDocument(const Json &value)
{
    // A document ({"name", "fields"}), a fields object, or one wire value.
    const QVariant decoded = FirestoreCodec::decodeValue(value);
    writesBack(decoded);
    // contains() is asked only of an object. Any other value goes to decodeFields whole, so that
    // decoder also meets input of the wrong shape.
    const Json &fields = value.is_object() && value.contains("fields") ? value.at("fields") : value;
    const QVariantMap map = FirestoreCodec::decodeFields(fields);
    for (const QVariant &field : map)
        writesBack(field);
    chatReaders(map);
    if (value.is_string()) {
        const QDateTime time = FirestoreCodec::parseTimestamp(QString::fromStdString(value.get<std::string>()));
        // Text that is no timestamp is passed over. QDateTime compares moments, so the written
        // form may differ from the text read as long as it names the same instant.
        if (time.isValid())
            fuzzCheck(FirestoreCodec::parseTimestamp(FirestoreCodec::timestampText(time)) == time,
                "a timestamp read is written in a form that reads back");
    }
}
