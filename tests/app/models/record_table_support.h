#pragma once

#include "platform/json/json.h"

#include <QString>

#include <functional>
#include <map>

// Record tables: each record is seen through a function from its input JSON to a JSON view of what it
// kept (its writer, or the test's own view where the record has none).
using RecordView = std::function<Json(const Json &)>;
using RecordViews = std::map<QString, RecordView>;

// Columns record, input (JSON text), expected (JSON text, or "fails" for a RecordReadError).
void addRecordColumns();
void addRecordRow(const char *name, const char *record, const char *input, const char *expected);

// Reading rows: every key of the expected object must equal the same key of the view.
void verifyReadRow(const RecordViews &views);
// Writer rows: the view dumped must equal the expected text byte for byte.
void verifyWriteRow(const RecordViews &views);

// Fields of records without a writer, as JSON (none as null).
Json optionalJson(const std::optional<QString> &value);
Json optionalJson(const std::optional<qint64> &value);
Json optionalJson(const std::optional<bool> &value);
