/*
 * Builds the catalogue pages for video courses, tests and results. A page object keeps the mode,
 * categories, chosen category, loading flags and error, and after each change replaces the whole
 * body with a new one made from a copy of that state. Loads run as a chain: the mode gives the
 * categories, the first category is chosen, and its packages follow. Each reply is checked against
 * the state on screen before it is stored. Subclasses supply the category kind, the package
 * request and the cards, and their constructors must end with the call that starts the first load.
 */
#include "desktop_catalog_pages.h"

#include "app/desktop/kit/desktop_choosers.h"
#include "app/desktop/kit/desktop_lazy_grid.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/shell/catalog/catalog_category_chooser.h"
#include "app/desktop/shell/package_cards.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/widget/kit/body_slot.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/kit/wrap_layout.h"

#include "platform/async/off_thread.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace DesktopCatalog {

namespace {

// Used only to line the chips up with the switch: a switch 44 high gives a top margin of (44 - 36)
// / 2 = 4, and one lower than 36 gives 0.
constexpr int chipHeight = 36;

// Puts fresh in the place of held. The list it replaces can be thousands long: a pool thread frees it.
template <class T> void freeOnPool(QList<T> &held, QList<T> fresh)
{
    // The member holds its new value before the old list is handed over, so the pool thread never
    // works on the member itself. An empty old list starts no job.
    QList<T> old = std::exchange(held, std::move(fresh));
    if (!old.isEmpty())
        freeOffThread(std::move(old));
}

QString modeWord(DesktopCatalogMode mode)
{
    return mode == DesktopCatalogMode::free ? QStringLiteral("free") : QStringLiteral("paid");
}

} // namespace

// Works from the fields alone and knows nothing of the page, so a later change of state does not
// reach a body already built; the page has to build another.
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
    // The callbacks are copied into locals and captured by value, because fields ends with this
    // constructor while the taps come later.
    const auto onModeChanged = fields.onModeChanged;
    // The index follows the order of the labels above, 0 for Paid and 1 for Free; the initial
    // index and this mapping must change together with it.
    connect(segmented, &DesktopSegmented::changed, this, [onModeChanged](int index) {
        if (onModeChanged)
            onModeChanged(index == 0 ? DesktopCatalogMode::paid : DesktopCatalogMode::free);
    });
    controls->addWidget(segmented, 0, Qt::AlignTop);

    auto *chips = new QWidget(this);
    chips->setObjectName(QStringLiteral("catalogCategories"));
    chips->setAccessibleName(QStringLiteral("Exam categories"));
    // Chips that wrap need more height as the width shrinks, so the policy declares the height
    // dependent on the width.
    QSizePolicy chipsPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    chipsPolicy.setHeightForWidth(true);
    chips->setSizePolicy(chipsPolicy);
    auto *wrap = new KitWrapLayout(8, 8, chips);
    // The first line of chips sits level with the middle of the Paid/Free control.
    wrap->setContentsMargins(0, std::max(0, (segmented->sizeHint().height() - chipHeight) / 2), 0, 0);
    const auto onCategory = fields.onCategory;
    // With no category selected this stays empty, and an empty optional equals no id, so no pill
    // is drawn as chosen.
    const std::optional<qint64> selectedId
        = fields.selectedCategory ? std::optional<qint64>(fields.selectedCategory->id()) : std::nullopt;
    const QList<int> shownChips = rowChips(fields.categories, selectedId);
    for (const int index : shownChips) {
        const DesktopCatalogCategory category = fields.categories.at(index);
        auto *pill = new DesktopPill(category.name(), selectedId == category.id(), std::nullopt, chips);
        connect(pill, &DesktopPill::tapped, this, [onCategory, category] {
            if (onCategory)
                onCategory(category);
        });
        wrap->addWidget(pill);
    }
    if (shownChips.size() < fields.categories.size()) {
        // The rest of a long list: a dialog that makes its chips as they are scrolled to.
        const qsizetype hidden = fields.categories.size() - shownChips.size();
        auto *more = new DesktopPill(QStringLiteral("More"), false, int(hidden), chips);
        more->setObjectName(QStringLiteral("catalogMoreCategories"));
        more->setAccessibleName(QStringLiteral("More exam categories"));
        more->setAccessibleDescription(QStringLiteral("%1 more, in a list you can search").arg(hidden));
        const auto onMore = fields.onMoreCategories;
        connect(more, &DesktopPill::tapped, this, [onMore] {
            if (onMore)
                onMore();
        });
        wrap->addWidget(more);
    }
    controls->addWidget(chips, 1);
    column->addLayout(controls);
    column->addSpacing(20);

    // The order of the tests matters. While loading, the categories or the card count are still
    // empty, so testing for empty first would announce an empty list before the reply is in.
    QWidget *state = nullptr;
    if (fields.categoriesLoading || fields.packagesLoading) {
        state = new QWidget(this);
        state->setObjectName(QStringLiteral("catalogLoading"));
        state->setAccessibleName(QStringLiteral("Loading"));
        auto *around = new QVBoxLayout(state);
        around->setContentsMargins(48, 48, 48, 48);
        around->addWidget(new Spinner(QColor::fromRgba(DesktopColors::brand), 4, 36, state), 0, Qt::AlignCenter);
    } else if (fields.failure) {
        state = new ShellPage::LoadFailedPanel(QStringLiteral("Could not load this list"), fields.failure->words,
            QStringLiteral("Try again"), fields.failure->retry, this);
    } else if (fields.categories.isEmpty() || fields.cardCount <= 0 || !fields.makeCard) {
        state = new ShellPage::EmptyState(fields.emptyTitle,
            QStringLiteral("Choose another exam, or switch between Paid and Free."), QString(), {}, this);
    } else {
        // The cards near the view only: a category of thousands of packages costs its screenful.
        auto measure = [](int width) {
            const int columns = ShellPage::CardGrid::columnsFor(width, minTileWidth);
            return DesktopLazyGrid::Tiles {
                columns, ShellPage::CardGrid::tileSize(width, columns), qreal(ShellPage::CardGrid::gap) };
        };
        auto *grid = new DesktopLazyGrid(measure, fields.makeCard, int(minTileWidth), this);
        grid->setObjectName(QStringLiteral("catalogCards"));
        // The grid gets only a count here; it asks makeCard for a card by index when it needs one.
        grid->reset(fields.cardCount);
        state = grid;
    }
    column->addWidget(state);
    // Takes up the spare height, so a short state stays at the top.
    column->addStretch(1);
}

// Returns indexes into categories, in list order. With a limit of 12, a list of 12 gives 0 to 11
// and no "More". A list of 30 gives 0 to 10, and a chosen category at index 20 is added as the
// twelfth; one at index 5 is already there, so 11 remain.
QList<int> CatalogBody::rowChips(const QList<DesktopCatalogCategory> &categories, std::optional<qint64> selectedId)
{
    const qsizetype all = categories.size();
    const int shown = int(all > chipRowLimit ? chipRowLimit - 1 : all);
    QList<int> indexes;
    indexes.reserve(shown + 1);
    for (int i = 0; i < shown; ++i)
        indexes << i;
    // The search begins after the chips already taken, so the chosen one cannot appear twice. An
    // id that is not in the list adds nothing.
    if (shown < categories.size() && selectedId) {
        const auto chosen = std::find_if(categories.cbegin() + shown, categories.cend(),
            [&](const DesktopCatalogCategory &category) { return category.id() == *selectedId; });
        if (chosen != categories.cend())
            indexes << int(chosen - categories.cbegin());
    }
    return indexes;
}

// Sets up an empty scroll area only. The load cannot start here, because the subclass that answers
// the pure virtual calls is not constructed yet.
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

// Hands over the categories only. The subclass part is already destroyed at this point, so each
// subclass clears its packages in its own destructor.
DesktopCatalogPage::~DesktopCatalogPage()
{
    freeOnPool(m_categories, {});
}

// The task runs at once up to its first wait, and on the way calls _clearPackages, _categoryKind
// and _listNoun. That is why those overrides must be ready. The returned task is not kept; the
// load goes on without it.
void DesktopCatalogPage::_start()
{
    _loadCategories();
}

QString DesktopCatalogPage::_selectedName() const
{
    return m_selected ? m_selected->name() : QString();
}

// Drops everything that belongs to the former mode, shows the spinner, then asks for the
// categories. Also serves as the retry after any failed load.
QCoro::Task<> DesktopCatalogPage::_loadCategories()
{
    QPointer<DesktopCatalogPage> self(this);
    const DesktopCatalogMode mode = m_mode;
    m_categoriesLoading = true;
    // A package reply still on its way is dropped without resetting this flag. Left true, it would
    // keep the spinner up in place of the error if the categories then fail.
    m_packagesLoading = false;
    m_error.reset();
    freeOnPool(m_categories, {});
    // With no selection, a package reply still under way for the former category fails its check
    // in _loadPackages.
    m_selected.reset();
    _clearPackages();
    _rebuild();

    QList<DesktopCatalogCategory> categories;
    // The failure is kept until after the check below, so an error from an outdated request is not
    // shown either.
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
    // An empty reply leaves nothing selected; _loadPackages then goes straight to the empty state.
    if (!categories.isEmpty())
        m_selected = categories.first();
    freeOnPool(m_categories, std::move(categories));
    // Loading the packages shows the new state.
    auto packages = _loadPackages();
    co_await std::move(packages);
}

// Loads the packages of the selected category, or clears the list and shows the result at once
// when there is none.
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
    // A copy, since m_selected can change or be reset during the wait; the check afterwards
    // compares the two ids.
    const DesktopCatalogCategory category = *m_selected;
    // The former category's packages stay in the list until a reply replaces them; the flag keeps
    // them off the screen meanwhile.
    m_packagesLoading = true;
    m_error.reset();
    _rebuild();

    // The reply arrives as a function that writes the list, not as the list itself. The subclass's
    // package type stays out of this class, and nothing is written until the check has passed.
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

// Choosing the mode already shown does nothing, so it costs no reload and keeps the selected
// category.
void DesktopCatalogPage::_changeMode(DesktopCatalogMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    _loadCategories();
}

// Reached from the chips and from the "More" dialog alike. Categories are compared by id, so
// choosing the current one again sends no request.
void DesktopCatalogPage::_changeCategory(const DesktopCatalogCategory &category)
{
    if (m_selected && m_selected->id() == category.id())
        return;
    m_selected = category;
    _loadPackages();
}

// Must run after each change of state that should be visible, since the body does not watch the
// page.
void DesktopCatalogPage::_rebuild()
{
    CatalogBody::Fields fields;
    fields.mode = m_mode;
    fields.onModeChanged = [this](DesktopCatalogMode mode) { _changeMode(mode); };
    fields.categories = m_categories;
    fields.selectedCategory = m_selected;
    fields.onCategory = [this](const DesktopCatalogCategory &category) { _changeCategory(category); };
    fields.onMoreCategories = [this] {
        // The dialog's answer can come after the page is gone; the guarded pointer then makes it
        // do nothing.
        QPointer<DesktopCatalogPage> self(this);
        openCategoryChooser(m_categories, m_selected ? std::optional<qint64>(m_selected->id()) : std::nullopt,
            [self](const DesktopCatalogCategory &category) {
                if (self)
                    self->_changeCategory(category);
            });
    };
    fields.categoriesLoading = m_categoriesLoading;
    fields.packagesLoading = m_packagesLoading;
    // The retry starts from the categories even if only the packages failed, so the selection
    // returns to the first category.
    if (m_error)
        fields.failure = CatalogBody::Fields::Failure { *m_error, afterClick(this, [this] { _loadCategories(); }) };
    // For example "No free video courses here yet" or "No paid test series with results here yet".
    fields.emptyTitle
        = QStringLiteral("No ") + modeWord(m_mode) + QLatin1Char(' ') + _listNoun() + QStringLiteral(" here yet");
    // Cards are made only when they are what the body shows, and then only those near the view.
    if (!m_categoriesLoading && !m_packagesLoading && !m_error && !m_categories.isEmpty()) {
        fields.cardCount = _cardCount();
        QPointer<DesktopCatalogPage> self(this);
        fields.makeCard = [self](int index) -> QWidget * { return self ? self->_card(index) : nullptr; };
    }

    swapScrollBody(m_scroll, new CatalogBody(std::move(fields)));
}

} // namespace DesktopCatalog

using DesktopCatalog::DesktopCatalogCategory;
using DesktopCatalog::DesktopCatalogMode;

// _start comes last, when m_open is set and this class's overrides are in force.
DesktopVideoPackagesPage::DesktopVideoPackagesPage(OpenVideoPackage open, QWidget *parent)
    : DesktopCatalogPage(parent)
    , m_open(std::move(open))
{
    setObjectName(QStringLiteral("videos"));
    setAccessibleName(QStringLiteral("Video Courses"));
    _start();
}

// A page closed with a long list on it hands the list to the pool, like a replaced one.
DesktopVideoPackagesPage::~DesktopVideoPackagesPage()
{
    _clearPackages();
}

QString DesktopVideoPackagesPage::_categoryKind(DesktopCatalogMode mode) const
{
    return mode == DesktopCatalogMode::free ? QStringLiteral("free_video_course") : QStringLiteral("paid_video_course");
}

// The returned function holds a plain pointer to the page, so it may run only after the caller has
// seen that the page still exists. It moves the list out, so it is good for one call. A failed
// request throws through to _loadPackages, which turns it into the error text.
QCoro::Task<std::function<void()>> DesktopVideoPackagesPage::_fetchPackages(
    DesktopCatalogMode mode, DesktopCatalogCategory category)
{
    auto request = DesktopCatalog::fetchDesktopVideoPackages(mode, category);
    QList<VideoPackageList> packages = co_await std::move(request);
    co_return [this, packages = std::move(packages)]() mutable { DesktopCatalog::freeOnPool(m_packages, std::move(packages)); };
}

void DesktopVideoPackagesPage::_clearPackages()
{
    DesktopCatalog::freeOnPool(m_packages, {});
}

// The tap holds its own copies of the package and the callback, so it does not depend on
// m_packages, which may be replaced later.
QWidget *DesktopVideoPackagesPage::_card(int index)
{
    if (index < 0 || index >= m_packages.size())
        return nullptr;
    const bool free = isFree();
    const QString contentType = free ? QStringLiteral("free") : QStringLiteral("paid");
    const VideoPackageList package = m_packages.at(index);
    const OpenVideoPackage open = m_open;
    auto tap = [open, package, free, contentType] {
        // Free mode opens any package; in Paid mode only a purchased one opens, and the others
        // show the purchase notice.
        if (free || package.purchaseOrNot == true) {
            if (open)
                open(package, contentType);
        } else {
            showMobilePurchaseNotice(package.title);
        }
    };
    return ShellPage::videoPackageCard(package, tap, free, _selectedName());
}

QString DesktopVideoPackagesPage::_listNoun() const
{
    return QStringLiteral("video courses");
}

// Does not start the load itself; the derived constructors do so after setting their names.
DesktopTestCatalogPage::DesktopTestCatalogPage(OpenTestPackage open, QString action, QString listNoun, QWidget *parent)
    : DesktopCatalogPage(parent)
    , m_open(std::move(open))
    , m_action(std::move(action))
    , m_listNoun(std::move(listNoun))
{ }

// Has to happen here, while m_packages and this class's override still exist.
DesktopTestCatalogPage::~DesktopTestCatalogPage()
{
    _clearPackages();
}

QString DesktopTestCatalogPage::_categoryKind(DesktopCatalogMode mode) const
{
    return mode == DesktopCatalogMode::free ? QStringLiteral("free_test_series") : QStringLiteral("paid_test_series");
}

QCoro::Task<std::function<void()>> DesktopTestCatalogPage::_fetchPackages(
    DesktopCatalogMode mode, DesktopCatalogCategory category)
{
    auto request = DesktopCatalog::fetchDesktopTestPackages(mode, category);
    QList<TestPackageList> packages = co_await std::move(request);
    co_return [this, packages = std::move(packages)]() mutable { DesktopCatalog::freeOnPool(m_packages, std::move(packages)); };
}

void DesktopTestCatalogPage::_clearPackages()
{
    DesktopCatalog::freeOnPool(m_packages, {});
}

// Works like the video card, but the callback takes no content type and the card carries the
// page's action label.
QWidget *DesktopTestCatalogPage::_card(int index)
{
    if (index < 0 || index >= m_packages.size())
        return nullptr;
    const bool free = isFree();
    const TestPackageList package = m_packages.at(index);
    const OpenTestPackage open = m_open;
    auto tap = [open, package, free] {
        if (free || package.purchaseOrNot == true) {
            if (open)
                open(package);
        } else {
            showMobilePurchaseNotice(package.title);
        }
    };
    return ShellPage::testPackageCard(package, tap, m_action, free, _selectedName());
}

DesktopTestsPage::DesktopTestsPage(OpenTestPackage open, QWidget *parent)
    : DesktopTestCatalogPage(std::move(open), QStringLiteral("Open tests"), QStringLiteral("test series"), parent)
{
    setObjectName(QStringLiteral("tests"));
    setAccessibleName(QStringLiteral("Zudevu Tests"));
    _start();
}

// Requests the same categories and packages as the tests page. "with results" only changes the
// empty title and filters nothing.
DesktopResultsPage::DesktopResultsPage(OpenTestPackage open, QWidget *parent)
    : DesktopTestCatalogPage(
        std::move(open), QStringLiteral("View results"), QStringLiteral("test series with results"), parent)
{
    setObjectName(QStringLiteral("results"));
    setAccessibleName(QStringLiteral("Results"));
    _start();
}
