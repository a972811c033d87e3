// Feeds outside bytes to every reader of the app: the reply → envelope step, the JSON parser and the
// value readers, the named reply rules, the record readers with the phone screens' rules on what they
// read, and the cloud document decoder with the chat records.
// Input layout: one selector byte, then the payload. For replies the payload is
// "<status byte 1><status byte 2><reason>\n<content type>\n<body>"; for the others JSON text (or,
// for selector 2, plain text).
#include "fuzz_support.h"

#include "app/models/json_value_readers.h"
#include "app/restapi/api_client.h"
#include "app/restapi/api_url.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <sanitizer/common_interface_defs.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

// Defined outside the unnamed namespace because the other fuzz sources link to it. It must not
// return: callers carry on as if the rule holds.
void fuzzFailure(const char *rule, const char *detail)
{
    // Through the sanitizers' report channel: runs close stderr (-close_fd_mask) against debug lines.
    const std::string line = std::string("fuzz rule broken: ") + rule + " " + detail;
    __sanitizer_report_error_summary(line.c_str());
    std::abort();
}

namespace {

// All failures here share one text, so the stack trace is what tells them apart.
void check(bool condition)
{
    if (!condition)
        fuzzFailure("value reader");
}

// Nothing is caught here, so these readers have to take any JSON type without throwing. Most
// results are dropped; the two promises checked are that parseCount agrees with readInt and that
// mapValue gives an object even for a value that is none.
void readEveryWay(const Json &value)
{
    using namespace JsonValueReaders;
    boolValue(value);
    toBool(value);
    boolFromJson(value);
    asBool(value);
    flagValue(value);
    readInt(value);
    check(parseCount(value) == readInt(value));
    readNullableInt(value);
    intValue(value);
    notifyAsInt(value);
    contentLibraryAsInt(value);
    paymentToInt(value);
    pdfCount(value);
    doubleValue(value);
    freeTestStringValue(value);
    accessFormStringValue(value, QStringLiteral("fallback"));
    asString(value);
    textOrAbsent(value);
    textOrEmpty(value);
    check(mapValue(value).is_object());
    jsonTextForm(value);
}

void readRecord(const Json &record)
{
    // Elements of an array can be plain values, which have no named members.
    if (!record.is_object())
        return;
    for (const auto &member : record.items()) {
        readEveryWay(member.value());
        const std::string key = member.key();
        // Each getter has its own try, so a refusal by one does not skip the rest. All four run on
        // every member, whatever its type.
        try {
            JsonRecord::getString(record, key);
        } catch (const RecordReadError &) { }
        try {
            JsonRecord::getInt(record, key);
        } catch (const RecordReadError &) { }
        try {
            JsonRecord::getObjectList(record, key);
        } catch (const RecordReadError &) { }
        try {
            JsonRecord::getDouble(record, key);
        } catch (const RecordReadError &) { }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Without this, data[0] would be read out of bounds and size - 1 would wrap round to a huge
    // length.
    if (size < 1)
        return 0;
    const std::string_view input(reinterpret_cast<const char *>(data) + 1, size - 1);
    const QByteArrayView bytes(input.data(), static_cast<qsizetype>(input.size()));
    // The remainder lets any byte select a case: 48, the character 0, gives 6.
    switch (data[0] % 7) {
    case 0: {
        if (bytes.size() < 2)
            return 0;
        // Gives a status from 100 to 599: bytes 0x01 0x2C make 300, so 400. The casts matter
        // because a signed char could make the remainder negative.
        const int status = 100 + (static_cast<uint8_t>(bytes[0]) << 8 | static_cast<uint8_t>(bytes[1])) % 500;
        const QByteArrayView rest = bytes.sliced(2);
        const qsizetype first = rest.indexOf('\n');
        // Missing line breaks shift nothing out of the body. With none, all of rest is the body;
        // "OK\n{}" gives the reason OK, no content type and the body {}.
        const QByteArrayView reason = first < 0 ? QByteArrayView() : rest.first(first);
        const QByteArrayView afterReason = first < 0 ? rest : rest.sliced(first + 1);
        const qsizetype second = afterReason.indexOf('\n');
        const QByteArrayView contentType = second < 0 ? QByteArrayView() : afterReason.first(second);
        const QByteArrayView body = second < 0 ? afterReason : afterReason.sliced(second + 1);
        const auto result = ApiClient::envelopeFromReply(status, reason, contentType, body);
        check(result.envelope.is_object());
        // Outside 200 to 299 the envelope has to carry a text message, even when the body had
        // none.
        if (status < 200 || status > 299)
            check(JsonRecord::field(result.envelope, "message").is_string());
        ApiClient::isTerminalSessionPayload(result.envelope);
        dumpJson(result.envelope);
        // No body is passed: this envelope is built from status, reason and content type too, so
        // it need not equal the decoded bytes.
        fuzzReplyRules(result.envelope, QByteArrayView());
        break;
    }
    case 1: {
        if (auto value = parseJson(bytes)) {
            readEveryWay(*value);
            readRecord(*value);
            // Goes one level deep: arrays inside arrays are not opened.
            if (value->is_array()) {
                for (const Json &element : *value)
                    readRecord(element);
            }
        }
        break;
    }
    case 2: {
        const QString text = QString::fromUtf8(bytes);
        parseIntegerText(text);
        parseRealText(text);
        ApiClient::_sanitizeForLog(text);
        ApiClient::_cleanMessage(QString(), 499, QString(), text);
        ApiUrl::resolveMediaUrl(text);
        ApiUrl::contentLibrary(text);
        fuzzTexts(text);
        break;
    }
    case 3:
        pdfResponseError(200, bytes);
        break;
    case 4:
        if (auto value = parseJson(bytes))
            fuzzRecords(*value);
        break;
    case 5:
        // Bytes that are not JSON are kept here, unlike in cases 1, 4 and 6. They go in with a
        // null envelope, so the byte checks also see broken bodies.
        fuzzReplyRules(parseJson(bytes).value_or(Json()), bytes);
        break;
    case 6:
        if (auto value = parseJson(bytes))
            fuzzCloudDocument(*value);
        break;
    }
    return 0;
}
