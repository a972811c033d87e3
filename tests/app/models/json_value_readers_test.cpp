/*
 * Pins down the exact results of the JSON value readers, the number and text formatting, the
 * integer and date parsing, and the limits of parseJson. The lenient readers answer unusable input
 * with a default or an absent value; their rows name a reader, which readerTable() looks up, and
 * show() turns its result into text so that one string column fits all result types. The strict
 * JsonRecord readers throw RecordReadError on a wrong type and are tested separately. Similar
 * readers differ on purpose-built edge rows, so changing one reader's rule does not carry over to
 * its neighbours.
 */
#include "app/models/json_value_readers.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "test_registry.h"

#include <QTest>

#include <functional>
#include <map>

namespace {

QString show(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
QString show(qint64 value)
{
    return QString::number(value);
}
// The quotes keep text apart from other results: the text "12" differs from the number 12, and an
// empty text from an absent one.
QString show(const QString &value)
{
    return QLatin1Char('"') + value + QLatin1Char('"');
}
QString show(const Json &value)
{
    return toQString(value.dump());
}
// The overloads above must come before this template. For a built-in type such as qint64,
// show(*value) is looked up only among what is declared at this point.
template <typename T> QString show(const std::optional<T> &value)
{
    return value ? show(*value) : QStringLiteral("absent");
}
// Chosen over the template for optional doubles. The template would call show() with a double,
// which is ambiguous between the bool and qint64 overloads.
QString show(const std::optional<double> &value)
{
    return value ? realTextForm(*value) : QStringLiteral("absent");
}

// Every reader, by name, with its result shown as text so one table covers them all.
const std::map<QString, std::function<QString(const Json &)>> &readerTable()
{
    using namespace JsonValueReaders;
    // Lambdas give every reader the same signature, including accessFormStringValue, whose second
    // argument is fixed here to the fallback text.
    static const std::map<QString, std::function<QString(const Json &)>> table = {
        { "boolValue", [](const Json &v) { return show(boolValue(v)); } },
        { "toBool", [](const Json &v) { return show(toBool(v)); } },
        { "boolFromJson", [](const Json &v) { return show(boolFromJson(v)); } },
        { "asBool", [](const Json &v) { return show(asBool(v)); } },
        { "flagValue", [](const Json &v) { return show(flagValue(v)); } },
        { "readInt", [](const Json &v) { return show(readInt(v)); } },
        { "parseCount", [](const Json &v) { return show(parseCount(v)); } },
        { "readNullableInt", [](const Json &v) { return show(readNullableInt(v)); } },
        { "intValue", [](const Json &v) { return show(intValue(v)); } },
        { "notifyAsInt", [](const Json &v) { return show(notifyAsInt(v)); } },
        { "contentLibraryAsInt", [](const Json &v) { return show(contentLibraryAsInt(v)); } },
        { "paymentToInt", [](const Json &v) { return show(paymentToInt(v)); } },
        { "pdfCount", [](const Json &v) { return show(pdfCount(v)); } },
        { "doubleValue", [](const Json &v) { return show(doubleValue(v)); } },
        { "freeTestStringValue", [](const Json &v) { return show(freeTestStringValue(v)); } },
        { "accessFormStringValue",
            [](const Json &v) { return show(accessFormStringValue(v, QStringLiteral("Submit Details"))); } },
        { "asString", [](const Json &v) { return show(asString(v)); } },
        { "textOrAbsent", [](const Json &v) { return show(textOrAbsent(v)); } },
        { "textOrEmpty", [](const Json &v) { return show(textOrEmpty(v)); } },
        { "mapValue", [](const Json &v) { return show(mapValue(v)); } },
    };
    return table;
}

} // namespace

// A slot with a matching _data slot runs once per row of that table; the slots without one, such
// as realTextHasPointOrExponent(), run once.
class JsonValueReadersTest : public QObject
{
    Q_OBJECT
private slots:
    void readers_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("input"); // JSON text
        QTest::addColumn<QString>("expected");
        // Names each row after its call, such as toBool("YES"), so a failure shows the reader and
        // the input. The values must be streamed in the order in which the columns were added.
        auto row = [](const char *reader, const char *input, const char *expected) {
            QTest::addRow("%s(%s)", reader, input)
                << QString::fromUtf8(reader) << QString::fromUtf8(input) << QString::fromUtf8(expected);
        };
        // boolValue
        for (const char *input : { "2", "-1", "0.5", "true", "\" TRUE \"", "\"Yes\"", "\"1\"" })
            row("boolValue", input, "true");
        // Together with the loop above: a nonzero number is true, even -1 or 0.5, and text is
        // matched after trimming and without regard to case. A list is false even when it has
        // elements.
        for (const char *input : { "0", "0.0", "false", "\"no\"", "\"false\"", "\"0\"", "\"\"", "null", "[1]" })
            row("boolValue", input, "false");
        // toBool
        row("toBool", "2", "false");
        // Here a number must equal one, so 1.0 is true and 2 is false. Text ignores case but is
        // not trimmed, which makes " yes" false.
        row("toBool", "1.0", "true");
        row("toBool", "\" yes\"", "false");
        row("toBool", "\"YES\"", "true");
        row("toBool", "null", "false");
        // boolFromJson
        row("boolFromJson", "\"1 \"", "true");
        // Shares the number rule of toBool, but trims its text: "1 " and " Yes " are both true.
        row("boolFromJson", "2", "false");
        row("boolFromJson", "false", "false");
        row("boolFromJson", "\" Yes \"", "true");
        row("boolFromJson", "null", "false");
        // asBool
        row("asBool", "\"TRUE\"", "false");
        // The strictest text rule of the group: "true" and "1" match exactly, while other case,
        // spaces around the word and "yes" give false.
        row("asBool", "\"yes\"", "false");
        row("asBool", "1", "true");
        row("asBool", "\"1\"", "true");
        row("asBool", "\"true\"", "true");
        row("asBool", "\" true\"", "false");
        // flag rule
        row("flagValue", "\"True\"", "true");
        // Ignores case, as "True" shows, but does not know "yes" and does not trim, so " 1" is
        // false.
        row("flagValue", "\"yes\"", "false");
        row("flagValue", "1.0", "true");
        row("flagValue", "\" 1\"", "false");
        row("flagValue", "null", "false");
        // readInt / parseCount share results
        for (const char *reader : { "readInt", "parseCount" }) {
            // These two readers have no absent result: null, unreadable text, booleans and lists
            // all come out as 0, the same as a real zero.
            for (const char *input : { "null", "\"\"", "\"abc\"", "\"12.5\"", "true", "[]" })
                row(reader, input, "0");
            row(reader, "\" 42 \"", "42");
            row(reader, "\"-7\"", "-7");
            // Reals are cut towards zero, so 7.9 gives 7 and -2.9 gives -2, not -3.
            row(reader, "7.9", "7");
            row(reader, "-2.9", "-2");
            // Hexadecimal text is accepted: 0x1F is 1 * 16 + 15 = 31.
            row(reader, "\"0x1F\"", "31");
            row(reader, "12", "12");
            // Too large a value is handled by type: as text it is unreadable and gives 0, but as a
            // real it is clamped to the largest qint64.
            row(reader, "\"99999999999999999999\"", "0");
            row(reader, "1e300", "9223372036854775807");
        }
        // readNullableInt
        row("readNullableInt", "\"\"", "absent");
        // Blank or unreadable text is absent here, where readInt gives 0, so callers can tell "no
        // value" from zero.
        row("readNullableInt", "\"   \"", "absent");
        row("readNullableInt", "\"x\"", "absent");
        row("readNullableInt", "3.7", "3");
        row("readNullableInt", "null", "absent");
        row("readNullableInt", "\" 5 \"", "5");
        // intValue
        row("intValue", "null", "absent");
        row("intValue", "\"x\"", "absent");
        row("intValue", "-3.7", "-3");
        row("intValue", "\"+8\"", "8");
        // notification asInt
        row("notifyAsInt", "3.0", "absent");
        // Whole-number text is read, yet the real 3.0 in the row above is absent although it has
        // no fraction.
        row("notifyAsInt", "\"15\"", "15");
        row("notifyAsInt", "null", "absent");
        row("notifyAsInt", "4", "4");
        // content library asInt
        row("contentLibraryAsInt", "null", "0");
        // Refuses reals as notifyAsInt does, but answers 0 instead of absent.
        row("contentLibraryAsInt", "4.0", "0");
        row("contentLibraryAsInt", "\"8\"", "8");
        row("contentLibraryAsInt", "9", "9");
        // payment toInt
        row("paymentToInt", "2.5", "3");
        // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The other integer readers
        // cut the fraction off.
        row("paymentToInt", "-2.5", "-3");
        // Text is read as a real and then rounded: 19.49 gives 19 and 19.5 gives 20.
        row("paymentToInt", "\"19.49\"", "19");
        row("paymentToInt", "\"19.5\"", "20");
        row("paymentToInt", "\"abc\"", "0");
        row("paymentToInt", "null", "0");
        // Infinity has no integer to round to and gives 0.
        row("paymentToInt", "\"Infinity\"", "0");
        // A missing leading digit and an exponent are both allowed: .5e1 is 0.5 * 10 = 5.
        row("paymentToInt", "\" .5e1 \"", "5");
        row("paymentToInt", "1500", "1500");
        // count rule (input is the package record)
        row("pdfCount", "{\"total_pdf\":null,\"total_assign_pdf\":\"4\"}", "4");
        row("pdfCount", "{}", "0");
        // The assigned count is used only when total_pdf is null or missing. A given 0 stands, so
        // the 9 is ignored.
        row("pdfCount", "{\"total_pdf\":0,\"total_assign_pdf\":9}", "0");
        // An unusable total_pdf, whether the real 2.0 here or the text "x" below, gives 0.
        row("pdfCount", "{\"total_pdf\":2.0}", "0");
        row("pdfCount", "{\"total_assign_pdf\":6}", "6");
        row("pdfCount", "{\"total_pdf\":\"x\"}", "0");
        // doubleValue
        row("doubleValue", "null", "absent");
        row("doubleValue", "3", "3.0");
        row("doubleValue", "\"2.25\"", "2.25");
        // Digits may be missing after the point, but a lone "." has none at all and is absent.
        row("doubleValue", "\"1.\"", "1.0");
        row("doubleValue", "\".\"", "absent");
        // Only the full spelling counts as infinity; "inf" below is absent.
        row("doubleValue", "\"-Infinity\"", "-Infinity");
        row("doubleValue", "\"1e\"", "absent");
        row("doubleValue", "\"inf\"", "absent");
        row("doubleValue", "\"x\"", "absent");
        // free-test stringValue
        row("freeTestStringValue", "\"NULL\"", "absent");
        // The word "NULL" sent as text counts as absent, but an empty text is kept as a value.
        row("freeTestStringValue", "\"\"", "\"\"");
        row("freeTestStringValue", "12", "\"12\"");
        row("freeTestStringValue", "3.0", "\"3.0\"");
        row("freeTestStringValue", "null", "absent");
        // access-form stringValue with the fallback "Submit Details"
        row("accessFormStringValue", "null", "\"Submit Details\"");
        // An empty text falls back just as null does, whereas the number 0 is a value and becomes
        // "0".
        row("accessFormStringValue", "\"\"", "\"Submit Details\"");
        row("accessFormStringValue", "0", "\"0\"");
        row("accessFormStringValue", "\"Go\"", "\"Go\"");
        // texts
        row("asString", "null", "\"\"");
        row("asString", "false", "\"false\"");
        row("asString", "0.1", "\"0.1\"");
        row("textOrAbsent", "null", "absent");
        row("textOrAbsent", "7", "\"7\"");
        row("textOrEmpty", "null", "\"\"");
        row("textOrEmpty", "\"ab\"", "\"ab\"");
        // mapValue
        row("mapValue", "null", "{}");
        row("mapValue", "[1,2]", "{}");
        row("mapValue", "\"x\"", "{}");
        // The keys must keep their input order, b before a; a Json type that sorts its keys would
        // break this row.
        row("mapValue", "{\"b\":1,\"a\":2}", "{\"b\":1,\"a\":2}");
    }
    void readers()
    {
        QFETCH(QString, reader);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const Json value = Json::parse(input.toStdString());
        // at() throws for a name that is not in the table, so a mistyped reader name cannot pass
        // unnoticed.
        QCOMPARE(readerTable().at(reader)(value), expected);
    }

    void textForm_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("real integral") << "3.0"
                                       << "3.0";
        // All 17 digits are needed to tell this double from 0.3; a shorter form would read back as
        // another value.
        QTest::newRow("real shortest") << "0.30000000000000004"
                                       << "0.30000000000000004";
        QTest::newRow("real exponent") << "1e300"
                                       << "1e+300";
        QTest::newRow("negative zero") << "-0.0"
                                       << "-0.0";
        QTest::newRow("integer") << "-42"
                                 << "-42";
        // 2^64 - 1 does not fit a signed 64-bit integer, so it is shown as a real, rounded to the
        // nearest double.
        QTest::newRow("huge unsigned is real") << "18446744073709551615"
                                               << "1.8446744073709552e+19";
        QTest::newRow("bool") << "true"
                              << "true";
        QTest::newRow("null") << "null"
                              << "null";
        // A text comes back without quotes and with its escape decoded, while the list and object
        // rows below stay compact JSON.
        QTest::newRow("text") << "\"\\u0ba4 x\""
                              << "\u0ba4 x";
        QTest::newRow("list") << "[1,\"a\"]"
                              << "[1,\"a\"]";
        QTest::newRow("object") << "{\"k\":null}"
                                << "{\"k\":null}";
    }
    void textForm()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(jsonTextForm(Json::parse(input.toStdString())), expected);
    }

    // Calls realTextForm directly because JSON has no literal for NaN or infinity. A whole value
    // keeps ".0", so 100.0 cannot be mistaken for an integer.
    void realTextHasPointOrExponent()
    {
        QCOMPARE(realTextForm(100.0), QStringLiteral("100.0"));
        QCOMPARE(realTextForm(2.5e-8), QStringLiteral("2.5e-08"));
        QCOMPARE(realTextForm(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("NaN"));
        QCOMPARE(realTextForm(-std::numeric_limits<double>::infinity()), QStringLiteral("-Infinity"));
    }

    void integerText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "12"
                               << "12";
        QTest::newRow("spaces") << " \t12\n"
                                << "12";
        QTest::newRow("plus") << "+3"
                              << "3";
        QTest::newRow("hex") << "0xff"
                             << "255";
        QTest::newRow("negative hex") << "-0x10"
                                      << "-16";
        // The smallest qint64 needs care: its magnitude, 9223372036854775808, has no positive
        // counterpart, as the overflow row shows. Parsing the digits as a positive qint64 and
        // negating afterwards would lose it.
        QTest::newRow("min") << "-9223372036854775808"
                             << "-9223372036854775808";
        QTest::newRow("overflow") << "9223372036854775808"
                                  << "none";
        QTest::newRow("double sign") << "--1"
                                     << "none";
        QTest::newRow("hex without digits") << "0x"
                                            << "none";
        QTest::newRow("inner space") << "1 2"
                                     << "none";
        QTest::newRow("real") << "1.0"
                              << "none";
        QTest::newRow("empty") << ""
                               << "none";
        // U+0661 is a digit in Unicode, but only ASCII digits may count, so a general digit test
        // would be too wide here.
        QTest::newRow("arabic digits") << "\u0661"
                                       << "none";
    }
    void integerText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        auto parsed = parseIntegerText(text);
        QCOMPARE(parsed ? QString::number(*parsed) : QStringLiteral("none"), expected);
    }

    void localDateTimeValue_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("utc"); // the time read, in UTC; empty when absent
        QTest::newRow("iso with zone") << "\"2026-03-01T09:30:00Z\"" << "2026-03-01T09:30:00Z";
        // The offset is applied: 09:30 at +05:30 is 04:00 UTC.
        QTest::newRow("space for T, trimmed") << "\" 2026-03-01 09:30:00+05:30 \"" << "2026-03-01T04:00:00Z";
        QTest::newRow("milliseconds") << "\"2026-03-01T09:30:00.250Z\"" << "2026-03-01T09:30:00.250Z";
        QTest::newRow("null") << "null" << "";
        QTest::newRow("not a date") << "\"soon\"" << "";
        // A number is not taken for a date, even when its digits look like one.
        QTest::newRow("a number") << "20260301" << "";
    }
    void localDateTimeValue()
    {
        QFETCH(QString, json);
        QFETCH(QString, utc);
        const std::optional<QDateTime> read = JsonValueReaders::localDateTimeValue(Json::parse(json.toStdString()));
        // Comparing in UTC keeps the result independent of the machine's time zone. ISODateWithMs
        // always prints milliseconds, so ".000" is removed to match the rows without a fraction;
        // ".250" stays.
        QCOMPARE(read ? read->toUTC().toString(Qt::ISODateWithMs).replace(QStringLiteral(".000"), QString()) : QString(),
            utc);
        // The comparison above converts to UTC and so cannot show which time spec the reader
        // returned; this checks that it is local time.
        if (read)
            QCOMPARE(read->timeSpec(), Qt::LocalTime);
    }

    void strictReadersAcceptTypeOrNull()
    {
        const Json record = Json::parse(R"({"s":"a","i":3,"b":true,"d":1.5,"l":[{"x":1}],"o":{},"n":null})");
        QCOMPARE(JsonRecord::getString(record, "s"), std::optional<QString>(QStringLiteral("a")));
        QCOMPARE(JsonRecord::getInt(record, "i"), std::optional<qint64>(3));
        QCOMPARE(JsonRecord::getBool(record, "b"), std::optional<bool>(true));
        QCOMPARE(JsonRecord::getDouble(record, "d"), std::optional<double>(1.5));
        // getNumber accepts the integer 3 and widens it to 3.0; getDouble refuses an integer, as
        // the "integer in real field" row shows.
        QCOMPARE(JsonRecord::getNumber(record, "i"), std::optional<double>(3.0));
        QVERIFY(JsonRecord::getObjectList(record, "l")->size() == 1);
        QVERIFY(JsonRecord::getObject(record, "o")->is_object());
        QVERIFY(!JsonRecord::getString(record, "n"));
        QVERIFY(!JsonRecord::getInt(record, "missing"));
        QVERIFY(!JsonRecord::getObjectList(record, "n"));
        // Names are tried in order and a null counts as not present: "n" is null, "missing" does
        // not exist, so "i" gives 3.
        QVERIFY(JsonRecord::firstPresent(record, { "n", "missing", "i" }) == Json(3));
    }

    void strictReadersRefuseOtherTypes_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("value");
        QTest::newRow("number in text field") << "string"
                                              << "12";
        QTest::newRow("numeric text in integer field") << "int"
                                                       << "\"12\"";
        // The JSON type decides, not the value: 1.0 is refused although it equals a whole number.
        QTest::newRow("real in integer field") << "int"
                                               << "1.0";
        QTest::newRow("huge unsigned in integer field") << "int"
                                                        << "18446744073709551615";
        QTest::newRow("integer in bool field") << "bool"
                                               << "1";
        QTest::newRow("integer in real field") << "double"
                                               << "1";
        QTest::newRow("object in list field") << "list"
                                              << "{}";
        // The first element is a valid object, yet the one text element refuses the whole list.
        QTest::newRow("text element in object list") << "objectList"
                                                     << "[{}, \"a\"]";
        QTest::newRow("list in object field") << "object"
                                              << "[]";
    }
    void strictReadersRefuseOtherTypes()
    {
        QFETCH(QString, reader);
        QFETCH(QString, value);
        Json record = Json::object();
        record["k"] = Json::parse(value.toStdString());
        // The lambdas hold record by reference, so it must be filled before a call and outlive the
        // map. The keys are the reader names used in the rows.
        const std::map<QString, std::function<void()>> calls = {
            { "string", [&] { JsonRecord::getString(record, "k"); } },
            { "int", [&] { JsonRecord::getInt(record, "k"); } },
            { "bool", [&] { JsonRecord::getBool(record, "k"); } },
            { "double", [&] { JsonRecord::getDouble(record, "k"); } },
            { "list", [&] { JsonRecord::getList(record, "k"); } },
            { "objectList", [&] { JsonRecord::getObjectList(record, "k"); } },
            { "object", [&] { JsonRecord::getObject(record, "k"); } },
        };
        QVERIFY_THROWS_EXCEPTION(RecordReadError, calls.at(reader)());
        // The macro above swallows the exception, so the call is repeated to look at its message,
        // which has to name the field "k".
        try {
            calls.at(reader)();
        } catch (const RecordReadError &error) {
            QVERIFY(QString::fromUtf8(error.what()).contains(QLatin1String("\"k")));
        }
    }

    void strictReadersNeedAnObject()
    {
        QVERIFY_THROWS_EXCEPTION(RecordReadError, JsonRecord::getString(Json::array(), "k"));
        // field() is the mild counterpart: on something that is not an object it gives null where
        // getString throws.
        QVERIFY(JsonRecord::field(Json::array(), "k").is_null());
    }

    void parseRefusesHostileShapes()
    {
        QVERIFY(parseJson("{\"a\":[1,2,{\"b\":\"x\"}]}"));
        QVERIFY(!parseJson("{\"a\":"));
        // The byte 0xFF cannot occur in UTF-8, so the text is refused although its quotes match.
        QVERIFY(!parseJson("\"\xff\""));
        QVERIFY(!parseJson(QByteArray(100000, '[')));
        // Builds {"0":0,"1":0,...} with 20001 different keys. The text is well-formed and flat, so
        // only its number of entries can cause the refusal.
        QByteArray wide = "{";
        for (int i = 0; i < 20001; ++i)
            wide += (i ? ",\"" : "\"") + QByteArray::number(i) + "\":0";
        wide += "}";
        QVERIFY(!parseJson(wide));
        // Brackets inside strings do not count towards the depth.
        QVERIFY(parseJson("[\"" + QByteArray(1000, '[') + "\"]"));
    }
};

KESTOVAR_TEST(JsonValueReadersTest)
#include "json_value_readers_test.moc"
