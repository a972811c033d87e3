#include "app/screen/home/dashborad_rules.h"

#include "platform/json/json.h"

#include <QRegularExpression>
#include <QVariant>

#include <algorithm>
#include <limits>

namespace {

QString jsonAsText(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return {};
    return QString::fromStdString(value.dump());
}

// A count held in int: one beyond its range is as large (or as small) as int goes, never its low bits.
int clamped(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A whole number in text ("3", "-2"); nothing for "3.5", "2.0" or words.
std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return clamped(value);
}

} // namespace

namespace DashboradRules {

std::optional<QString> liveChatDocumentId(const std::optional<Profile> &profile)
{
    if (!profile)
        return std::nullopt;
    QString identity = profile->mobile.value_or(QString()).trimmed();
    if (identity.isEmpty())
        identity = profile->email.value_or(QString()).trimmed();
    if (identity.isEmpty())
        return std::nullopt;
    static const QRegularExpression outside(QStringLiteral("[^a-zA-Z0-9_@.-]"));
    identity.replace(outside, QStringLiteral("_"));
    return QStringLiteral("user_") + identity;
}

int liveChatFigure(const std::optional<Json> &field)
{
    if (!field)
        return 0;
    if (field->is_number_unsigned())
        return clamped(qint64(std::min<quint64>(field->get<quint64>(), std::numeric_limits<qint64>::max())));
    if (field->is_number_integer())
        return clamped(field->get<qint64>());
    if (field->is_string())
        return wholeNumber(QString::fromStdString(field->get<std::string>())).value_or(0);
    return 0;
}

int summaryFigure(const std::optional<Json> &summary, const char *key)
{
    if (!summary || !summary->is_object() || !summary->contains(key))
        return 0;
    return wholeNumber(jsonAsText(summary->at(key))).value_or(0);
}

QString chatBadgeText(int total)
{
    if (total < 1)
        return {};
    return total >= 10 ? QStringLiteral("9+") : QString::number(total);
}

std::optional<Json> cloudFieldJson(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return Json(value.toLongLong());
    case QMetaType::Double:
        return Json(value.toDouble());
    case QMetaType::QString:
        return Json(value.toString().toStdString());
    default:
        return std::nullopt;
    }
}

} // namespace DashboradRules
