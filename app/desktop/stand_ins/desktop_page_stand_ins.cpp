#include "desktop_page_stand_ins.h"

#include "app/desktop/desktop_theme.h"
#include "app/desktop/kit/desktop_bars.h"
#include "app/desktop/kit/desktop_card.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_label.h"
#include "app/desktop/policy/desktop_back.h"
#include "app/desktop/shell/shell_glyphs.h"
#include "app/desktop/shell/shell_page_components.h"
#include "app/models/home/home_model.h"

#include <QVBoxLayout>

namespace {

QWidget *standInCard(const QString &name, const QString &description, QWidget *parent)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new DesktopIconBox(shellIcon(ShellGlyph::dashboard), DesktopTone::brand, 48), 0, Qt::AlignHCenter);
    auto *title = new DesktopLabel(name, DesktopText::sectionTitle());
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *text = new DesktopLabel(description, DesktopText::small());
    text->setMaxLines(4);
    text->setSizePolicy(ShellPage::wrappingPolicy());
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto *card = new DesktopCard(body, parent);
    card->setMaximumWidth(560);
    return card;
}

} // namespace

DesktopPageStandIn::DesktopPageStandIn(const QString &name, const QString &description, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
{
    setObjectName(QStringLiteral("desktopPageStandIn"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch();
    column->addWidget(standInCard(name, description, this), 0, Qt::AlignHCenter);
    column->addStretch();
    setAccessibleName(name);
}

DesktopDownloadsPage::DesktopDownloadsPage(QWidget *parent)
    : DesktopPageStandIn(QStringLiteral("Downloads"),
        QStringLiteral("Your saved videos and PDFs will be listed here for offline study."), parent)
{
}

DesktopTestDetailScreen::DesktopTestDetailScreen(
    qint64 testPackageId, const std::optional<TestPackageList> &package, QWidget *parent)
    : QWidget(parent)
    , testPackageId(testPackageId)
    , hasPackageRow(package.has_value())
{
    setObjectName(QStringLiteral("desktopTestDetailScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QString title = QStringLiteral("Test series");
    if (package && package->title && !package->title->trimmed().isEmpty())
        title = package->title->trimmed();
    auto *bar = new DesktopPageBar(title, QStringLiteral("Zudevu Tests"));
    connect(bar, &DesktopPageBar::back, this, [this] { desktopBack(this); });
    column->addWidget(bar);
    column->addWidget(new DesktopPageStandIn(QStringLiteral("Test series details"),
                          QStringLiteral("Test package %1: its tests, attempts and results open here.").arg(testPackageId)),
        1);
    setAccessibleName(title);
}

DesktopUpdateSidebarPanel::DesktopUpdateSidebarPanel(bool compact, QWidget *parent)
    : QWidget(parent)
    , compact(compact)
{
    // Nothing to show until the updater reports a download or a ready update.
    setObjectName(QStringLiteral("desktopUpdateSidebarPanel"));
    setFixedHeight(0);
}

DesktopAppUpdateCard::DesktopAppUpdateCard(QWidget *parent)
    : DesktopPageStandIn(QStringLiteral("Version and updates"),
        QStringLiteral("The app's version and the updater's state show here."), parent)
{
}

DesktopSearchResultsStandIn::DesktopSearchResultsStandIn(const QString &query, QWidget *parent)
    : DesktopPageStandIn(QStringLiteral("Search results"),
        QStringLiteral("Courses and tests matching your search will show here."), parent)
    , m_query(query)
{
}

void DesktopSearchResultsStandIn::setQuery(const QString &query)
{
    m_query = query;
}
