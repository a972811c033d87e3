/*
 * Draws two kinds of catalogue screen, a grid of categories and a list of packages, from data that
 * a controller holds. Subclasses supply the controller, its items, its loading flag and failure,
 * and what a tap opens. The controller's change signal and the start and end of a screen's own
 * fetch both lead to _render(), which works out one state and rebuilds only when that state or the
 * items differ. The items drawn are kept in m_shown, which tiles and rows read when they are made
 * later, so it has to be replaced before they are built. Drawing begins with start() or watch(),
 * which call pure virtual methods and so must run from the subclass, not from the base
 * constructors here.
 */
#include "app/screen/paid_courses/catalogue_screens.h"

#include "app/screen/common/phone_pages.h"
#include "app/screen/common/phone_routes.h"
#include "app/screen/common/phone_parts.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/theme/app_color.h"
#include "app/controller/allcoursesvideocontroller/categorycontroller.h"
#include "app/widget/empty_state.h"
#include "app/widget/lazy_column.h"
#include "app/widget/load_failed_state.h"
#include "app/widget/loading_state.h"
#include "platform/async/off_thread.h"
#include "platform/state/controller.h"
#include "platform/state/controller_registry.h"
#include "platform/display/screen_scale.h"

#include <QVBoxLayout>

#include <cmath>

namespace {

using PhoneParts::scaled;

QWidget *emptyBody(const CatalogueEmpty &empty, DeferredRetry retry)
{
    // Without an icon only the title is shown: the message and the retry are dropped, so this form
    // offers no button.
    if (empty.icon.isNull())
        return CatalogueParts::centredText(empty.title, AppColor::textSecondaryColor());
    return new EmptyState(empty.title, empty.message, empty.icon, QStringLiteral("Retry"), std::move(retry));
}

QWidget *failedBody(const QString &reason, DeferredRetry retry)
{
    return LoadFailedState::asBody(QStringLiteral("Could not load the categories"), reason, std::move(retry));
}

QWidget *loadingBody(const QString &message)
{
    if (message.isEmpty())
        return CatalogueParts::centredSpinner();
    return new LoadingState(message);
}

} // namespace

// ---- Category grid ----

CategoryGridScreen::CategoryGridScreen(const Texts &texts, QWidget *parent)
    : CatalogueFrame(parent)
    , m_texts(texts)
{
    setAppBar(new LearnAppBar(texts.title, QStringLiteral("Choose your exam")));
    setAccessibleName(texts.title);
}

CategoryGridScreen::~CategoryGridScreen()
{
    // The screen may hold the last reference to a list the controller has replaced since.
    freeOffThread(std::move(m_shown));
}

// Connects before fetching, so a change the controller signals during the fetch is already drawn.
void CategoryGridScreen::start()
{
    connect(controller(), &Controller::changed, this, &CategoryGridScreen::_render);
    _fetch();
    _render();
}

// Callers drop the returned task; the coroutine still runs to its end. The screen can be destroyed
// during the wait, so after it no member may be touched until self has been checked.
QCoro::Task<> CategoryGridScreen::_fetch()
{
    QPointer<CategoryGridScreen> self(this);
    // Set before drawing, so an empty screen turns to the spinner even if the controller has not
    // yet reported that it is loading.
    m_fetching = true;
    _render();
    auto fetchTask = fetch();
    co_await std::move(fetchTask);
    if (!self)
        co_return;
    m_fetching = false;
    _render();
}

void CategoryGridScreen::_render()
{
    const QList<CategoryData> list = categories();
    // Loading counts only while nothing is held. With 12 categories held and a fetch running, the
    // grid stays; with none held, the spinner wins even over a failure left from an earlier
    // attempt.
    const bool loading = list.isEmpty() && (controllerLoading() || m_fetching);
    // A failed fetch is said as such, never as "no categories".
    const std::optional<QString> failure = list.isEmpty() && !loading ? loadFailure() : std::nullopt;
    const Shown state = loading ? Shown::loading
        : failure             ? Shown::failed
                              : (list.isEmpty() ? Shown::empty : Shown::grid);
    // The other states have no items to compare, so a repeat changes nothing. A retry passes
    // through loading first, which is why a second failure is drawn anew with its own reason.
    if (state == m_state && state != Shown::grid)
        return;
    // The same items again (the controller says "changed" at the start of every fetch, a held list is
    // drawn from the constructor and the fetch, and a background refresh brings an equal copy): what is
    // shown stays, scrolled where it was.
    if (state == Shown::grid && m_state == Shown::grid && m_grid && sameItems(list, m_shown))
        return;
    m_state = state;
    // The old grid lives on until its deferred deletion and reads this same member. If it had 40
    // tiles and the new list has 12, a late request for tile 20 fails the bounds check in its
    // maker and gets no widget.
    freeOffThread(std::exchange(m_shown, list));
    // The old grid goes away with the old body, so the pointer is cleared here and grid() gives
    // null in the states without tiles.
    m_grid = nullptr;
    if (state == Shown::loading) {
        setBody(loadingBody(m_texts.loading));
        return;
    }
    if (state == Shown::failed) {
        // The failure can be read unchecked: this state is chosen only when it holds a value.
        setBody(failedBody(*failure, afterClick(this, [this] { _fetch(); })));
        return;
    }
    if (state == Shown::empty) {
        setBody(emptyBody(m_texts.empty, afterClick(this, [this] { _fetch(); })));
        return;
    }
    // Tiles are made as they come near the view: a reply of thousands of categories costs its screenful.
    // They read the list the screen holds, whose last reference is freed off the window's thread.
    QPointer<CategoryGridScreen> self(this);
    const auto make = [self](int index) -> QWidget * {
        if (!self || index >= self->m_shown.size())
            return nullptr;
        const CategoryData &category = self->m_shown.at(index);
        // The tap handler takes its own copy of the category, so it opens what the tile was drawn
        // with even after m_shown has been replaced.
        return new ExamTile(category.title.value_or(QString()), category.icon.value_or(QString()), [self, category] {
            if (self)
                self->open(category);
        });
    };
    // Taken from the screen's width, not this widget's, so the count does not depend on the layout
    // having run.
    const int columns = CatalogueGrid::columnsFor(ScreenScale::instance().screenSize().width());
    m_grid = new CatalogueGrid(int(m_shown.size()), make, columns, 1.18, scaled(10), scaled(14));
    auto *scroll = new RefreshList({});
    scroll->addItem(m_grid);
    scroll->addStretch();
    setBody(scroll);
}

// The methods below use the controller pointer unchecked, so the registry must yield a controller
// here and it must outlive the screen.
KindCategoryGridScreen::KindCategoryGridScreen(const QString &kind, const Texts &texts, QWidget *parent)
    : CategoryGridScreen(texts, parent)
    , m_kind(kind)
    , m_controller(ControllerRegistry::instance().find<CategoryController>())
{ }

QCoro::Task<> KindCategoryGridScreen::fetch()
{
    return m_controller->fetchCategoryData(m_kind);
}

Controller *KindCategoryGridScreen::controller() const
{
    return m_controller;
}

// The controller is shared and holds one kind at a time. When it holds another kind's categories,
// this screen sees an empty list and so draws loading, failed or empty, not the wrong tiles.
QList<CategoryData> KindCategoryGridScreen::categories() const
{
    return m_controller->categoriesKind == m_kind ? m_controller->categories : QList<CategoryData>();
}

// This flag is not tied to a kind: while nothing is held for this one, another kind's fetch also
// shows the spinner.
bool KindCategoryGridScreen::controllerLoading() const
{
    return m_controller->isLoading;
}

// Matched by a kind of its own, apart from categoriesKind, so another kind's failure is not
// reported here.
std::optional<QString> KindCategoryGridScreen::loadFailure() const
{
    return m_controller->loadFailureKind == m_kind ? m_controller->loadFailure : std::nullopt;
}

// ---- Package list ----

PackageListScreen::PackageListScreen(qint64 categoryId, const QString &categoryTitle, const Texts &texts, QWidget *parent)
    : CatalogueFrame(parent)
    , m_categoryId(categoryId)
    , m_texts(texts)
{
    setAppBar(new LearnAppBar(CatalogueParts::titleOr(categoryTitle, texts.titleFallback), texts.subtitle));
    setAccessibleName(CatalogueParts::titleOr(categoryTitle, texts.titleFallback));
    // This list stays the body for the screen's whole life; _render() empties and refills it, so
    // the pull also works over the spinner, failed and empty states. A free list gets an empty
    // callback and no pull, but its "Retry" still calls forcedRefresh().
    m_list = new RefreshList(texts.free ? RefreshList::Refresh() : RefreshList::Refresh([this] { return forcedRefresh(); }));
    setBody(m_list);
}

PackageListScreen::~PackageListScreen()
{
    freeOffThread(std::move(m_shown));
}

// Unlike start(), this fetches nothing: the subclass runs its own fetch and marks its beginning
// and end with setFetching().
void PackageListScreen::watch()
{
    connect(controller(), &Controller::changed, this, &PackageListScreen::_render);
    _render();
}

// Both edges redraw. With no packages held, true gives the spinner, and false gives the failed or
// empty state unless the controller is still loading.
void PackageListScreen::setFetching(bool fetching)
{
    m_fetching = fetching;
    _render();
}

void PackageListScreen::_render()
{
    const QList<categorymodel::VideoPackage> list = packages();
    const bool loading = list.isEmpty() && (controllerLoading() || m_fetching);
    // A failed fetch is said as such, never as "no courses".
    const std::optional<QString> failure = list.isEmpty() && !loading ? loadFailure() : std::nullopt;
    const Shown state = loading ? Shown::loading
        : failure             ? Shown::failed
                              : (list.isEmpty() ? Shown::empty : Shown::list);
    if (state == m_state && state != Shown::list)
        return;
    // An equal list keeps the rows already made and the scroll position.
    if (state == Shown::list && m_state == Shown::list && sameItems(list, m_shown))
        return;
    m_state = state;
    freeOffThread(std::exchange(m_shown, list));
    m_list->clear();
    if (state == Shown::loading) {
        m_list->setMargins(0, 0, 0, 0);
        m_list->addItem(loadingBody(m_texts.loading), 1);
        return;
    }
    if (state == Shown::failed) {
        m_list->setMargins(0, 0, 0, 0);
        m_list->addItem(LoadFailedState::asBody(QStringLiteral("Could not load the courses"), *failure,
                            afterClick(this, [this] { forcedRefresh(); })),
            1);
        return;
    }
    if (state == Shown::empty) {
        m_list->setMargins(0, 0, 0, 0);
        m_list->addItem(emptyBody(m_texts.empty, afterClick(this, [this] { forcedRefresh(); })), 1);
        return;
    }
    m_list->setMargins(scaled(14), scaled(14), scaled(14), scaled(14));
    // Rows are made as they come near the view: a category of thousands of packages costs its screenful.
    QPointer<PackageListScreen> self(this);
    const QString kindLabel = m_texts.kindLabel;
    const bool free = m_texts.free;
    // The maker runs later, as rows near the view, so it checks both the screen and the index
    // against the list held by then. Each row's tap handler keeps its own copy of the package.
    auto *rows = new LazyColumn(
        [self, kindLabel, free](int index) -> QWidget * {
            if (!self || index >= self->m_shown.size())
                return nullptr;
            const categorymodel::VideoPackage &package = self->m_shown.at(index);
            return CatalogueRows::packageRow(package, kindLabel, free, [self, package] {
                if (self)
                    self->open(package);
            });
        },
        scaled(12), scaled(150));
    rows->setObjectName(QStringLiteral("packageRows"));
    rows->reset(int(m_shown.size()));
    m_list->addItem(rows);
    m_list->addStretch();
}

// Absent optional values become 0, an empty text or false, so a package without an id is passed on
// with id 0. Prices and purchase state go through as the package has them, even from a free list,
// whose rows hide them.
QVariantMap PackageListScreen::detailsArguments(const categorymodel::VideoPackage &package)
{
    PackageDetailsInputs details;
    details.id = package.id.value_or(0);
    details.title = package.title.value_or(QString());
    details.image = package.image;
    details.price = package.price.value_or(QString());
    details.offerPrice = package.offer_price.value_or(QString());
    details.desc = package.desc.value_or(QString());
    details.shortDesc = package.short_desc.value_or(QString());
    details.videoCount = package.total_assign_video.value_or(0);
    details.pdfCount = package.total_pdf;
    details.showPrice = package.show_price.value_or(0);
    details.purchased = package.purchase_or_not.value_or(false);
    details.purchaseRestricted = package.purchase_restricted;
    details.restrictionMessage = package.purchase_restriction_message;
    return details.toArguments();
}

namespace CatalogueRows {

// A free list blanks whatever concerns buying. A purchased package with price "499" and show_price
// 1 gives a row with no price that is not enrolled when free is true, and a priced, enrolled row
// when it is false.
QWidget *packageRow(
    const categorymodel::VideoPackage &package, const QString &kindLabel, bool free, std::function<void()> onTap)
{
    LearnCourseRow::Inputs inputs;
    inputs.title = package.title.value_or(QString());
    inputs.image = package.image;
    inputs.onTap = std::move(onTap);
    inputs.kindLabel = kindLabel;
    inputs.rating = package.avg_rating.value_or(QString());
    inputs.reviewCount = int(package.total_review.value_or(0));
    inputs.videoCount = int(package.total_assign_video.value_or(0));
    inputs.testCount = 0;
    inputs.pdfCount = int(package.total_pdf);
    inputs.price = free ? QString() : package.price.value_or(QString());
    inputs.offerPrice = free ? QString() : package.offer_price.value_or(QString());
    // Only exactly 1 shows the price; an absent value counts as 0 and hides it.
    inputs.showPrice = !free && package.show_price.value_or(0) == 1;
    inputs.enrolled = !free && package.purchase_or_not.value_or(false);
    inputs.restricted = !free && package.purchase_restricted;
    inputs.ctaText = QStringLiteral("Continue learning");
    return new LearnCourseRow(inputs);
}

} // namespace CatalogueRows
