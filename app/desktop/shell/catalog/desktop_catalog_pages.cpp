#include "desktop_catalog_pages.h"

#include "app/desktop/kit/desktop_choosers.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/shell/package_cards.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/widget/kit/body_slot.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/kit/wrap_layout.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace DesktopCatalog {

namespace {

constexpr int chipHeight = 36;

QString modeWord(DesktopCatalogMode mode)
{
    return mode == DesktopCatalogMode::free ? QStringLiteral("free") : QStringLiteral("paid");
}

} // namespace

CatalogBody::CatalogBody(Fields fields, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("catalogBody"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(ShellPage::pageInset, 20, ShellPage::pageInset, 32);
    column->setSpacing(0);

    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(16);
    auto *segmented = new DesktopSegmented(
        { QStringLiteral("Paid"), QStringLiteral("Free") }, fields.mode == DesktopCatalogMode::paid ? 0 : 1, this);
    segmented->setObjectName(QStringLiteral("catalogMode"));
    const auto onModeChanged = fields.onModeChanged;
    connect(segmented, &DesktopSegmented::changed, this, [onModeChanged](int index) {
        if (onModeChanged)
            onModeChanged(index == 0 ? DesktopCatalogMode::paid : DesktopCatalogMode::free);
    });
    controls->addWidget(segmented, 0, Qt::AlignTop);

    auto *chips = new QWidget(this);
    chips->setObjectName(QStringLiteral("catalogCategories"));
    chips->setAccessibleName(QStringLiteral("Exam categories"));
    QSizePolicy chipsPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    chipsPolicy.setHeightForWidth(true);
    chips->setSizePolicy(chipsPolicy);
    auto *wrap = new KitWrapLayout(8, 8, chips);
    // The first line of chips sits level with the middle of the Paid/Free control.
    wrap->setContentsMargins(0, std::max(0, (segmented->sizeHint().height() - chipHeight) / 2), 0, 0);
    const auto onCategory = fields.onCategory;
    for (const DesktopCatalogCategory &category : std::as_const(fields.categories)) {
        const bool selected = fields.selectedCategory && fields.selectedCategory->id() == category.id();
        auto *pill = new DesktopPill(category.name(), selected, std::nullopt, chips);
        connect(pill, &DesktopPill::tapped, this, [onCategory, category] {
            if (onCategory)
                onCategory(category);
        });
        wrap->addWidget(pill);
    }
    controls->addWidget(chips, 1);
    column->addLayout(controls);
    column->addSpacing(20);

    // The cards are handed over even when another state is shown; they belong to the body either way.
    for (QWidget *card : std::as_const(fields.cards))
        card->setParent(this);

    QWidget *state = nullptr;
    if (fields.categoriesLoading || fields.packagesLoading) {
        state = new QWidget(this);
        state->setObjectName(QStringLiteral("catalogLoading"));
        state->setAccessibleName(QStringLiteral("Loading"));
        auto *around = new QVBoxLayout(state);
        around->setContentsMargins(48, 48, 48, 48);
        around->addWidget(new Spinner(QColor::fromRgba(DesktopColors::brand), 4, 36, state), 0, Qt::AlignCenter);
    } else if (fields.error) {
        state = new ShellPage::EmptyState(QStringLiteral("Could not load this list"), *fields.error,
            QStringLiteral("Try again"), fields.onRetry, this);
    } else if (fields.categories.isEmpty() || fields.cards.isEmpty()) {
        state = new ShellPage::EmptyState(fields.emptyTitle,
            QStringLiteral("Choose another exam, or switch between Paid and Free."), QString(), {}, this);
    } else {
        state = new ShellPage::CardGrid(fields.cards, std::nullopt, minTileWidth, this);
        state->setObjectName(QStringLiteral("catalogCards"));
    }
    if (state != nullptr && !qobject_cast<ShellPage::CardGrid *>(state)) {
        for (QWidget *card : std::as_const(fields.cards))
            card->hide();
    }
    column->addWidget(state);
    column->addStretch(1);
}

DesktopCatalogPage::DesktopCatalogPage(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("catalogScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    ShellPage::floatScrollBar(m_scroll);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll);
}

void DesktopCatalogPage::_start()
{
    _loadCategories();
}

QString DesktopCatalogPage::_selectedName() const
{
    return m_selected ? m_selected->name() : QString();
}

QCoro::Task<> DesktopCatalogPage::_loadCategories()
{
    QPointer<DesktopCatalogPage> self(this);
    const DesktopCatalogMode mode = m_mode;
    m_categoriesLoading = true;
    m_packagesLoading = false;
    m_error.reset();
    m_categories.clear();
    m_selected.reset();
    _clearPackages();
    _rebuild();

    QList<DesktopCatalogCategory> categories;
    std::optional<QString> failure;
    try {
        auto request = fetchDesktopCategories(_categoryKind(mode));
        categories = co_await std::move(request);
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    // A reply for a page that is gone, or for the other mode, changes nothing.
    if (!self || m_mode != mode)
        co_return;
    m_categoriesLoading = false;
    if (failure) {
        m_error = failure;
        _rebuild();
        co_return;
    }
    m_categories = categories;
    if (!categories.isEmpty())
        m_selected = categories.first();
    // Loading the packages shows the new state.
    auto packages = _loadPackages();
    co_await std::move(packages);
}

QCoro::Task<> DesktopCatalogPage::_loadPackages()
{
    QPointer<DesktopCatalogPage> self(this);
    if (!m_selected) {
        _clearPackages();
        m_packagesLoading = false;
        _rebuild();
        co_return;
    }
    const DesktopCatalogMode mode = m_mode;
    const DesktopCatalogCategory category = *m_selected;
    m_packagesLoading = true;
    m_error.reset();
    _rebuild();

    std::function<void()> store;
    std::optional<QString> failure;
    try {
        auto request = _fetchPackages(mode, category);
        store = co_await std::move(request);
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    // Only the latest choice is shown: a reply for another mode or category is dropped.
    if (!self || m_mode != mode || !m_selected || m_selected->id() != category.id())
        co_return;
    if (failure)
        m_error = failure;
    else if (store)
        store();
    m_packagesLoading = false;
    _rebuild();
}

void DesktopCatalogPage::_changeMode(DesktopCatalogMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    _loadCategories();
}

void DesktopCatalogPage::_changeCategory(const DesktopCatalogCategory &category)
{
    if (m_selected && m_selected->id() == category.id())
        return;
    m_selected = category;
    _loadPackages();
}

void DesktopCatalogPage::_rebuild()
{
    CatalogBody::Fields fields;
    fields.mode = m_mode;
    fields.onModeChanged = [this](DesktopCatalogMode mode) { _changeMode(mode); };
    fields.categories = m_categories;
    fields.selectedCategory = m_selected;
    fields.onCategory = [this](const DesktopCatalogCategory &category) { _changeCategory(category); };
    fields.categoriesLoading = m_categoriesLoading;
    fields.packagesLoading = m_packagesLoading;
    fields.error = m_error;
    fields.onRetry = [this] { _loadCategories(); };
    fields.emptyTitle
        = QStringLiteral("No ") + modeWord(m_mode) + QLatin1Char(' ') + _listNoun() + QStringLiteral(" here yet");
    // Cards are made only when they are what the body shows.
    if (!m_categoriesLoading && !m_packagesLoading && !m_error && !m_categories.isEmpty())
        fields.cards = _cards();

    swapScrollBody(m_scroll, new CatalogBody(std::move(fields)));
}

} // namespace DesktopCatalog

using DesktopCatalog::DesktopCatalogCategory;
using DesktopCatalog::DesktopCatalogMode;

DesktopVideoPackagesPage::DesktopVideoPackagesPage(OpenVideoPackage open, QWidget *parent)
    : DesktopCatalogPage(parent)
    , m_open(std::move(open))
{
    setObjectName(QStringLiteral("videos"));
    setAccessibleName(QStringLiteral("Video Courses"));
    _start();
}

QString DesktopVideoPackagesPage::_categoryKind(DesktopCatalogMode mode) const
{
    return mode == DesktopCatalogMode::free ? QStringLiteral("free_video_course") : QStringLiteral("paid_video_course");
}

QCoro::Task<std::function<void()>> DesktopVideoPackagesPage::_fetchPackages(
    DesktopCatalogMode mode, DesktopCatalogCategory category)
{
    auto request = DesktopCatalog::fetchDesktopVideoPackages(mode, category);
    QList<VideoPackageList> packages = co_await std::move(request);
    co_return [this, packages = std::move(packages)] { m_packages = packages; };
}

void DesktopVideoPackagesPage::_clearPackages()
{
    m_packages.clear();
}

QList<QWidget *> DesktopVideoPackagesPage::_cards()
{
    const bool free = isFree();
    const QString contentType = free ? QStringLiteral("free") : QStringLiteral("paid");
    const QString tag = _selectedName();
    QList<QWidget *> cards;
    for (const VideoPackageList &package : std::as_const(m_packages)) {
        const OpenVideoPackage open = m_open;
        auto tap = [open, package, free, contentType] {
            if (free || package.purchaseOrNot == true) {
                if (open)
                    open(package, contentType);
            } else {
                showMobilePurchaseNotice(package.title);
            }
        };
        cards << ShellPage::videoPackageCard(package, tap, free, tag);
    }
    return cards;
}

QString DesktopVideoPackagesPage::_listNoun() const
{
    return QStringLiteral("video courses");
}

DesktopTestCatalogPage::DesktopTestCatalogPage(OpenTestPackage open, QString action, QString listNoun, QWidget *parent)
    : DesktopCatalogPage(parent)
    , m_open(std::move(open))
    , m_action(std::move(action))
    , m_listNoun(std::move(listNoun))
{ }

QString DesktopTestCatalogPage::_categoryKind(DesktopCatalogMode mode) const
{
    return mode == DesktopCatalogMode::free ? QStringLiteral("free_test_series") : QStringLiteral("paid_test_series");
}

QCoro::Task<std::function<void()>> DesktopTestCatalogPage::_fetchPackages(
    DesktopCatalogMode mode, DesktopCatalogCategory category)
{
    auto request = DesktopCatalog::fetchDesktopTestPackages(mode, category);
    QList<TestPackageList> packages = co_await std::move(request);
    co_return [this, packages = std::move(packages)] { m_packages = packages; };
}

void DesktopTestCatalogPage::_clearPackages()
{
    m_packages.clear();
}

QList<QWidget *> DesktopTestCatalogPage::_cards()
{
    const bool free = isFree();
    const QString tag = _selectedName();
    QList<QWidget *> cards;
    for (const TestPackageList &package : std::as_const(m_packages)) {
        const OpenTestPackage open = m_open;
        auto tap = [open, package, free] {
            if (free || package.purchaseOrNot == true) {
                if (open)
                    open(package);
            } else {
                showMobilePurchaseNotice(package.title);
            }
        };
        cards << ShellPage::testPackageCard(package, tap, m_action, free, tag);
    }
    return cards;
}

DesktopTestsPage::DesktopTestsPage(OpenTestPackage open, QWidget *parent)
    : DesktopTestCatalogPage(std::move(open), QStringLiteral("Open tests"), QStringLiteral("test series"), parent)
{
    setObjectName(QStringLiteral("tests"));
    setAccessibleName(QStringLiteral("Zudevu Tests"));
    _start();
}

DesktopResultsPage::DesktopResultsPage(OpenTestPackage open, QWidget *parent)
    : DesktopTestCatalogPage(
        std::move(open), QStringLiteral("View results"), QStringLiteral("test series with results"), parent)
{
    setObjectName(QStringLiteral("results"));
    setAccessibleName(QStringLiteral("Results"));
    _start();
}
