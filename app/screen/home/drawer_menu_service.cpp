#include "app/screen/home/drawer_menu_service.h"

#include "app/restapi/replies/reply_rules.h"
#include "app/theme/phone_palette.h"
#include "platform/json/json.h"

#include <QHash>
#include <QRegularExpression>

namespace {


QString textOf(const Json &record, const char *key, bool *present = nullptr)
{
    const auto found = record.find(key);
    const bool has = found != record.end() && !found->is_null();
    if (present)
        *present = has;
    if (!has)
        return {};
    if (found->is_string())
        return QString::fromStdString(found->get<std::string>());
    return QString::fromStdString(found->dump());
}

} // namespace

const QString DrawerMenuService::offlineBatchUrl = QStringLiteral("https://kestovar.example/offline-batch");
const QString DrawerMenuService::storePageUrl = QStringLiteral("https://kestovar.example/app");

DrawerMenuService::MenuItem DrawerMenuService::MenuItem::fromJson(const Json &record)
{
    MenuItem item;
    const QString section = textOf(record, "section");
    item.section = (section == QLatin1String("learning") || section == QLatin1String("account"))
        ? section
        : QStringLiteral("help");
    bool hasIcon = false;
    const QString icon = textOf(record, "icon_key", &hasIcon);
    item.icon = _iconFromKey(hasIcon ? std::optional<QString>(icon) : std::nullopt);
    item.title = textOf(record, "title");
    bool hasColour = false;
    const QString colour = textOf(record, "color_hex", &hasColour);
    item.color = _colorFromHex(hasColour ? std::optional<QString>(colour) : std::nullopt);
    bool hasAction = false;
    const QString action = textOf(record, "action_key", &hasAction);
    item.actionKey = hasAction ? action : QStringLiteral("url");
    bool hasTarget = false;
    const QString target = textOf(record, "target_url", &hasTarget);
    if (hasTarget)
        item.targetUrl = target;
    return item;
}

QList<DrawerMenuService::MenuItem> DrawerMenuService::builtInMenu()
{
    const auto item = [](const char *section, IconName icon, const char *title, quint32 colour, const char *action,
                          std::optional<QString> target) {
        return MenuItem { QString::fromLatin1(section), icon, QString::fromUtf8(title), QColor::fromRgba(colour),
            QString::fromLatin1(action), std::move(target) };
    };
    return {
        item("learning", IconName::school, "Offline Batch", 0xFF4A90D9, "offline", offlineBatchUrl),
        item("account", IconName::person, "Profile", 0xFF9B59B6, "profile", std::nullopt),
        item("help", IconName::info, "About Us", 0xFF1ABC9C, "about", std::nullopt),
        item("help", IconName::description, "Terms & Conditions", 0xFFE67E22, "terms", std::nullopt),
        item("help", IconName::locationCity, "Branches & Contact", 0xFF3B82F6, "contact", std::nullopt),
        item("help", IconName::share, "Share App", 0xFF27AE60, "share", storePageUrl),
    };
}

QList<DrawerMenuService::MenuItem> DrawerMenuService::entriesOf(const Json &reply)
{
    QList<MenuItem> items;
    if (!reply.is_object())
        return items;
    if (!ReplyRules::statusCodeIs200(reply))
        return items;
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_array())
        return items;
    for (const Json &record : *data) {
        if (!record.is_object())
            continue;
        MenuItem item = MenuItem::fromJson(record);
        if (item.title.trimmed().isEmpty())
            continue;
        items.append(std::move(item));
    }
    return items;
}

QColor DrawerMenuService::_colorFromHex(const std::optional<QString> &hex)
{
    QString digits = hex.value_or(QString());
    digits.remove(QLatin1Char('#'));
    digits = digits.trimmed();
    bool ok = false;
    const uint rgb = digits.size() == 6 ? digits.toUInt(&ok, 16) : 0;
    // toUInt accepts a sign or blanks inside; six hex digits exactly are what counts.
    static const QRegularExpression sixHex(QStringLiteral("^[0-9a-fA-F]{6}$"));
    if (!ok || !sixHex.match(digits).hasMatch())
        return PhonePalette::brand;
    return QColor::fromRgba(0xFF000000u | rgb);
}

IconName DrawerMenuService::_iconFromKey(const std::optional<QString> &key)
{
    static const QHash<QString, IconName> icons {
        { QStringLiteral("school"), IconName::school },
        { QStringLiteral("person"), IconName::person },
        { QStringLiteral("info"), IconName::info },
        { QStringLiteral("description"), IconName::description },
        { QStringLiteral("location_city"), IconName::locationCity },
        { QStringLiteral("share"), IconName::share },
        { QStringLiteral("community"), IconName::group },
        { QStringLiteral("chat"), IconName::supportAgent },
        { QStringLiteral("help"), IconName::help },
    };
    if (!key)
        return IconName::link;
    return icons.value(*key, IconName::link);
}
