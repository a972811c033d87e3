/*
 * Checks records through tables of test rows. A row carries a record name, input JSON text and
 * expected text; the name picks a function from the caller's map, and the JSON it returns is
 * compared with the expectation. The two verify functions fetch columns by the names that
 * addRecordColumns declares, so a data function must call it before it adds rows.
 */
#include "record_table_support.h"

#include "platform/json/json_values.h"

#include <QTest>

void addRecordColumns()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
}

void addRecordRow(const char *name, const char *record, const char *input, const char *expected)
{
    QTest::newRow(name) << QString::fromUtf8(record) << QString::fromUtf8(input) << QString::fromUtf8(expected);
}

namespace {

const RecordView *viewFor(const RecordViews &views, const QString &record)
{
    auto it = views.find(record);
    return it == views.end() ? nullptr : &it->second;
}

} // namespace

void verifyReadRow(const RecordViews &views)
{
    QFETCH(QString, record);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const RecordView *view = viewFor(views, record);
    QVERIFY2(view, qPrintable(QStringLiteral("no view for ") + record));
    // Parsed outside the throw check, so broken JSON text in a row is not mistaken for a record
    // that refused its input.
    const Json json = Json::parse(input.toStdString());
    if (expected == QLatin1String("fails")) {
        QVERIFY_THROWS_EXCEPTION(RecordReadError, (*view)(json));
        return;
    }
    const Json want = Json::parse(expected.toStdString());
    const Json got = (*view)(json);
    // Walks the expected keys only: extra keys in the view are ignored, and an expected {} passes
    // for whatever object the view returns.
    for (const auto &[key, value] : want.items()) {
        QVERIFY2(got.contains(key), key.c_str());
        // Compared as text: 3 and 3.0, or 0 and false, must stay apart.
        const std::string message = key + ": got " + got.at(key).dump() + ", expected " + value.dump();
        QVERIFY2(got.at(key).dump() == value.dump(), message.c_str());
    }
}

void verifyWriteRow(const RecordViews &views)
{
    QFETCH(QString, record);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const RecordView *view = viewFor(views, record);
    QVERIFY2(view, qPrintable(QStringLiteral("no view for ") + record));
    QCOMPARE(toQString((*view)(Json::parse(input.toStdString())).dump()), expected);
}

Json optionalJson(const std::optional<QString> &value)
{
    return value ? Json(value->toStdString()) : Json();
}

Json optionalJson(const std::optional<qint64> &value)
{
    // qint64 is long long, which is a distinct type from std::int64_t where that is long; the cast
    // fixes which integer type Json is given.
    return value ? Json(static_cast<std::int64_t>(*value)) : Json();
}

Json optionalJson(const std::optional<bool> &value)
{
    return value ? Json(*value) : Json();
}
