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

namespace {

// A pushed screen: the page bar with the back action over a stand-in card.
void buildPushedStandIn(
    QWidget *screen, const QString &title, const QString &caption, const QString &name, const QString &description)
{
    auto *column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new DesktopPageBar(title, caption);
    QObject::connect(bar, &DesktopPageBar::back, screen, [screen] { desktopBack(screen); });
    column->addWidget(bar);
    column->addWidget(new DesktopPageStandIn(name, description), 1);
    screen->setAccessibleName(title);
}

} // namespace

DesktopTestDetailScreen::DesktopTestDetailScreen(
    qint64 testPackageId, const std::optional<TestPackageList> &package, QWidget *parent)
    : QWidget(parent)
    , testPackageId(testPackageId)
    , hasPackageRow(package.has_value())
{
    setObjectName(QStringLiteral("desktopTestDetailScreen"));
    QString title = QStringLiteral("Test series");
    if (package && package->title && !package->title->trimmed().isEmpty())
        title = package->title->trimmed();
    buildPushedStandIn(this, title, QStringLiteral("Zudevu Tests"), QStringLiteral("Test series details"),
        QStringLiteral("Test package %1: its tests, attempts and results open here.").arg(testPackageId));
}
