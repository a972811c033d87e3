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

// The reviews of a course or test series, pushed over the shell.
class DesktopReviewsScreen : public DesktopPageStandIn
{
    Q_OBJECT
public:
    DesktopReviewsScreen(qint64 referenceId, const QString &type, const QString &title, QWidget *parent = nullptr);
};

// The doubt thread of a course, pushed over the shell.
class DesktopDoubtThreadScreen : public DesktopPageStandIn
{
    Q_OBJECT
public:
    DesktopDoubtThreadScreen(
        qint64 referenceId, const QString &doubtType, const QString &contextTitle, QWidget *parent = nullptr);
};

// The live classes of a package, embedded in its course screen; takes no space until it lands.
class DesktopLiveClassesPanel : public QWidget
{
    Q_OBJECT
public:
    DesktopLiveClassesPanel(
        const QMargins &insets, const QString &packageType, qint64 packageId, QWidget *parent = nullptr);
};
