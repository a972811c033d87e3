#pragma once

#include "app/models/home/home_model.h"
#include "app/models/purchase/purchasesmodel.h"
#include "app/widget/kit/stand_in_base.h"

#include <QMargins>
#include <QWidget>

#include <optional>

// Stand-ins for pages and components built by their own issues: each is a small card that says what
// it is and what it was given, so the shell's routing can be seen and checked until it lands.
class DesktopPageStandIn : public StandInBase
{
    Q_OBJECT
public:
    // A page centres a card of at most 560 px; an embedded stand-in (a card inside a page) fills its width.
    DesktopPageStandIn(
        const QString &name, const QString &description, QWidget *parent = nullptr, bool embedded = false);
};

// The desktop detail screen of a test series, pushed over the shell.
class DesktopTestDetailScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopTestDetailScreen(
        qint64 testPackageId, const std::optional<TestPackageList> &package = std::nullopt, QWidget *parent = nullptr);
    const qint64 testPackageId;
    const bool hasPackageRow;
};
