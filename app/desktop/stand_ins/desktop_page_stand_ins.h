#pragma once

#include "app/models/home/home_model.h"
#include "app/models/purchase/purchasesmodel.h"
#include "app/widget/kit/stand_in_base.h"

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

// The Downloads page of the shell (index 5).
class DesktopDownloadsPage : public DesktopPageStandIn
{
    Q_OBJECT
public:
    explicit DesktopDownloadsPage(QWidget *parent = nullptr);
};

// The course detail screen of a video course or test batch on the account, pushed over the shell.
class DesktopCourseDetailScreen : public QWidget
{
    Q_OBJECT
public:
    DesktopCourseDetailScreen(
        const PurchasesModel &purchase, bool isTestBatch, const QString &contentType, QWidget *parent = nullptr);
    const PurchasesModel purchase;
    const bool isTestBatch;
    const QString contentType;
};

// The reviews of a course or test series, with their average and the student's own review.
class DesktopReviewsScreen : public DesktopPageStandIn
{
    Q_OBJECT
public:
    DesktopReviewsScreen(qint64 referenceId, const QString &type, const QString &title, QWidget *parent = nullptr);
};

// The doubt thread of a course or test series.
class DesktopDoubtThreadScreen : public DesktopPageStandIn
{
    Q_OBJECT
public:
    DesktopDoubtThreadScreen(
        qint64 referenceId, const QString &doubtType, const QString &contextTitle, QWidget *parent = nullptr);
};

// The live classes of a package; draws nothing while it has none.
class DesktopLiveClassesPanel : public QWidget
{
    Q_OBJECT
public:
    DesktopLiveClassesPanel(const QMargins &insets, const QString &packageType, qint64 packageId, QWidget *parent = nullptr);
};

// The result of a submitted test, pushed by the attempt and the test detail screens.
class DesktopTestResultScreen : public QWidget
{
    Q_OBJECT
public:
    DesktopTestResultScreen(qint64 testId, const QString &title, QWidget *parent = nullptr);
    const qint64 testId;
    const QString title;
};

// The updater's state in the sidebar: shows nothing while no update is downloading or ready.
class DesktopUpdateSidebarPanel : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopUpdateSidebarPanel(bool compact, QWidget *parent = nullptr);
    const bool compact;
};

// The "Version and updates" card of the profile page.
class DesktopAppUpdateCard : public DesktopPageStandIn
{
    Q_OBJECT
public:
    explicit DesktopAppUpdateCard(QWidget *parent = nullptr);
};
