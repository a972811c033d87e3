#pragma once

#include "platform/json/json_fwd.h"

#include <QByteArrayView>
#include <QString>

// Aborts with a line on stderr, so libFuzzer keeps the input that broke a rule.
[[noreturn]] void fuzzFailure(const char *rule, const char *detail = "");
inline void fuzzCheck(bool condition, const char *rule)
{
    if (!condition)
        fuzzFailure(rule);
}

// The readers, by kind of input (readers_fuzz.cpp picks one by the first byte).
void fuzzRecords(const Json &value);
void fuzzReplyRules(const Json &envelope, QByteArrayView body);
void fuzzCloudDocument(const Json &value);
// Text fields the screens take apart: HTML, links, dates.
void fuzzTexts(const QString &text);
