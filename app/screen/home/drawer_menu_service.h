#pragma once

#include "app/widget/kit/kit_icon.h"
#include "platform/json/json_fwd.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// The drawer's menu: entries from the backend, or the built-in menu while they load or when the
// backend has none.
class DrawerMenuService
{
public:
    static constexpr std::chrono::seconds cacheLifetime { 900 };

    struct MenuItem {
        QString section; // "learning", "account" or "help"
        IconName icon = IconName::link;
        QString title;
        QColor color;
        QString actionKey;
        std::optional<QString> targetUrl;

        // One record of the menu reply; every value is read as text whatever its JSON type.
        static MenuItem fromJson(const Json &record);
    };

    // The academy's pages the built-in menu and the actions fall back to (deployment settings).
    static const QString offlineBatchUrl;
    static const QString storePageUrl;

    static QList<MenuItem> builtInMenu();
    // The backend's entries (cached 900 s, sent without a token); empty on any failure. It goes over the
    // network, so it is defined with the drawer page; everything else here reads without it.
    static QCoro::Task<QList<MenuItem>> fetch();
    // The entries of a menu reply: none unless status_code is 200 and data a list; maps only;
    // blank titles dropped.
    static QList<MenuItem> entriesOf(const Json &reply);
    // "#1abc9c" gives #1ABC9C; anything but six hex digits after removing "#" and blanks gives #2E3B8D.
    static QColor _colorFromHex(const std::optional<QString> &hex);
    static IconName _iconFromKey(const std::optional<QString> &key);
};
