/*
 * Builds placeholder widgets that show a name and a sentence made from their constructor
 * arguments. DesktopPageStandIn wraps the card from standInCard and either centres it as a page or
 * lets it fill its parent; several classes derive from it and mainly supply texts. The course
 * detail and test result screens instead hold one under a page bar through buildPushedStandIn,
 * whose back signal goes to desktopBack. The live classes and update panels only hold a place in a
 * layout, with no height.
 */
#include "desktop_page_stand_ins.h"

#include "app/desktop/kit/desktop_bars.h"
#include "app/desktop/kit/desktop_card.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/policy/desktop_back.h"
#include "app/desktop/shell/shell_page_components.h"
#include "app/models/home/home_model.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The icon and labels start without a parent; adding them to the layout installed on the body
// makes the body own them.
QWidget *standInCard(const QString &name, const QString &description, QWidget *parent)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new DesktopIconBox(KitIcon(IconName::dashboard), DesktopTone::brand, 48), 0, Qt::AlignHCenter);
    auto *title = new DesktopLabel(name, DesktopText::sectionTitle());
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *text = new DesktopLabel(description, DesktopText::small());
    text->setMaxLines(4);
    text->setSizePolicy(ShellPage::wrappingPolicy());
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    return new DesktopCard(body, parent);
}

} // namespace

DesktopPageStandIn::DesktopPageStandIn(const QString &name, const QString &description, QWidget *parent, bool embedded)
    : StandInBase(name, description, parent)
{
    setObjectName(QStringLiteral("desktopPageStandIn"));
    QWidget *card = standInCard(name, description, this);
    auto *column = new QVBoxLayout(this);
    if (embedded) {
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(card);
    } else {
        // Centred between stretches so the card takes the width it may (a wrapping text alone would
        // keep it narrow).
        card->setMaximumWidth(560);
        // The stretch factors 1, 100 and 1 give the card nearly the whole row until it reaches 560
        // px. On a page 1048 px wide the margins leave 1000, the card stops at 560 and the two
        // stretches share the other 440.
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(card, 100);
        row->addStretch(1);
        column->setContentsMargins(24, 24, 24, 24);
        column->addStretch();
        column->addLayout(row);
        column->addStretch();
    }
}

DesktopDownloadsPage::DesktopDownloadsPage(QWidget *parent)
    : DesktopPageStandIn(QStringLiteral("Downloads"),
        QStringLiteral("Your saved videos and PDFs will be listed here for offline study."), parent)
{ }

namespace {

// A pushed screen: the page bar with the back action over a stand-in card.
void buildPushedStandIn(
    QWidget *screen, const QString &title, const QString &caption, const QString &name, const QString &description)
{
    auto *column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new DesktopPageBar(title, caption);
    // The screen is the connection's context, so the connection ends with the screen.
    QObject::connect(bar, &DesktopPageBar::back, screen, [screen] { desktopBack(screen); });
    column->addWidget(bar);
    column->addWidget(new DesktopPageStandIn(name, description), 1);
    screen->setAccessibleName(title);
}

} // namespace

DesktopCourseDetailScreen::DesktopCourseDetailScreen(
    const PurchasesModel &purchase, bool isTestBatch, const QString &contentType, QWidget *parent)
    : QWidget(parent)
    , purchase(purchase)
    , isTestBatch(isTestBatch)
    , contentType(contentType)
{
    setObjectName(QStringLiteral("desktopCourseDetailScreen"));
    // A title that is missing or only spaces falls back to the kind of package: "  " becomes "Test
    // batch" or "Course", while " Algebra " is shown as "Algebra". A missing package id appears as
    // 0 in the card's text.
    QString title = purchase.title.value_or(QString()).trimmed();
    if (title.isEmpty())
        title = isTestBatch ? QStringLiteral("Test batch") : QStringLiteral("Course");
    buildPushedStandIn(this, title, isTestBatch ? QStringLiteral("Test batch") : QStringLiteral("Video course"),
        QStringLiteral("Course details"),
        QStringLiteral("Package %1: its topics, lessons and notes open here.").arg(purchase.test_video_id.value_or(0)));
}

// Title "Algebra", type "course" and id 12 give "Reviews of Algebra (course 12) open here."
DesktopReviewsScreen::DesktopReviewsScreen(qint64 referenceId, const QString &type, const QString &title, QWidget *parent)
    : DesktopPageStandIn(QStringLiteral("Reviews"),
        QStringLiteral("Reviews of %1 (%2 %3) open here.").arg(title, type).arg(referenceId), parent)
{
    // Replaces the object name the base constructor has already set, so it has to run in the
    // derived body.
    setObjectName(QStringLiteral("desktopReviewsScreen"));
}

DesktopDoubtThreadScreen::DesktopDoubtThreadScreen(
    qint64 referenceId, const QString &doubtType, const QString &contextTitle, QWidget *parent)
    : DesktopPageStandIn(QStringLiteral("Doubts"),
        QStringLiteral("Doubts about %1 (%2 %3) open here.").arg(contextTitle, doubtType).arg(referenceId), parent)
{
    setObjectName(QStringLiteral("desktopDoubtThreadScreen"));
}

DesktopLiveClassesPanel::DesktopLiveClassesPanel(
    const QMargins &insets, const QString &packageType, qint64 packageId, QWidget *parent)
    : QWidget(parent)
{
    Q_UNUSED(insets);
    Q_UNUSED(packageType);
    Q_UNUSED(packageId);
    setObjectName(QStringLiteral("desktopLiveClassesPanel"));
    // With no height the panel takes no room in its page, yet it can still be found by its object
    // name.
    setFixedHeight(0);
}

DesktopTestResultScreen::DesktopTestResultScreen(qint64 testId, const QString &title, QWidget *parent)
    : QWidget(parent)
    , testId(testId)
    , title(title)
{
    setObjectName(QStringLiteral("desktopTestResultScreen"));
    buildPushedStandIn(this, title, QStringLiteral("Test result"), title,
        QStringLiteral("The result of this test, with your rank and score, opens here."));
}

DesktopUpdateSidebarPanel::DesktopUpdateSidebarPanel(bool compact, QWidget *parent)
    : QWidget(parent)
    , compact(compact)
{
    // Nothing to show until the updater reports a download or a ready update.
    setObjectName(QStringLiteral("desktopUpdateSidebarPanel"));
    setFixedHeight(0);
}

// The final true selects the embedded layout: no 24 px page margins and no 560 px limit.
DesktopAppUpdateCard::DesktopAppUpdateCard(QWidget *parent)
    : DesktopPageStandIn(QStringLiteral("Version and updates"),
        QStringLiteral("The app's version and the updater's state show here."), parent, true)
{ }
