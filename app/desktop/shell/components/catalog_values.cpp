/*
 * Turns loosely typed values of JSON replies into plain integers, flags, maps and text, with a
 * default where a value can't be read. The functions share no state. Judging a reply's status,
 * picking its message and removing HTML tags are left to ReplyRules and ServerText; the remaining
 * conversions are decided here.
 */
#include "catalog_values.h"

#include "app/restapi/replies/reply_rules.h"
#include "app/restapi/replies/server_text.h"
#include "platform/json/json.h"

#include "platform/json/json_values.h"

#include <cmath>

namespace DesktopCatalog {

qint64 asInt(const Json &value, qint64 fallback)
{
    if (const auto integer = jsonInteger(value))
        return *integer;
    if (const auto real = jsonNumber(value)) {
        const double number = *real;
        // The bound stays just below the qint64 limit of about 9.22e18, because converting a
        // double outside that range is undefined. So 1e19 and NaN give the fallback, while -3.7 is
        // cut to -3.
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
            return fallback;
        return qint64(std::trunc(number));
    }
    const QString text = value.is_null() ? QString() : jsonTextForm(value);
    return parseIntegerText(QStringView(text)).value_or(fallback);
}

Json asMap(const Json &value)
{
    return value.is_object() ? value : Json::object();
}

bool asBool(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_null())
        return false;
    const QString text = jsonTextForm(value).trimmed().toLower();
    return text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes");
}

bool isApiOk(const Json &reply)
{
    return ReplyRules::statusCodeOrStatusReads200OrSuccessTrue(reply);
}

QString apiMessage(const Json &reply, const QString &fallback)
{
    return ReplyRules::trimmedMessageOr(reply, fallback);
}

QString cleanCategoryName(const std::optional<QString> &name, const QString &fallback)
{
    if (!name)
        return fallback;
    const QString trimmed = name->trimmed();
    // Compared after trimming, so " NULL " falls back too.
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return fallback;
    return trimmed;
}

QString plainText(const QString &text)
{
    // The phone home's rule, on one line.
    QString plain = ServerText::removeHtmlTags(text);
    plain.replace(QChar::Nbsp, QLatin1Char(' '));
    return plain.simplified();
}

} // namespace DesktopCatalog
