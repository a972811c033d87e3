/*
 * Translates between QVariant values and the database's typed JSON, where a value is an object
 * whose one member names its kind. encodeValue and decodeValue recurse through maps and lists, so
 * nested data takes the same path as a single field. Maps that may hold server placeholders go
 * through splitForWrite instead: it moves the placeholders into transforms, encodes the rest and
 * collects their field paths. Writing is strict and throws CloudError for what cannot be stored,
 * while reading turns a value it does not recognise into null.
 */
#include "platform/cloud/firestore_value.h"

#include "platform/cloud/cloud_error.h"
#include "platform/json/json_values.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// Matches the exact meta type, so an ordinary value is never converted into a placeholder by
// accident.
std::optional<FirestoreSentinel> sentinelOf(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<FirestoreSentinel>())
        return std::nullopt;
    return value.value<FirestoreSentinel>();
}

CloudError invalid(const QString &message)
{
    return CloudError(CloudError::Kind::InvalidArgument, message);
}

Json encodeDouble(double number)
{
    // JSON has no NaN or infinity; the database's JSON form spells them as text.
    if (std::isnan(number))
        return Json { { "doubleValue", "NaN" } };
    if (std::isinf(number))
        return Json { { "doubleValue", number > 0 ? "Infinity" : "-Infinity" } };
    return Json { { "doubleValue", number } };
}

// Entries go through encodeValue, so a sentinel at any depth throws. From splitInto only empty
// maps and maps inside arrays arrive here, as it descends into the others itself.
Json encodeMap(const QVariantMap &map)
{
    // An empty map is sent without a "fields" member; decodeValue reads that form back as an empty
    // map.
    if (map.isEmpty())
        return Json { { "mapValue", Json::object() } };
    Json fields = Json::object();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key().isEmpty())
            throw invalid(QStringLiteral("A field name cannot be empty."));
        fields[toStdString(it.key())] = FirestoreCodec::encodeValue(it.value());
    }
    return Json { { "mapValue", Json { { "fields", std::move(fields) } } } };
}

Json encodeList(const QVariantList &list)
{
    if (list.isEmpty())
        return Json { { "arrayValue", Json::object() } };
    Json values = Json::array();
    for (const QVariant &item : list) {
        // encodeValue would refuse the sentinel too, but this check names the array as the cause.
        if (FirestoreFieldValue::isSentinel(item))
            throw invalid(QStringLiteral("A server value cannot be an element of an array."));
        values.push_back(FirestoreCodec::encodeValue(item));
    }
    return Json { { "arrayValue", Json { { "values", std::move(values) } } } };
}

QVariantMap toMap(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QVariantHash>()) {
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    return value.toMap();
}

bool isMap(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<QVariantMap>()
        || value.metaType() == QMetaType::fromType<QVariantHash>();
}

// A transform sits outside the nested fields, so it names its target by the whole path:
// increment(1) on "unread" gives {"fieldPath": "unread", "increment": {"integerValue": "1"}}.
// Every kind but ServerTimestamp is taken as an increment, so a new kind needs its own branch.
Json transformOf(const QString &path, const FirestoreSentinel &sentinel)
{
    Json transform { { "fieldPath", toStdString(path) } };
    if (sentinel.kind == FirestoreSentinel::Kind::ServerTimestamp)
        transform["setToServerValue"] = "REQUEST_TIME";
    else
        transform["increment"] = FirestoreCodec::encodeValue(sentinel.operand);
    return transform;
}

// Here fields is the object of the current level, while out gathers paths and transforms from all
// levels. For {a: {b: 1, t: serverTimestamp()}} the result is a field a holding b, the mask path
// "a.b" and a transform on "a.t".
void splitInto(const QVariantMap &map, const QString &prefix, Json &fields, FirestoreCodec::SplitFields &out)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key().isEmpty())
            throw invalid(QStringLiteral("A field name cannot be empty."));
        // Only the path is quoted, which keeps a dot inside a name from reading as a separator;
        // the JSON key below stays the raw name.
        const QString segment = FirestoreCodec::quoteFieldName(it.key());
        const QString path = prefix.isEmpty() ? segment : prefix + QLatin1Char('.') + segment;
        if (const auto sentinel = sentinelOf(it.value())) {
            out.transforms.push_back(transformOf(path, *sentinel));
            // The sentinel's path stays out of the mask, since a masked path without a value tells
            // the database to delete that field.
            continue;
        }
        if (isMap(it.value())) {
            const QVariantMap inner = toMap(it.value());
            // An empty map has no leaves to carry it, so it falls through and is stored as a leaf
            // under its own path.
            if (!inner.isEmpty()) {
                Json innerFields = Json::object();
                splitInto(inner, path, innerFields, out);
                // A map of server values only: the transforms create it.
                if (!innerFields.empty())
                    fields[toStdString(it.key())]
                        = Json { { "mapValue", Json { { "fields", std::move(innerFields) } } } };
                continue;
            }
        }
        // Lists count as one leaf: the mask names the whole array, not its elements.
        fields[toStdString(it.key())] = FirestoreCodec::encodeValue(it.value());
        out.maskPaths << path;
    }
}

} // namespace

QVariant FirestoreFieldValue::serverTimestamp()
{
    return QVariant::fromValue(FirestoreSentinel { FirestoreSentinel::Kind::ServerTimestamp, {} });
}

QVariant FirestoreFieldValue::increment(qint64 n)
{
    // The operand keeps its type, so this overload is sent as an integerValue and the double one
    // as a doubleValue, even for a whole number such as 1.0.
    return QVariant::fromValue(FirestoreSentinel { FirestoreSentinel::Kind::Increment, QVariant::fromValue(n) });
}

QVariant FirestoreFieldValue::increment(double n)
{
    return QVariant::fromValue(FirestoreSentinel { FirestoreSentinel::Kind::Increment, QVariant::fromValue(n) });
}

bool FirestoreFieldValue::isSentinel(const QVariant &value)
{
    return sentinelOf(value).has_value();
}

bool FirestoreFieldValue::isServerTimestamp(const QVariant &value)
{
    const auto sentinel = sentinelOf(value);
    return sentinel && sentinel->kind == FirestoreSentinel::Kind::ServerTimestamp;
}

Json FirestoreCodec::encodeValue(const QVariant &value)
{
    // Only an invalid QVariant or a nullptr becomes null. A null QString is still a valid variant
    // of type QString and goes out as a stringValue.
    if (!value.isValid() || value.metaType() == QMetaType::fromType<std::nullptr_t>())
        return Json { { "nullValue", nullptr } };
    if (FirestoreFieldValue::isSentinel(value))
        throw invalid(QStringLiteral("A server value can only be a field of a set or merge."));
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return Json { { "stringValue", toStdString(value.toString()) } };
    case QMetaType::Bool:
        return Json { { "booleanValue", value.toBool() } };
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::Char:
        // Integers travel as decimal text because many JSON readers hold numbers as doubles, which
        // lose exactness above 2^53.
        return Json { { "integerValue", std::to_string(value.toLongLong()) } };
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar: {
        const qulonglong number = value.toULongLong();
        // 9223372036854775807 is the largest value that passes; one more would not fit the
        // database's signed integer.
        if (number > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            throw invalid(QStringLiteral("An integer above the 64-bit signed range cannot be stored."));
        return Json { { "integerValue", std::to_string(number) } };
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return encodeDouble(value.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime time = value.toDateTime();
        // An invalid time formats to empty text, so without this check the value sent would be
        // just "Z".
        if (!time.isValid())
            throw invalid(QStringLiteral("An invalid date and time cannot be stored."));
        return Json { { "timestampValue", toStdString(timestampText(time)) } };
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return encodeMap(toMap(value));
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return encodeList(value.toList());
    case QMetaType::QByteArray:
        return Json { { "bytesValue", value.toByteArray().toBase64().toStdString() } };
    default:
        throw invalid(
            QStringLiteral("A value of type %1 cannot be stored.").arg(QString::fromLatin1(value.typeName())));
    }
}

QVariant FirestoreCodec::decodeValue(const Json &value)
{
    // The check for an empty object also guarantees that the iterator below points at a member.
    if (!value.is_object() || value.empty())
        return QVariant::fromValue(nullptr);
    // One member names the kind. (A structured binding on items() would refer to a destroyed proxy.)
    const auto first = value.cbegin();
    const std::string &kind = first.key();
    const Json &inner = first.value();
    if (kind == "stringValue" && inner.is_string())
        return toQString(inner.get<std::string>());
    if (kind == "booleanValue" && inner.is_boolean())
        return inner.get<bool>();
    if (kind == "integerValue") {
        // Text is the form encodeValue writes, but a bare JSON number is accepted as well.
        if (inner.is_string()) {
            if (const auto number = parseIntegerText(toQString(inner.get<std::string>())))
                return QVariant::fromValue<qint64>(*number);
        } else if (const auto number = jsonInteger(inner)) {
            return QVariant::fromValue<qint64>(*number);
        }
        return QVariant::fromValue(nullptr);
    }
    if (kind == "doubleValue") {
        // Text must be handled here because encodeDouble writes NaN and the infinities as strings.
        if (inner.is_string()) {
            if (const auto number = parseRealText(toQString(inner.get<std::string>())))
                return *number;
        } else if (const auto number = jsonNumber(inner)) {
            return *number;
        }
        return QVariant::fromValue(nullptr);
    }
    if (kind == "timestampValue" && inner.is_string()) {
        // Like any other value of the wrong form: null, never an invalid time that cannot be written back.
        const QDateTime time = parseTimestamp(toQString(inner.get<std::string>()));
        return time.isValid() ? QVariant(time) : QVariant::fromValue(nullptr);
    }
    if (kind == "mapValue" && inner.is_object()) {
        const auto fields = inner.find("fields");
        return fields != inner.end() ? decodeFields(*fields) : QVariantMap();
    }
    if (kind == "arrayValue" && inner.is_object()) {
        QVariantList list;
        const auto values = inner.find("values");
        if (values != inner.end() && values->is_array()) {
            // An unreadable element becomes null instead of being dropped, so the other elements
            // keep their positions.
            for (const Json &item : *values)
                list << decodeValue(item);
        }
        return list;
    }
    if (kind == "bytesValue" && inner.is_string())
        return QByteArray::fromBase64(QByteArray::fromStdString(inner.get<std::string>()));
    // The result is an ordinary string, so writing it back stores a stringValue and no longer a
    // reference.
    if (kind == "referenceValue" && inner.is_string())
        return toQString(inner.get<std::string>());
    // A missing coordinate counts as 0.0. The result is a plain map, which encodeValue would write
    // as a mapValue.
    if (kind == "geoPointValue" && inner.is_object()) {
        QVariantMap point;
        point.insert(QStringLiteral("latitude"), jsonNumber(inner.value("latitude", Json(0.0))).value_or(0.0));
        point.insert(QStringLiteral("longitude"), jsonNumber(inner.value("longitude", Json(0.0))).value_or(0.0));
        return point;
    }
    // Also the way out for "nullValue", which has no branch of its own, and for known kinds whose
    // value failed the form check in their condition.
    return QVariant::fromValue(nullptr);
}

QVariantMap FirestoreCodec::decodeFields(const Json &fields)
{
    QVariantMap map;
    if (!fields.is_object())
        return map;
    // A field with an unreadable value keeps its key and holds null, so callers can still tell it
    // from an absent one.
    for (const auto &[key, value] : fields.items())
        map.insert(toQString(key), decodeValue(value));
    return map;
}

QString FirestoreCodec::timestampText(const QDateTime &time)
{
    // The conversion must come before formatting, as the "Z" is simply appended: 10:30 at +01:00
    // has to be written as 09:30.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QDateTime FirestoreCodec::parseTimestamp(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})[Tt](\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d+))?(?:([Zz])|([+-])(\\d{2}):(\\d{2}))$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    // The pattern checks only the number of digits, so month 13 or second 60 gets this far and is
    // refused by the isValid checks.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // Milliseconds: the first three digits of the fraction; finer ones are cut off, never rounded up.
    const int ms = (match.captured(7) + QStringLiteral("000")).left(3).toInt();
    // The zeros appended to the fraction make short ones come out right: ".5" becomes "5000", cut
    // to "500", and no fraction at all gives 0.
    const QTime clock(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), ms);
    if (!date.isValid() || !clock.isValid())
        return {};
    QDateTime time(date, clock, Qt::UTC);
    if (match.hasCaptured(9)) {
        const int offset = (match.captured(10).toInt() * 60 + match.captured(11).toInt()) * 60;
        // A plus offset means the written clock is ahead of UTC, so it is subtracted: 10:00 at
        // +05:30 is 19800 seconds back, 04:30 UTC.
        time = time.addSecs(match.captured(9) == QLatin1String("+") ? -offset : offset);
    }
    // The database holds years 1 to 9999 (UTC): an offset must not carry a time outside them, where it
    // could never be written back.
    if (time.date().year() < 1 || time.date().year() > 9999)
        return {};
    return time;
}

QString FirestoreCodec::quoteFieldName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z_0-9]*$"));
    if (plain.match(name).hasMatch())
        return name;
    QString quoted = name;
    // Backslashes are doubled first; in the other order, the backslash put before each backtick
    // would be doubled too and no longer escape it.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('`'), QLatin1String("\\`"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}

FirestoreCodec::SplitFields FirestoreCodec::splitForWrite(const QVariantMap &fields)
{
    SplitFields out;
    // The top level writes straight into out.fields, while deeper levels fill an object of their
    // own. With sentinels alone, fields and maskPaths stay empty and only transforms has entries.
    splitInto(fields, QString(), out.fields, out);
    return out;
}
